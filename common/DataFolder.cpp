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
    const QString path = QFileInfo(folder).absoluteFilePath();
    const QFileInfo info(path);
    if (info.exists() && !info.isDir()) {
        return Result::failure(QStringLiteral("数据文件夹 %1 不是文件夹。").arg(path));
    }
    if (!info.exists() && !QDir().mkpath(path)) {
        return Result::failure(
            QStringLiteral("无法创建数据文件夹 %1。请检查权限或使用 --data-dir 指定另一个文件夹。").arg(path));
    }
    // Proves that files can be created there (permissions, read-only mounts).
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral(".write-test-XXXXXX")));
    if (!probe.open()) {
        return Result::failure(
            QStringLiteral("数据文件夹 %1 不可写（%2）。请检查权限或使用 --data-dir 指定另一个文件夹。")
                .arg(path, probe.errorString()));
    }
    return path;
}

QString DataFolder::registryFile(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("registry.ini"));
}

} // namespace brenvik
