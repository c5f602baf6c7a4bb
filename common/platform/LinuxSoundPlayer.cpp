/*
 * Plays a WAV file with QSoundEffect and blocks until it ends, fails or runs out of time.
 * waveDurationMs walks the RIFF chunks and gets the playing time from the fmt byte rate and the
 * data size. playAndWait uses that time to shorten its deadline, starts the sound once it has
 * loaded, and waits in a local event loop that the status handlers or the deadline timer end.
 * Flags set by the handlers decide the result once the loop returns.
 */
#include "common/platform/LinuxSoundPlayer.h"

#include "common/platform/PlatformLog.h"

#include <QAudioDevice>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <algorithm>

namespace brenvik {

namespace {

// Time allowed on top of the sound's length for loading and starting it.
constexpr qint64 startMarginMs = 5000;

} // namespace

LinuxSoundPlayer::LinuxSoundPlayer(int maxWaitMs)
    : m_maxWaitMs(maxWaitMs)
{}

std::optional<qint64> LinuxSoundPlayer::waveDurationMs(const QString& wavFile)
{
    QFile file(wavFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray riff = file.read(12);
    // The first 12 bytes are RIFF, a 4-byte size that goes unused, and WAVE.
    if (riff.size() != 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE") {
        return std::nullopt;
    }
    quint32 byteRate = 0;
    while (true) {
        const QByteArray header = file.read(8);
        if (header.size() != 8) {
            return std::nullopt;
        }
        const QByteArray id = header.left(4);
        const auto size = qFromLittleEndian<quint32>(header.constData() + 4);
        // A fmt chunk shorter than 16 bytes lacks the byte rate and is skipped like any other
        // chunk; offset 8 of the fmt body is the bytes per second.
        if (id == "fmt " && size >= 16) {
            const QByteArray format = file.read(16);
            if (format.size() != 16) {
                return std::nullopt;
            }
            byteRate = qFromLittleEndian<quint32>(format.constData() + 8);
            // Chunks are padded to an even length.
            file.seek(file.pos() - 16 + size + (size & 1U));
        } else if (id == "data") {
            if (byteRate == 0) {
                return std::nullopt;
            }
            // Streamed recordings leave the size at 0 or its maximum; the
            // file's length is the better guide then.
            const qint64 available = file.size() - file.pos();
            const qint64 bytes = (size == 0 || size > available) ? available : static_cast<qint64>(size);
            // Example: 16-bit stereo at 44100 Hz has a byte rate of 176400, so 1764000 data bytes
            // give 10000 ms. A data chunk that comes before any fmt chunk has no byte rate and
            // gives nothing.
            return bytes * 1000 / byteRate;
        } else if (!file.seek(file.pos() + size + (size & 1U))) {
            return std::nullopt;
        }
    }
}

PlatformResult LinuxSoundPlayer::playAndWait(const QString& wavFile)
{
    const QFileInfo info(wavFile);
    if (!info.isFile() || !info.isReadable()) {
        qCWarning(lcPlatform) << "sound file missing:" << wavFile;
        return PlatformResult::failure(QStringLiteral("sound file %1 not found").arg(wavFile));
    }
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        qCWarning(lcPlatform) << "no audio output to play" << wavFile;
        return PlatformResult::failure(QStringLiteral("no audio output device"));
    }

    // Example: a 3000 ms sound with the default 60000 ms limit waits 8000 ms, and a file with an
    // unreadable header gets the full limit. The wait never exceeds m_maxWaitMs, so the int cast
    // below cannot overflow.
    qint64 waitMs = m_maxWaitMs;
    if (const auto duration = waveDurationMs(wavFile)) {
        waitMs = std::min(waitMs, *duration + startMarginMs);
    }

    QSoundEffect effect;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool started = false;
    bool finished = false;
    bool failed = false;

    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&effect, &QSoundEffect::statusChanged, &loop, [&] {
        if (effect.status() == QSoundEffect::Error) {
            failed = true;
            loop.quit();
        } else if (effect.status() == QSoundEffect::Ready && !started) {
            started = true;
            effect.play();
        }
    });
    QObject::connect(&effect, &QSoundEffect::playingChanged, &loop, [&] {
        if (started && !effect.isPlaying()) {
            finished = true;
            loop.quit();
        }
    });

    qCDebug(lcPlatform) << "playing" << wavFile;
    effect.setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    deadline.start(static_cast<int>(waitMs));
    // When a handler has already set a flag, the loop is skipped, because a quit issued before
    // exec would not end it and the wait would last until the deadline.
    if (!finished && !failed) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // This stops a sound that is still playing when the deadline ended the loop.
    effect.stop();

    if (failed) {
        qCWarning(lcPlatform) << "could not play" << wavFile;
        return PlatformResult::failure(QStringLiteral("could not play %1").arg(wavFile));
    }
    if (!finished) {
        qCWarning(lcPlatform) << "playing" << wavFile << "did not finish within" << waitMs << "ms";
        return PlatformResult::failure(QStringLiteral("playing %1 did not finish in time").arg(wavFile));
    }
    return PlatformResult::success();
}

} // namespace brenvik
