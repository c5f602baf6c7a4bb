// Starting a program as another account: "sudo -n -u ACCOUNT -- program …".
// A Client that runs under an account of its own (so that the customer's
// programs cannot read its key file) starts, opens and ends what is the
// customer's as the customer's account, which the PC's sudoers allow the
// Client's account (packaging/README.md). -n: a sudo that would ask for a
// password fails instead of waiting on a prompt nobody sees; "--" ends sudo's
// options, so that nothing of the program's is read as one of them.
#pragma once

#include <QString>
#include <QStringList>

#include <utility>

namespace brenvik::AccountCommand {

// A name sudo takes as an account and nothing else: a letter or "_" first,
// then letters, digits, "_", "-" or "." (at most 32 in all), and never "root".
bool validAccount(const QString& account);

// The program and arguments that start `program` as `account`; the program
// and arguments themselves for an empty account.
std::pair<QString, QStringList> as(const QString& account, const QString& program, const QStringList& arguments);

} // namespace brenvik::AccountCommand
