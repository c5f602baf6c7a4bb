// Lets the event loop run until a condition holds (datagrams, timers).
#pragma once

#include <functional>

namespace brenvik::test {

// True as soon as the condition holds; false when timeoutMs passed first.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Lets the event loop run for the given time.
void pump(int ms);

} // namespace brenvik::test
