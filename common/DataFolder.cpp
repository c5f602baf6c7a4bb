/*
 * Chooses, creates and locks down a program's data folder and its private files with POSIX calls.
 * locate picks the path and hands it to prepare. prepare makes the folder, tightens it with
 * makePrivate and proves it writable with a temporary file. Failures come back as a Result
 * carrying a message for the operator that names the path. preparePrivateFile creates a missing
 * file at 0600 or falls back to makePrivate for one that is already there.
 */
#include "common/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brenvik {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

DataFolder::Result DataFolder::locate(const QString& program, const QString& dataDirOption)
{
    if (!dataDirOption.isEmpty()) {
        return prepare(dataDirOption);
    }
    // An empty BRENVIK_HOME counts as unset, and so does an empty XDG_DATA_HOME below.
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
        // The first occurrence wins. A final "--data-dir" with no value after it is skipped rather
        // than read past the end.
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
    // The path is made absolute first, so messages and the returned value name the full folder.
    const QString path = QFileInfo(folder).absoluteFilePath();
    const QFileInfo info(path);
    if (info.exists() && !info.isDir()) {
        return Result::failure(QStringLiteral("数据文件夹 %1 不是文件夹。").arg(path));
    }
    // mkpath also creates any missing parent folders.
    if (!info.exists() && !QDir().mkpath(path)) {
        return Result::failure(
            QStringLiteral("无法创建数据文件夹 %1。请检查权限或使用 --data-dir 指定另一个文件夹。").arg(path));
    }
    if (const brenvik::Result<> made = makePrivate(path); !made) {
        return Result::failure(made.error());
    }
    // Proves that files can be created there (permissions, read-only mounts).
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral(".write-test-XXXXXX")));
    // The probe file is removed again when probe goes out of scope, so the check leaves nothing
    // behind.
    if (!probe.open()) {
        return Result::failure(
            QStringLiteral("数据文件夹 %1 不可写（%2）。请检查权限或使用 --data-dir 指定另一个文件夹。")
                .arg(path, probe.errorString()));
    }
    return path;
}

brenvik::Result<> DataFolder::makePrivate(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status
    {};
    if (::stat(name.constData(), &status) != 0) {
        // A path that does not exist is not an error, since there is nothing to tighten.
        return errno == ENOENT ? brenvik::Result<>::success()
                               : brenvik::Result<>::failure(
                                     QStringLiteral("无法读取 %1 的权限（%2）。").arg(path, systemError(errno)));
    }
    // Only the permission bits are compared, so a folder that is already 0700 needs no chmod. For
    // example, 0755 becomes 0700, and a set-group-id bit is cleared as well.
    const mode_t wanted = S_ISDIR(status.st_mode) ? 0700 : 0600;
    if ((status.st_mode & 07777) == wanted || ::chmod(name.constData(), wanted) == 0) {
        return brenvik::Result<>::success();
    }
    return brenvik::Result<>::failure(
        QStringLiteral("无法把 %1 设为只有本用户可以读写（%2）。").arg(path, systemError(errno)));
}

brenvik::Result<> DataFolder::preparePrivateFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL: a file that is there already is only tightened, never emptied.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return brenvik::Result<>::success();
    }
    // Any failure other than the file already existing is reported; an existing file goes on to be
    // tightened.
    if (errno != EEXIST) {
        return brenvik::Result<>::failure(QStringLiteral("无法创建文件 %1（%2）。").arg(path, systemError(errno)));
    }
    return makePrivate(path);
}

QString DataFolder::registryFile(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("registry.ini"));
}

} // namespace brenvik
