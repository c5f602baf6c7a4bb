/*
 * Maps the dialog's result codes to forced exit flags for the shell, or starts a
 * pay-then-power-off checkout owned by the core.
 */
#include "client/ShutDownChoice.h"

#include "client/ClientCore.h"
#include "common/ShellServices.h"
#include "common/platform/Power.h"

namespace brenvik {

std::optional<int> ShutDownChoice::exitFlags(int result)
{
    switch (result) {
    case ShutDown:
        return Power::shutDownFlag | Power::forceFlag | Power::powerOffFlag;
    case Restart:
        return Power::rebootFlag | Power::forceFlag;
    case LogOff:
        return Power::forceFlag;
    default:
        return std::nullopt;
    }
}

PayAndPowerOff* ShutDownChoice::carryOut(ClientCore& core, int result, int checkoutWaitMs)
{
    // The three flag results go straight to the shell, so there is nothing to return and listen
    // to.
    if (const std::optional<int> flags = exitFlags(result)) {
        core.shell().WinExit(*flags);
        return nullptr;
    }
    if (result != Pay) {
        return nullptr;
    }
    // Only checkouts parented directly to the core are seen. One in the Waiting state blocks a
    // second; one in any other state does not.
    for (const PayAndPowerOff* running : core.findChildren<PayAndPowerOff*>(Qt::FindDirectChildrenOnly)) {
        if (running->state() == PayAndPowerOff::State::Waiting) {
            return nullptr;
        }
    }
    auto* checkout = new PayAndPowerOff(core, checkoutWaitMs, &core);
    // Deleting on finished means ended checkouts do not pile up under the core.
    QObject::connect(checkout, &PayAndPowerOff::finished, checkout, &QObject::deleteLater);
    checkout->start();
    return checkout;
}

} // namespace brenvik
