/*
 * Maps an entry type and the session-mode text to a Decision by plain text comparison. The
 * no-limit check comes before the switch, so it wins for every type, Other included.
 */
#include "client/EntryRules.h"

#include "common/net/Protocol.h"

namespace brenvik::EntryRules {

namespace {

bool is(const QString& mode, Protocol::SessionMode wanted)
{
    return mode == Protocol::modeText(wanted);
}

} // namespace

Decision decide(EntryType type, const QString& sessionMode, bool autoMode)
{
    if (is(sessionMode, Protocol::SessionMode::NoLimit)) {
        return Decision::Run;
    }
    const bool notStarted = sessionMode == Protocol::notStartedMode();
    switch (type) {
    case EntryType::Free:
        return Decision::Run;
    case EntryType::Plain:
        return notStarted ? Decision::NotStarted : Decision::Run;
    case EntryType::Game:
        if (is(sessionMode, Protocol::SessionMode::Game)) {
            return Decision::Run;
        }
        // A game entry in mode "net" matches neither the game mode nor the not-started mode, so it
        // is refused as GameDuringInternet.
        return notStarted ? Decision::NotStarted : Decision::GameDuringInternet;
    case EntryType::Internet:
        if (is(sessionMode, Protocol::SessionMode::Net)) {
            return Decision::Run;
        }
        if (notStarted) {
            return Decision::NotStarted;
        }
        return autoMode ? Decision::AskInternetRate : Decision::InternetDuringGame;
    case EntryType::Other:
        break;
    }
    // Reached for Other and for any value outside the listed enumerators.
    return Decision::Nothing;
}

} // namespace brenvik::EntryRules
