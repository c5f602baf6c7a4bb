// Client's update of its own files ("update"): the file replacer copies the
// named files from Server's share into the folder "TempUpdate" beside Client;
// once it has finished, every file is checked against the SHA-256 that came
// with the signed command, and only when all of them match is the copy over
// Client's own files arranged for the next start (the files in use cannot be
// replaced while Client runs). Anything that does not match is deleted.
//
// The file replacer runs as a process of its own; nothing here waits for it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

namespace brenvik {

class Autostart;
class ShellServices;

class ClientUpdate : public QObject
{
    Q_OBJECT

public:
    struct File
    {
        QString name;
        QByteArray sha256; // 64 lower-case hex digits
    };

    ClientUpdate(Autostart& autostart, ShellServices& shell, QString clientFolder, QString upswapProgram,
                 QObject* parent = nullptr);
    ~ClientUpdate() override;

    // sourceFolder as Server sent it; fileLines each "name|sha256hex". Refuses
    // the whole update (a history line says why, nothing is started) when a
    // name is not a plain file name, a hash is not 64 hex digits, or an update
    // is still running. True when the file replacer was started.
    bool start(const QString& sourceFolder, const QStringList& fileLines);
    bool running() const { return m_process != nullptr; }

    // clientFolder + "/TempUpdate".
    QString downloadFolder() const;

    // A name from the network that may be used as a file name: not empty, no
    // folder part, no "..", no control characters.
    static bool isPlainFileName(const QString& name);
    static bool isSha256Hex(const QString& text);
    // The file's SHA-256 in lower-case hex; empty when it cannot be read.
    static QByteArray fileSha256(const QString& path);

    static QString runOnceId() { return QStringLiteral("brenvik-update"); }

Q_SIGNALS:
    // The file replacer has ended and its files were checked; installed when
    // the copy at the next start is arranged.
    void finished(bool installed);

private:
    void upswapEnded(bool started);
    bool verify(QStringList& failed) const;
    void discardDownloads();
    void refuse(const QString& why);

    Autostart& m_autostart;
    ShellServices& m_shell;
    QString m_clientFolder;
    QString m_upswapProgram;
    QProcess* m_process = nullptr;
    QList<File> m_files;
};

} // namespace brenvik
