// Whether the program has a screen that someone looks at: without one, a box
// would wait for ever for an answer nobody can give, so the programs write
// their messages to standard error instead (ConsoleDialogs).
#pragma once

namespace brenvik::Display {

// Whether Qt can open a display at all (before the application object
// exists): a platform is named, or an X11 or Wayland display is set.
bool available();
// Whether someone sees the windows (after the application object exists):
// false on the offscreen and minimal platforms.
bool watched();

} // namespace brenvik::Display
