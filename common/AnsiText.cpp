#include "common/AnsiText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace brenvik {

namespace {

constexpr const char* EncodingName = "GB18030";

} // namespace

// Opening a converter costs more than converting a short text, and every
// datagram is converted: each thread keeps one of each. Stateless converters
// carry nothing from one call to the next.
QByteArray AnsiText::encode(const QString& text)
{
    thread_local QStringEncoder encoder(EncodingName, QStringEncoder::Flag::Stateless);
    return encoder.encode(text);
}

QString AnsiText::decode(const QByteArray& bytes)
{
    thread_local QStringDecoder decoder(EncodingName, QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

bool AnsiText::isValid(const QByteArray& bytes)
{
    QStringDecoder decoder(EncodingName, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

qsizetype AnsiText::byteLength(const QString& text)
{
    return encode(text).size();
}

QString AnsiText::pad(const QString& text, int width)
{
    const qsizetype length = byteLength(text);
    if (length > width) {
        return text;
    }
    return text + QString(width - length + 1, u' ');
}

} // namespace brenvik
