// Readable gtest output for the values the dialogs tests compare.
#pragma once

#include "tests/fakes/FakeDialogs.h"

#include <QString>

#include <ostream>

// Kept global rather than in brenvik so that argument-dependent lookup finds it for QString, which
// lives in the global namespace.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace brenvik {

// These overloads print dialog enums by the names FakeDialogs gives them, so failures show a name
// rather than a number.
inline void PrintTo(Dialogs::Button button, std::ostream* out)
{
    *out << FakeDialogs::buttonName(button).toStdString();
}

inline void PrintTo(Dialogs::Buttons buttons, std::ostream* out)
{
    *out << FakeDialogs::buttonsName(buttons).toStdString();
}

inline void PrintTo(Dialogs::Icon icon, std::ostream* out)
{
    *out << FakeDialogs::iconName(icon).toStdString();
}

inline void PrintTo(Dialogs::InputMode mode, std::ostream* out)
{
    *out << FakeDialogs::inputModeName(mode).toStdString();
}

inline void PrintTo(FakeDialogs::Kind kind, std::ostream* out)
{
    *out << FakeDialogs::kindName(kind).toStdString();
}

} // namespace brenvik
