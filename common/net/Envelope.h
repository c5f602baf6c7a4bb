// The text every datagram between Server and the Clients carries:
//
//   sender CR LF  "B" CR LF  body                  (for every listener)
//   sender CR LF  "M" CR LF  target CR LF  body    (for the computer "target")
//
// in GB18030. Bodies built from lists of lines end with CR LF; one-line
// requests do not. There is no length field: the datagram's length is the
// text's.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace brenvik {

class Envelope
{
public:
    // The largest envelope a sender puts into one datagram, in bytes.
    static constexpr int MaxBytes = 8192;

    static QString kindBroadcast() { return QStringLiteral("B"); }
    static QString kindAddressed() { return QStringLiteral("M"); }
    // The tag in front of every command and reply.
    static QString commandTag() { return QStringLiteral("VarNet"); }

    // Lines of a text: CR LF, a lone CR and a lone LF each end a line; the
    // last line needs no terminator, and a final terminator adds no empty line.
    static QStringList splitLines(QStringView text);
    // The lines, each followed by CR LF.
    static QString joinLines(const QStringList& lines);

    static QString broadcastText(const QString& sender, const QString& body);
    static QString addressedText(const QString& sender, const QString& target, const QString& body);

    // The received bytes as text: at most length bytes, and with stopAtNul
    // only those before the first NUL byte.
    static QString decode(const char* data, int length, bool stopAtNul);
};

} // namespace brenvik
