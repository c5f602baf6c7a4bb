/*
 * Keeps a data folder's computer-key table and writes enrolment files. exportFor checks the names,
 * makes sure Server's own keys exist, enrols each computer in the loaded table, saves the table
 * and only then writes the file. revoke removes one entry and saves the table. Every step returns
 * the first failure unchanged.
 */
#include "server/shell/Enrolment.h"

#include "common/net/RoomKeys.h"

#include <QDir>
#include <QSet>

namespace brenvik {

QString Enrolment::tableFile(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(ComputerKeys::fileName());
}

Result<ComputerKeys> Enrolment::load(const QString& dataFolder)
{
    return ComputerKeys::load(tableFile(dataFolder));
}

QString Enrolment::computerMissingText()
{
    return QStringLiteral("每台计算机要有自己的登记文件：请用 --computer 计算机名 指明为哪台计算机导出。");
}

Result<> Enrolment::exportFor(const QString& dataFolder, const QStringList& computers, const QString& enrolmentFile)
{
    // An empty list fails at once, before any key is created or any file is read.
    if (computers.isEmpty()) {
        return Result<>::failure(computerMissingText());
    }
    // Names are compared in lower case, so "PC1" and "pc1" count as the same computer and the
    // export fails.
    QSet<QString> seen;
    for (const QString& name : computers) {
        if (seen.contains(name.toLower())) {
            return Result<>::failure(QStringLiteral("计算机名“%1”出现了两次。").arg(name));
        }
        seen.insert(name.toLower());
    }
    const RoomKeys::Loaded keys = RoomKeys::loadOrCreateServerKeys(dataFolder);
    if (!keys) {
        return Result<>::failure(keys.error());
    }
    Result<ComputerKeys> table = load(dataFolder);
    if (!table) {
        return Result<>::failure(table.error());
    }
    std::vector<ComputerKey> enrolled;
    enrolled.reserve(static_cast<size_t>(computers.size()));
    // All names are enrolled before anything is saved, so one failing name leaves both the table
    // file and the enrolment file untouched.
    for (const QString& name : computers) {
        Result<ComputerKey> computer = table->enrol(name);
        if (!computer) {
            return Result<>::failure(computer.error());
        }
        enrolled.push_back(*computer);
    }
    // The table first: a file that names a key Server does not know would
    // open nothing.
    if (const Result<> saved = table->save(tableFile(dataFolder)); !saved) {
        return saved;
    }
    // saveEnrolment reports a failure as a non-empty text, which becomes a failed Result here.
    if (const QString error = keys->saveEnrolment(enrolmentFile, enrolled); !error.isEmpty()) {
        return Result<>::failure(error);
    }
    return Result<>::success();
}

Result<> Enrolment::revoke(const QString& dataFolder, const QString& computer)
{
    Result<ComputerKeys> table = load(dataFolder);
    if (!table) {
        return Result<>::failure(table.error());
    }
    // revoke answers false for a name that is not in the table, and then nothing is saved.
    if (!table->revoke(computer)) {
        return Result<>::failure(QStringLiteral("计算机“%1”没有登记。").arg(computer));
    }
    return table->save(tableFile(dataFolder));
}

} // namespace brenvik
