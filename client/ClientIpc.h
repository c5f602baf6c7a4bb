// The messages other programs on the PC send to Client (in place of window
// messages): a local socket in Client's data folder, reachable only by the
// PC's own user. One line per message:
//   "COPYDATA <text>"  a visited address, forwarded as a URL report
//   "5FCC <n>"         2: no session mode; 10: lock the PC
// Values that would widen what the session may run (1 "nolim", 3 "game",
// 4 "net") are refused: only Server's commands set those.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace brenvik {

class ClientIpc : public QObject
{
    Q_OBJECT

public:
    explicit ClientIpc(QObject* parent = nullptr);
    ~ClientIpc() override;

    static QString socketName(const QString& dataFolder);

    // Listens on the folder's socket; false with the reason when it cannot.
    bool listen(const QString& dataFolder, QString* error = nullptr);
    void close();

    // One message line as it arrived (also used by tests).
    void handleLine(const QString& line);

Q_SIGNALS:
    void urlReported(const QString& text);
    void sessionModeRequested(const QString& mode);
    void lockRequested();

private:
    QLocalServer* m_server = nullptr;
};

} // namespace brenvik
