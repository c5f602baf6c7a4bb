// A temporary folder for one test, removed when the test ends.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace brenvik::test {

class TempDir
{
public:
    TempDir();

    QString path() const { return m_dir.path(); }
    // Absolute path of a file inside the folder.
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // Writes raw bytes into a file of the folder (creating subfolders) and returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;
    // Reads a whole file of the folder; empty when it does not exist.
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

} // namespace brenvik::test
