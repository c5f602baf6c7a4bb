#include "common/DataFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace brenvik {

DataFolder::Result DataFolder::locate(const QString& program, const QString& dataDirOption)
{
    if (!dataDirOption.isEmpty()) {
        return prepare(dataDirOption);
    }
    const QString home = qEnvironmentVariable("BRENVIK_HOME");
    if (!home.isEmpty()) {
        return prepare(QDir(home).filePath(program));
    }
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty()) {
        base = QDir::home().filePath(QStringLiteral(".local/share"));
    }
    return prepare(QDir(base).filePath(QStringLiteral("brenvik/") + program));
}

QString DataFolder::dataDirOption(const QStringList& arguments)
{
    const QString option = QStringLiteral("--data-dir");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == option && i + 1 < arguments.size()) {
            return arguments[i + 1];
        }
        if (argument.startsWith(option + u'=')) {
            return argument.mid(option.size() + 1);
        }
    }
    return {};
}

DataFolder::Result DataFolder::prepare(const QString& folder)
{
    Result result;
    result.path = QFileInfo(folder).absoluteFilePath();
    const QFileInfo info(result.path);
    if (info.exists() && !info.isDir()) {
        result.error = QStringLiteral("数据文件夹 %1 不是文件夹。").arg(result.path);
        return result;
    }
    if (!info.exists() && !QDir().mkpath(result.path)) {
        result.error =
            QStringLiteral("无法创建数据文件夹 %1。请检查权限或使用 --data-dir 指定另一个文件夹。").arg(result.path);
        return result;
    }
    // Proves that files can be created there (permissions, read-only mounts).
    QTemporaryFile probe(QDir(result.path).filePath(QStringLiteral(".write-test-XXXXXX")));
    if (!probe.open()) {
        result.error = QStringLiteral("数据文件夹 %1 不可写（%2）。请检查权限或使用 --data-dir 指定另一个文件夹。")
                           .arg(result.path, probe.errorString());
        return result;
    }
    result.ok = true;
    return result;
}

QString DataFolder::registryFile(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("registry.ini"));
}

} // namespace brenvik
