// The client requests whose handling belongs to billing and member accounts:
// the main bar matches them, takes their arguments apart and hands them here.
// Without a handler Server answers them nothing.
#pragma once

#include <QString>

namespace brenvik {

class ClientRequestHandler
{
public:
    virtual ~ClientRequestHandler() = default;

    // "down": the member ends the session at the client.
    virtual void checkoutRequested(const QString& computer) = 0;
    // "cton": the client changes from game use to the internet rate.
    virtual void changeToInternetRequested(const QString& computer) = 0;
    // "??": the client asks for its bill so far.
    virtual void billRequested(const QString& computer) = 0;
    // "up" + mode digit + card + "~" + password: a member logs on. mode is
    // the character after "up" (empty when the request ends there).
    virtual void memberLogOnRequested(const QString& computer, const QString& mode, const QString& card,
                                      const QString& password) = 0;
    // "cpas" + old password + "~" + new password.
    virtual void cardPasswordChangeRequested(const QString& computer, const QString& oldPassword,
                                             const QString& newPassword) = 0;
};

} // namespace brenvik
