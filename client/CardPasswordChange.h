// A member's change of the card password at the PC ("修改会员卡密码"): the
// checks made before anything is sent, their warnings in the chosen
// language, and the request "cpas" + old + "~" + new. Server answers with a
// notice ("error"), which the PC shows like any other.
//
// Server splits the request at its first "~" and keeps passwords of at most
// MaxLength characters, so a password with a "~" or a longer one is refused
// here with a warning instead of arriving as something else.
#pragma once

#include <QString>

namespace brenvik {

class ClientCore;
class Language;

class CardPasswordChange
{
public:
    static constexpr int MaxLength = 32;

    // What is wrong with the three fields, the first found in this order.
    enum class Problem
    {
        None,
        OldEmpty, // `opasserr`
        NewEmpty, // `newperr`
        Mismatch, // `comferr`: new and repeated differ (exact compare)
        Tilde,    // a "~" in the old or the new password
        TooLong,  // the old or the new password has more than MaxLength characters
    };

    static Problem check(const QString& oldPassword, const QString& newPassword, const QString& repeated);
    // The warning for the problem (empty for None).
    static QString warning(Problem problem, const Language& language);
    // Checks the fields and, when nothing is wrong, sends the request.
    static Problem submit(ClientCore& core, const QString& oldPassword, const QString& newPassword,
                          const QString& repeated);

    static QString tildeText() { return QStringLiteral("密码中不能含有“~”字符，请换一个密码。"); }
    static QString tooLongText() { return QStringLiteral("密码不能超过32个字符。"); }
};

} // namespace brenvik
