// The client settings that Setwell writes on a café PC, and its enrolment.
//
// Client refuses to run until "启动设置程序?" exists and reads some values
// without a fallback, so every one of ClientSettings::requiredNames() must be
// present: writeMissing() writes each one that is absent with Setwell's
// default and never changes one that exists. Passwords are not among them
// (absent means no password).
//
// enrol() is what "setwell --import FILE" does: installs the enrolment file
// that Server exported as room.key in the Client's data folder and writes the
// missing defaults (and, when given, the unlock password).
#pragma once

#include "client/ClientSettings.h"

#include <QString>
#include <QStringList>

namespace brenvik {

class Registry;

class SetwellDefaults
{
public:
    struct Written
    {
        bool ok = false;
        QStringList names; // the values that were missing and are written now
        QString error;     // when not ok: a message naming the settings file
    };

    struct Enrolled
    {
        bool ok = false;
        QString keyFile;                // room.key in the data folder
        QStringList defaults;           // the defaults written
        bool unlockPasswordSet = false; // whether the PC has an unlock password now
        QString error;                  // when not ok: what is wrong, naming the file
    };

    // Setwell's defaults: Client's, except that a café PC is locked at start
    // and shows its games.
    static ClientSettings settings();

    // Writes every required value that is missing, all in one save.
    static Written writeMissing(Registry& registry);

    // Checks the enrolment file, writes the missing defaults (and the unlock
    // password's hash, when one is given) into the registry of dataFolder and
    // installs the keys as its room.key. A bad enrolment file changes nothing.
    static Enrolled enrol(const QString& enrolmentFile, const QString& dataFolder,
                          const QString& unlockPasswordHash = QString());
};

} // namespace brenvik
