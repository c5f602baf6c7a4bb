// What the fuzz targets share: stopping the run on a broken rule, and the Qt
// application they need.
#pragma once

namespace brenvik::fuzz {

// Prints the rule and aborts: libFuzzer saves the input that broke it.
[[noreturn]] void fail(const char* rule);

inline void check(bool holds, const char* rule)
{
    if (!holds) {
        fail(rule);
    }
}

// Creates the QCoreApplication (once, for the whole run) and silences Qt's
// messages: the programs log every dropped datagram and failed send.
void startApplication(const char* name);

} // namespace brenvik::fuzz
