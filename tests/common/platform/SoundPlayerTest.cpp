// WAV length from the header, and the failures of playAndWait that need no
// sound card.
#include "common/platform/LinuxSoundPlayer.h"
#include "tests/support/TempDir.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace brenvik {
namespace {

// Decodes the UTF-8 literal so the Chinese and other non-ASCII file names used by these tests
// survive as QString.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// Writes the value as four little-endian bytes, the byte order of every RIFF size and format
// field; 16 becomes the bytes 10 00 00 00.
QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray le16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Builds a minimal PCM WAV in memory; the defaults, 8000 frames at 8000 Hz, make exactly one
// second of audio.
struct Wave
{
    quint32 sampleRate = 8000;
    quint16 channels = 1;
    quint16 bitsPerSample = 16;
    quint32 frames = 8000;
    // A chunk between "fmt " and "data", of odd length to test the padding.
    bool withListChunk = false;
    // Written instead of the real data size (streamed recordings).
    std::optional<quint32> dataSizeField;
    bool withFormat = true;

    QByteArray bytes() const
    {
        // Bytes per frame: mono 16-bit gives 1 * 16 / 8 = 2, and the 44.1 kHz stereo case gives 4.
        const quint16 blockAlign = channels * bitsPerSample / 8;
        QByteArray body = "WAVE";
        if (withFormat) {
            // The "fmt " chunk is 16 bytes: format tag 1 (PCM), channels, sample rate, byte rate
            // (rate * blockAlign, 16000 for the defaults), blockAlign and bits per sample.
            body += "fmt " + le32(16) + le16(1) + le16(channels) + le32(sampleRate) + le32(sampleRate * blockAlign) +
                    le16(blockAlign) + le16(bitsPerSample);
        }
        if (withListChunk) {
            // The chunk declares 5 bytes but is followed by a zero pad byte, since RIFF chunks sit
            // on even offsets; a reader that skips only the declared 5 bytes lands one byte short
            // of "data".
            body += "LIST" + le32(5) + QByteArray("INFOx") + '\0';
        }
        const quint32 dataSize = frames * blockAlign;
        // The size field may be overridden, but the bytes written are always the true dataSize, so
        // a reader can still measure what the file holds.
        body += "data" + le32(dataSizeField.value_or(dataSize)) + QByteArray(static_cast<qsizetype>(dataSize), '\0');
        // The RIFF size counts everything after the size field itself, that is "WAVE" and all
        // chunks.
        return "RIFF" + le32(static_cast<quint32>(body.size())) + body;
    }
};

TEST(WaveDurationTest, ReadsTheLengthFromTheHeader)
{
    Wave oneSecond;
    Wave cdHalfSecond;
    cdHalfSecond.sampleRate = 44100;
    cdHalfSecond.channels = 2;
    cdHalfSecond.frames = 22050;
    Wave withList = oneSecond;
    withList.withListChunk = true;
    Wave streamed;
    streamed.frames = 4000;
    // With a 0xFFFFFFFF size field, 500 ms is still expected: 4000 frames of 2 bytes at 8000 Hz,
    // the 8000 bytes actually present.
    streamed.dataSizeField = 0xFFFFFFFF;
    Wave zeroSize = streamed;
    // A zero size field is likewise expected to give the 500 ms the data bytes hold.
    zeroSize.dataSizeField = 0;
    Wave noFormat;
    noFormat.withFormat = false;

    // Expected durations in ms; nullopt wherever no length can be had. The 30-byte cut stops
    // inside the 16-byte fmt body, which ends at byte 36.
    const QList<std::pair<QByteArray, std::optional<qint64>>> cases = {
        {oneSecond.bytes(), 1000},
        {cdHalfSecond.bytes(), 500},
        {withList.bytes(), 1000},
        {streamed.bytes(), 500},
        {zeroSize.bytes(), 500},
        {noFormat.bytes(), std::nullopt},
        {oneSecond.bytes().left(30), std::nullopt},
        {QByteArray("ID3\x03 not a wave file at all"), std::nullopt},
        {QByteArray(), std::nullopt},
    };
    test::TempDir dir;
    int index = 0;
    for (const auto& [bytes, duration] : cases) {
        const QString file = dir.write(QString::number(index++) + s(".wav"), bytes);
        // index has already been incremented here, so failures are reported numbered from 1.
        EXPECT_EQ(LinuxSoundPlayer::waveDurationMs(file), duration) << "case " << index;
    }
    EXPECT_EQ(LinuxSoundPlayer::waveDurationMs(dir.filePath(s("missing.wav"))), std::nullopt);
}

TEST(LinuxSoundPlayerTest, MissingOrBrokenFileFailsWithoutHanging)
{
    test::TempDir dir;
    // Each file must come back as a failure with a message, not a wait: a missing file, a
    // directory, and 4000 bytes of 'x' with no RIFF header.
    LinuxSoundPlayer player(10000);
    const QString garbage = dir.write(s("broken.wav"), QByteArray(4000, 'x'));
    for (const QString& file : {dir.filePath(s("missing.wav")), dir.path(), garbage}) {
        const PlatformResult result = player.playAndWait(file);
        EXPECT_FALSE(result.ok()) << file.toStdString();
        EXPECT_FALSE(result.error().isEmpty());
    }
}

} // namespace
} // namespace brenvik
