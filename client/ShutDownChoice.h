// What the shut-down dialog ends with, and carrying it out: the forced
// power-off, restart or log-off at once, or paying first (PayAndPowerOff).
#pragma once

#include "client/PayAndPowerOff.h"

#include <optional>

namespace brenvik {

class ClientCore;

class ShutDownChoice
{
public:
    // The dialog's results; anything else is a cancel.
    static constexpr int ShutDown = 1000;
    static constexpr int Restart = 2000;
    static constexpr int LogOff = 3000;
    static constexpr int Pay = 4000;

    // The exit flags of the first three results: forced power-off 13,
    // forced restart 6, forced log-off 4; nothing for the others.
    static std::optional<int> exitFlags(int result);

    // Carries the result out. Pay starts the checkout and its wait and
    // returns it, to be heard (the core owns it and deletes it when it has
    // finished); nullptr for the others, and when a checkout is already
    // waiting (that one goes on alone: no second "down").
    static PayAndPowerOff* carryOut(ClientCore& core, int result, int checkoutWaitMs = PayAndPowerOff::DefaultWaitMs);
};

} // namespace brenvik
