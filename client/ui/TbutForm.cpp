#include "client/ui/TbutForm.h"

#include "client/ClientIpc.h"
#include "client/ClientMessenger.h"
#include "client/CommandInterpreter.h"
#include "client/ui/TfrmLockedOnMeLea.h"
#include "client/ui/TfrmReceive.h"
#include "common/AnsiText.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/ShellServices.h"
#include "common/dialogs/ColorRef.h"
#include "common/dialogs/Dialogs.h"
#include "common/net/ESocketError.h"
#include "common/net/Protocol.h"
#include "common/platform/DeviceChannel.h"
#include "common/platform/HostName.h"
#include "common/platform/Launcher.h"
#include "common/platform/ProcessList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QPainter>
#include <QScreen>
#include <QTimer>

Q_LOGGING_CATEGORY(lcClient, "brenvik.client")

namespace brenvik {

namespace {

const QString ShellGuard = QStringLiteral("vexaria.vxd");
const QString DiskGuard = QStringLiteral("Quelvar.vxd");
constexpr quint16 UrlLocalSocket = 11013;
constexpr quint16 UrlRemoteSocket = 11014;

} // namespace

TbutForm::TbutForm(Services services, Registry& registry, Options options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool)
    , m_services(services)
    , m_registry(registry)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("TbutForm"));
    setWindowTitle(QStringLiteral("网络管理客户端"));
    m_shell = std::make_unique<ShellServices>(ShellServices::Services{m_services.power, m_registry, m_services.dialogs,
                                                                      m_services.autostart, m_services.clock},
                                              m_options.dataFolder, m_options.programPath, m_options.arguments);

    const RoomKeys::Loaded keys = RoomKeys::load(QDir(m_options.dataFolder).filePath(RoomKeys::fileName()));
    if (keys) {
        m_keys = *keys;
    } else {
        m_keyError = keys.error();
    }
    m_messenger = std::make_unique<ClientMessenger>(
        m_keys, m_services.clock, [this] { return computerName(); }, [this] { return m_shell->NeedLock(); });

    m_roomName = new QLabel(this);
    m_roomName->setObjectName(QStringLiteral("lblRoomName"));
    m_roomName->setAttribute(Qt::WA_TranslucentBackground);
    m_roomName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = m_roomName->font();
    bold.setBold(true);
    bold.setPointSize(12);
    m_roomName->setFont(bold);
    m_roomName->hide();
    m_computerName = new QLabel(this);
    m_computerName->setObjectName(QStringLiteral("lblComputerName"));
    m_computerName->setAttribute(Qt::WA_TranslucentBackground);
    m_computerName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_computerName->setStyleSheet(QStringLiteral("color: white;"));
}

TbutForm::~TbutForm()
{
    shutdown();
}

QString TbutForm::computerName() const
{
    return m_options.nameOverride.isEmpty() ? m_services.hostName.hostName() : m_options.nameOverride;
}

void TbutForm::diskGuard(std::initializer_list<int> codes)
{
    for (const int code : codes) {
        m_services.devices.control(DiskGuard, code);
    }
}

