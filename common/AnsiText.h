// Text as it travels on the network and lies in data files: GB18030, a
// superset of GBK and byte-compatible with it. Printed columns count bytes of
// this encoding, so a Chinese character takes two columns.
#pragma once

#include <QByteArray>
#include <QString>

namespace brenvik {

class AnsiText
{
public:
    static QByteArray encode(const QString& text);
    // Bytes that are not valid GB18030 become U+FFFD; decoding never fails.
    static QString decode(const QByteArray& bytes);
    // True when the bytes are valid GB18030 throughout.
    static bool isValid(const QByteArray& bytes);

    // Length of the text in GB18030 bytes.
    static qsizetype byteLength(const QString& text);

    // A printout column: the text followed by blanks up to width + 1 bytes
    // (width − length + 1 blanks); a text longer than the width is returned
    // unchanged, with no blank at all.
    static QString pad(const QString& text, int width);
};

} // namespace brenvik
