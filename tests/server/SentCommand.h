// A command body Server sent to one computer, as the tests record it from the
// sender they hand in.
#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

namespace brenvik::test {

struct Sent
{
    QString computer;
    QStringList lines;
    bool operator==(const Sent&) const = default;
};

inline void PrintTo(const Sent& sent, std::ostream* os)
{
    *os << sent.computer.toStdString() << ": " << sent.lines.join(u'|').toStdString();
}

} // namespace brenvik::test
