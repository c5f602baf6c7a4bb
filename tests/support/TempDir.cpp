/*
 * Gives a test a uniquely named folder under the system temp path and reads or writes files there
 * by name.
 */
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brenvik::test {

TempDir::TempDir()
    : m_dir(QDir::tempPath() + QStringLiteral("/brenvik-test-XXXXXX"))
{}

QString TempDir::write(const QString& name, const QByteArray& bytes) const
{
    const QString path = filePath(name);
    // Creates parent folders so names may hold subfolders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // When opening fails nothing is written, yet the path is still returned.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
    }
    return path;
}

QByteArray TempDir::read(const QString& name) const
{
    QFile file(filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

} // namespace brenvik::test