bool TbutForm::create()
{
    // 1–2: the window over the screen, no session yet, the lock window.
    placeOnScreen();
    m_sessionMode = Protocol::modeText(Protocol::SessionMode::NoLimit);
    m_lock =
        std::make_unique<TfrmLockedOnMeLea>(TfrmLockedOnMeLea::Services{m_registry, *m_shell, m_language},
                                            m_options.dataFolder, [this](const QString& text) { sendRequest(text); });
    const QString defaultLanguage = QDir(m_options.dataFolder).filePath(QStringLiteral("default.ini"));
    m_language.load(QFile::exists(defaultLanguage) ? defaultLanguage : QString());

    // 6–7: started again at the next log-in; nothing without the set-up.
    m_shell->SetToRunOnce();
    if (!ClientSettings::setUpDone(m_registry)) {
        m_services.dialogs.message(m_language.text(QStringLiteral("runfirst"),
                                                   QStringLiteral("请先运行\"Brenvik网管软件设置程序\"(Setwell.exe).")),
                                   QGuiApplication::applicationDisplayName(), Dialogs::Icon::Information,
                                   Dialogs::Buttons::Ok);
        return false;
    }

    // 8: the settings in their order.
    m_settings = ClientSettings::load(m_registry);
    m_lock->setShowShutDown(m_settings.showShutDown);
    if (m_settings.lockAtStart.value_or(false)) {
        m_sessionMode = Protocol::notStartedMode();
        LockComputer();
    }
    // 12: the language chosen (an empty setting: the built-in texts).
    m_language.load(m_settings.languageFile(m_options.dataFolder));
    m_lock->setLanguage(m_language);
    m_lock->setReportToServer(m_settings.reportToServer);
    QGuiApplication::setApplicationDisplayName(
        m_language.text(QStringLiteral("CyberCard"), QStringLiteral("网络管理客户端")));

    m_inbox = std::make_unique<TfrmReceive>(*m_shell, m_language);
    m_inbox->setSendDisabled(m_settings.sendDisabled);
    m_interpreter = std::make_unique<CommandInterpreter>(
        CommandInterpreter::Services{m_services.clock, m_registry, m_services.dialogs, m_services.sound,
                                     m_services.power, m_services.hostName, m_services.systemTime, m_services.volume,
                                     m_services.processes, m_services.launcher, m_services.devices,
                                     m_services.autostart, *m_shell, m_language, m_services.figures},
        *m_messenger, *this, m_options.dataFolder, m_options.upswapProgram);
    connect(m_messenger.get(), &ClientMessenger::commandReceived, m_interpreter.get(), &CommandInterpreter::execute);

    // 13–15: room name, background, computer name.
    if (m_settings.hasDesktopKey) {
        QString room = m_settings.roomName;
        const qsizetype open = room.indexOf(QStringLiteral("[{"));
        const qsizetype close = open < 0 ? -1 : room.indexOf(QStringLiteral("}]"), open + 2);
        if (close > open && open >= 0) {
            const QString target = room.mid(open + 2, close - open - 2);
            room.remove(open, close + 2 - open);
            m_roomName->setCursor(Qt::PointingHandCursor);
            m_roomName->setToolTip(target);
            m_roomName->setTextInteractionFlags(Qt::NoTextInteraction);
            m_roomName->installEventFilter(this);
            m_roomName->setProperty("target", target);
        }
        m_roomName->setText(room);
        m_roomName->setStyleSheet(QStringLiteral("color: %1;").arg(fromColorRef(m_settings.roomNameColor).name()));
        m_roomName->setVisible(m_settings.showRoomName);
    }
    if (!m_settings.backgroundPicture.isEmpty()) {
        m_background.load(m_settings.backgroundPicture);
    }
    m_computerName->setText(QStringLiteral("本机名称:") + computerName());
    placeLabels();

    // 17: the history log and the network.
    diskGuard({5, 8});
    m_shell->SaveEventLog(QStringLiteral("开始执行客户端"));
    diskGuard({6, 7});
    openNetwork();

    // 21: the programs that ran before Client are spared by "cloall".
    for (const ProcessInfo& process : m_services.processes.snapshot()) {
        m_startupProcesses.append(process.path.toUpper());
    }
    m_interpreter->setStartupProcesses(m_startupProcesses);
    m_services.devices.control(ShellGuard, 2);
    if (m_settings.autoMode) {
        m_lock->setAutoMode(true);
    }
    // 24: a PC that was locked when it went down stays locked until Server
    // says a session runs; restarting must not free it.
    if (m_shell->NeedLock()) {
        LockComputer();
    }
    diskGuard({3, 6, 7});

    m_ipc = std::make_unique<ClientIpc>();
    QString ipcError;
    if (!m_ipc->listen(m_options.dataFolder, &ipcError)) {
        qCWarning(lcClient) << "local messages cannot be received:" << ipcError;
    }
    connect(m_ipc.get(), &ClientIpc::urlReported, this, &TbutForm::sendUrlReport);
    connect(m_ipc.get(), &ClientIpc::sessionModeRequested, this, &TbutForm::setSessionMode);
    connect(m_ipc.get(), &ClientIpc::lockRequested, this, &TbutForm::LockComputer);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        connect(screen, &QScreen::geometryChanged, this, [this] {
            placeOnScreen();
            placeLabels();
        });
    }
    m_created = true;
    return true;
}

