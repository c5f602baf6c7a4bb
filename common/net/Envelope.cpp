/*
 * Builds and takes apart the datagram text: lines are split on any of the three terminators and
 * joined with CR LF, envelopes are concatenated with QStringBuilder, and received bytes are cut at
 * the first NUL when asked before being decoded.
 */
#include "common/net/Envelope.h"

#include "common/AnsiText.h"

#include <cstring>

namespace brenvik {

QStringList Envelope::splitLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start).toString());
            // A CR directly followed by LF counts as one terminator, so a CR LF b CR c LF gives a,
            // b and c, while a LF LF b keeps the empty middle line.
            if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') {
                ++i;
            }
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    // Only a non-empty remainder becomes a line, which is why a final terminator adds none.
    if (start < size) {
        lines.append(text.mid(start).toString());
    }
    return lines;
}

QString Envelope::joinLines(const QStringList& lines)
{
    QString text;
    qsizetype total = 0;
    for (const QString& line : lines) {
        total += line.size() + 2;
    }
    text.reserve(total);
    for (const QString& line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

QString Envelope::broadcastText(const QString& sender, const QString& body)
{
    return sender % QLatin1String("\r\n") % kindBroadcast() % QLatin1String("\r\n") % body;
}

QString Envelope::addressedText(const QString& sender, const QString& target, const QString& body)
{
    return sender % QLatin1String("\r\n") % kindAddressed() % QLatin1String("\r\n") % target % QLatin1String("\r\n") %
           body;
}

QString Envelope::decode(const char* data, int length, bool stopAtNul)
{
    if (data == nullptr || length <= 0) {
        return {};
    }
    int used = length;
    if (stopAtNul) {
        // The scan is bounded by length, so data need not be NUL-terminated; with no NUL all
        // length bytes are used.
        const void* nul = std::memchr(data, 0, static_cast<size_t>(length));
        if (nul != nullptr) {
            used = static_cast<int>(static_cast<const char*>(nul) - data);
        }
    }
    // fromRawData wraps the bytes without copying; decoding finishes before the return, so the
    // caller's buffer only has to live for this call.
    return AnsiText::decode(QByteArray::fromRawData(data, used));
}

} // namespace brenvik
