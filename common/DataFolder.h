// The data folder of a program: where its settings ("registry.ini"), state
// files and logs live. Chosen in this order: the --data-dir option, then
// $BRENVIK_HOME/<program>, then ~/.local/share/brenvik/<program>. The folder
// is created when missing and must be writable.
//
// What a data folder holds is private: password hashes (registry.ini), the
// members and all money (brenvik.db), the room's sessions. The folder is
// 0700 and those files are 0600, new or old: a folder or file found with
// looser modes is tightened when the program opens it.
#pragma once

#include "common/Result.h"

#include <QString>
#include <QStringList>

namespace brenvik {

class DataFolder
{
public:
    // The absolute path of the folder, or a message for the operator naming it.
    using Result = brenvik::Result<QString>;

    // The folder for the program; dataDirOption is the value of --data-dir
    // (empty when not given).
    static Result locate(const QString& program, const QString& dataDirOption = {});
    // The value of "--data-dir DIR" or "--data-dir=DIR" in the arguments;
    // empty when absent.
    static QString dataDirOption(const QStringList& arguments);
    // Creates the folder when missing (mode 0700, an existing one is
    // tightened to it) and checks that files can be written there.
    static Result prepare(const QString& folder);

    // Makes a file 0600 or a folder 0700 (readable and writable by its owner
    // only); nothing when it does not exist.
    static brenvik::Result<> makePrivate(const QString& path);
    // Creates the file empty with mode 0600 when it is missing, and tightens
    // it when it is there: the files written later in its place (atomic
    // replacements keep the mode of the file they replace) stay private from
    // their first byte.
    static brenvik::Result<> preparePrivateFile(const QString& path);

    static QString registryFile(const QString& folder);
};

} // namespace brenvik