void TbutForm::openNetwork()
{
    if (!m_keys.valid()) {
        m_services.devices.control(ShellGuard, 2);
        m_services.dialogs.message(
            m_language.text(QStringLiteral("initipxerr"), QStringLiteral("初始化网络协议出错：")) + m_keyError,
            QStringLiteral("网络协议出错"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        diskGuard({3});
        return;
    }
    m_messenger->commandSocket().setLocalSocketNumber(m_settings.localPort);
    m_messenger->commandSocket().setRemoteSocketNumber(m_settings.remotePort);
    // The question about a running session waits until Server's time is known.
    connect(m_messenger.get(), &ClientMessenger::synchronized, this, [this] {
        sendRequest(Protocol::requestText(Protocol::Request::simple(Protocol::Request::Kind::SessionQuestion)));
    });
    try {
        m_messenger->start();
        m_urlSocket.setLocalSocketNumber(UrlLocalSocket);
        m_urlSocket.setRemoteSocketNumber(UrlRemoteSocket);
        m_urlSocket.setRemoteNetworkNumber(QStringLiteral("0.0.0.0"));
        m_urlSocket.setRemoteNodeNumber(QStringLiteral("ff.ff.ff.ff.ff.ff"));
        m_urlSocket.Open();
    } catch (const ESocketError& error) {
        m_services.devices.control(ShellGuard, 2);
        m_services.dialogs.message(
            m_language.text(QStringLiteral("initipxerr"), QStringLiteral("初始化网络协议出错：")) + error.message(),
            QStringLiteral("网络协议出错"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        diskGuard({3});
    }
}

void TbutForm::sendRequest(const QString& text)
{
    if (!m_messenger->ready()) {
        return;
    }
    try {
        m_messenger->SendRequest(text);
    } catch (const ESocketError& error) {
        qCWarning(lcClient) << "a request could not be sent:" << error.message();
    }
}

void TbutForm::sendUrlReport(const QString& text)
{
    if (!m_settings.reportToServer || !m_urlSocket.isOpen()) {
        return;
    }
    const QByteArray datagram = AnsiText::encode(m_messenger->OwnName() + u'|' + text);
    m_urlSocket.SendBuffer(datagram.constData(), static_cast<int>(datagram.size()));
}

void TbutForm::shutdown()
{
    if (m_shutDown || !m_created) {
        m_shutDown = true;
        return;
    }
    m_shutDown = true;
    diskGuard({5, 8});
    m_shell->SaveEventLog(QStringLiteral("客户端正常退出"));
    closeNetwork();
    if (m_ipc) {
        m_ipc->close();
    }
}

void TbutForm::closeNetwork()
{
    m_messenger->stop();
    if (m_urlSocket.isOpen()) {
        try {
            m_urlSocket.Close();
        } catch (const ESocketError& error) {
            m_services.dialogs.message(
                m_language.text(QStringLiteral("clsipxerr"), QStringLiteral("关闭网络协议出错：")) + error.message(),
                QStringLiteral("网络协议出错"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        }
    }
}

void TbutForm::setSessionMode(const QString& mode)
{
    if (m_sessionMode != mode) {
        m_sessionMode = mode;
        Q_EMIT sessionModeChanged(mode);
    }
}

void TbutForm::LockComputer()
{
    m_lock->LockComputer();
}

void TbutForm::UnlockComputer()
{
    m_lock->UnlockComputer();
}

bool TbutForm::lockScreenShowing() const
{
    return m_lock && m_lock->LockActive();
}

void TbutForm::showLockNotice(const QString& text)
{
    m_lock->showNotice(text);
}

void TbutForm::setGamesShown(bool shown)
{
    diskGuard({5, 8});
    m_registry.writeBool(RegistryKeys::client(), QStringLiteral("HideGame"), shown);
    diskGuard({6, 7});
    m_settings.gamesShown = shown;
}

QSize TbutForm::screenSize() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

void TbutForm::showNewMessage(const QString& entry)
{
    m_inbox->addMessage(entry);
    m_inbox->showInFront();
}

void TbutForm::placeOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        setGeometry(0, 0, area.width(), area.height() - 2);
    }
}

void TbutForm::placeLabels()
{
    const int right = width() - 3;
    m_computerName->adjustSize();
    const int nameBottom = height() - 32;
    m_computerName->move(right - m_computerName->width(), nameBottom - m_computerName->height());
    m_roomName->adjustSize();
    m_roomName->move(right - m_roomName->width(), m_computerName->y() - 10 - m_roomName->height());
}

void TbutForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeLabels();
}

void TbutForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_background.isNull()) {
        painter.fillRect(rect(), QColor(0, 78, 152));
        painter.drawPixmap(0, 0, m_background);
        return;
    }
    QLinearGradient desktop(0, 0, 0, height());
    desktop.setColorAt(0, QColor(24, 92, 160));
    desktop.setColorAt(1, QColor(8, 40, 88));
    painter.fillRect(rect(), desktop);
}

void TbutForm::closeEvent(QCloseEvent* event)
{
    if (m_shutDown || m_shell->CanExit()) {
        event->accept();
        // Closing the desktop ends Client.
        // Ending the loop outright: quit() would first ask every window, and the
        // lock screen refuses while it is locked.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        return;
    }
    event->ignore();
}

bool TbutForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_roomName && event->type() == QEvent::MouseButtonRelease) {
        const QString target = m_roomName->property("target").toString();
        if (!target.isEmpty()) {
            m_services.launcher.openDocument(target);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace brenvik
