// The reversible scrambling of short texts kept in the settings (operator
// names and rights, the remote log-in name and similar values that are not
// secrets: passwords are hashed, never scrambled).
//
// Scramble(text) gives decimal digits: a 39-digit header holding three
// per-write numbers c, e and m derived from the clock, then three digits per
// byte of the text (GB18030), encrypted with the 16-bit key stream started at
// c, multiplied by e and added m. Scrambling the same text twice at different
// moments gives different digits; both read back to the text.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace brenvik {

class Clock;

// Scrambles the text with the three numbers taken from the given moment.
QString Scramble(const QString& text, const QDateTime& when);
QString Scramble(const QString& text, const Clock& clock);

// The text back from its digits; the empty text for an empty value and for
// anything that is not a well-formed scrambled value.
QString Unscramble(const QString& digits);
// As Unscramble, but tells a malformed value (nothing) from an empty text.
std::optional<QString> tryUnscramble(const QString& digits);

} // namespace brenvik
