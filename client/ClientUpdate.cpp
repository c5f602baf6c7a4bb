#include "client/ClientUpdate.h"

#include "common/ShellServices.h"
#include "common/platform/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

#include <sodium.h>

Q_LOGGING_CATEGORY(lcUpdate, "brenvik.client.update")

namespace brenvik {

namespace {

constexpr int Sha256HexDigits = 64;

} // namespace

ClientUpdate::ClientUpdate(Autostart& autostart, ShellServices& shell, QString clientFolder, QString upswapProgram,
                           QObject* parent)
    : QObject(parent)
    , m_autostart(autostart)
    , m_shell(shell)
    , m_clientFolder(std::move(clientFolder))
    , m_upswapProgram(std::move(upswapProgram))
{}

ClientUpdate::~ClientUpdate()
{
    if (m_process != nullptr) {
        // Client is leaving: the copy goes on without it, unchecked files are
        // never installed since nothing was arranged for the next start.
        m_process->disconnect(this);
        m_process->setParent(nullptr);
        QObject::connect(m_process, &QProcess::finished, m_process, &QObject::deleteLater);
    }
}

QString ClientUpdate::downloadFolder() const
{
    return m_clientFolder + QStringLiteral("/TempUpdate");
}

bool ClientUpdate::isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == u'.' || name.contains(QStringLiteral("..")) || name.contains(u'/') ||
        name.contains(u'\\')) {
        return false;
    }
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}

bool ClientUpdate::isSha256Hex(const QString& text)
{
    if (text.size() != Sha256HexDigits) {
        return false;
    }
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F'))) {
            return false;
        }
    }
    return true;
}

QByteArray ClientUpdate::fileSha256(const QString& path)
{
    QFile file(path);
    if (sodium_init() < 0 || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(chunk.data(), chunk.size());
        if (read < 0) {
            return {};
        }
        if (read == 0) {
            break;
        }
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(chunk.constData()),
                                  static_cast<unsigned long long>(read));
    }
    QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256_final(&state, reinterpret_cast<unsigned char*>(digest.data()));
    return digest.toHex();
}

void ClientUpdate::refuse(const QString& why)
{
    qCWarning(lcUpdate).noquote() << why;
    m_shell.SaveEventLog(why);
}

bool ClientUpdate::start(const QString& sourceFolder, const QStringList& fileLines)
{
    if (running()) {
        refuse(QStringLiteral("自动更新被拒绝：上一次更新还没有完成"));
        return false;
    }
    QList<File> files;
    for (const QString& line : fileLines) {
        const qsizetype bar = line.lastIndexOf(u'|');
        const QString name = bar < 0 ? line : line.left(bar);
        const QString hash = bar < 0 ? QString() : line.mid(bar + 1);
        if (!isPlainFileName(name)) {
            refuse(QStringLiteral("自动更新被拒绝：文件名不合法“%1”").arg(name));
            return false;
        }
        if (!isSha256Hex(hash)) {
            refuse(QStringLiteral("自动更新被拒绝：文件%1的校验值不合法").arg(name));
            return false;
        }
        files.append({name, hash.toLatin1().toLower()});
    }

    if (!QDir().mkpath(downloadFolder())) {
        refuse(QStringLiteral("自动更新失败：无法建立文件夹%1").arg(downloadFolder()));
        return false;
    }
    QStringList arguments{sourceFolder, downloadFolder() + u'/'};
    for (const File& file : files) {
        arguments.append(file.name);
    }
    m_files = files;
    m_process = new QProcess(this);
    m_process->setProgram(m_upswapProgram);
    m_process->setArguments(arguments);
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(m_process, &QProcess::finished, this, [this] { upswapEnded(true); });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            upswapEnded(false);
        }
    });
    qCInfo(lcUpdate).noquote() << "starting" << m_upswapProgram << arguments.join(u' ');
    m_process->start();
    return true;
}

void ClientUpdate::upswapEnded(bool started)
{
    if (m_process == nullptr) {
        return;
    }
    m_process->deleteLater();
    m_process = nullptr;
    if (!started) {
        refuse(QStringLiteral("自动更新失败：无法启动%1").arg(m_upswapProgram));
        Q_EMIT finished(false);
        return;
    }
    if (m_files.isEmpty()) {
        // The file replacer refuses a call without names; there is nothing to install.
        Q_EMIT finished(false);
        return;
    }
    QStringList failed;
    if (!verify(failed)) {
        discardDownloads();
        refuse(QStringLiteral("自动更新失败：文件%1与服务端的校验值不符，已经删除")
                   .arg(failed.join(QStringLiteral("、"))));
        Q_EMIT finished(false);
        return;
    }
    QStringList arguments{downloadFolder() + u'/', m_clientFolder + u'/'};
    for (const File& file : std::as_const(m_files)) {
        arguments.append(file.name);
    }
    if (const PlatformResult result = m_autostart.setRunOnce(runOnceId(), m_upswapProgram, arguments); !result) {
        discardDownloads();
        refuse(QStringLiteral("自动更新失败：%1").arg(result.error()));
        Q_EMIT finished(false);
        return;
    }
    m_shell.SaveEventLog(QStringLiteral("自动更新的文件已经下载，下次启动时安装"));
    Q_EMIT finished(true);
}

bool ClientUpdate::verify(QStringList& failed) const
{
    for (const File& file : m_files) {
        const QString path = downloadFolder() + u'/' + file.name;
        const QFileInfo info(path);
        if (!info.isFile() || info.isSymLink() || fileSha256(path) != file.sha256) {
            failed.append(file.name);
        }
    }
    return failed.isEmpty();
}

void ClientUpdate::discardDownloads()
{
    QDir folder(downloadFolder());
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!folder.remove(name)) {
            qCWarning(lcUpdate).noquote() << "cannot remove" << folder.filePath(name);
        }
    }
}

} // namespace brenvik
