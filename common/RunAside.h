// Slow work must not stop the thread that paints the windows and serves the
// network: an Argon2id password check takes 100–150 ms of CPU and 64 MiB,
// and while it runs there the counter neither repaints nor answers the PCs.
// The calls here work it out elsewhere and wait for it while serving that
// thread's events: windows repaint, timers fire and datagrams are answered
// meanwhile. The user's input is held back until the wait ends (and is
// delivered then), so the window that asked cannot be used twice at once.
//
// Code that waits must expect its own slots and timers to run during the
// wait: whatever it read before may have changed after, and it checks again.
// Without an application object, or off its thread, the work runs in place.
//
//   const PasswordHash::Check check = runAside([stored, typed] { return PasswordHash::verify(stored, typed); });
#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace brenvik {

// Serves this thread's events, holding back the user's input, until
// finished() is true. finished is asked after every batch of events: what
// makes it true must post an event (a queued call), or the wait goes on until
// the next one.
void serveEventsUntil(const std::function<bool()>& finished);

// Runs work on a thread of its own and returns when it has ended.
void runAndWait(std::function<void()> work);

// Runs work on a thread of its own and returns its result. work must not
// touch objects this thread may change meanwhile: hand it copies.
template <typename Work> auto runAside(Work work) -> std::invoke_result_t<Work&>
{
    using Value = std::invoke_result_t<Work&>;
    std::optional<Value> value;
    runAndWait([&value, &work] { value.emplace(work()); });
    return std::move(*value);
}

} // namespace brenvik
