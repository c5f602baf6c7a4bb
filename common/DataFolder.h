// The data folder of a program: where its settings ("registry.ini"), state
// files and logs live. Chosen in this order: the --data-dir option, then
// $BRENVIK_HOME/<program>, then ~/.local/share/brenvik/<program>. The folder
// is created when missing and must be writable.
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
    // Creates the folder when missing and checks that files can be written there.
    static Result prepare(const QString& folder);

    static QString registryFile(const QString& folder);
};

} // namespace brenvik
