#include "client/ui/TbutForm.h"

#include "client/ClientCore.h"
#include "common/dialogs/ColorRef.h"
#include "common/dialogs/Dialogs.h"
#include "ui_TbutForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace brenvik {

TbutForm::TbutForm(ClientCore& core, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool)
    , m_core(core)
    , m_dialogs(dialogs)
    , ui(std::make_unique<Ui::TbutForm>())
{
    ui->setupUi(this);
    ui->lblRoomName->setAttribute(Qt::WA_TranslucentBackground);
    ui->lblComputerName->setAttribute(Qt::WA_TranslucentBackground);
    connect(&m_core, &ClientCore::settingsChanged, this, &TbutForm::applySettings);
    connect(&m_core, &ClientCore::noticeReceived, this, &TbutForm::noticeReceived);
    connect(&m_core, &ClientCore::networkError, this, &TbutForm::networkError);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        connect(screen, &QScreen::geometryChanged, this, [this] {
            placeOnScreen();
            placeLabels();
        });
    }
    placeOnScreen();
    applySettings();
}

TbutForm::~TbutForm() = default;

bool TbutForm::HeadlessMode() const
{
    return m_core.settings().headless;
}

void TbutForm::applySettings()
{
    const ClientSettings& settings = m_core.settings();
    // The room name; a part "[{target}]" is cut out and makes the name a link.
    if (settings.hasDesktopKey) {
        QString room = settings.roomName;
        const qsizetype open = room.indexOf(QStringLiteral("[{"));
        const qsizetype close = open < 0 ? -1 : room.indexOf(QStringLiteral("}]"), open + 2);
        m_roomLink.clear();
        if (close > open && open >= 0) {
            m_roomLink = room.mid(open + 2, close - open - 2);
            room.remove(open, close + 2 - open);
            ui->lblRoomName->setCursor(Qt::PointingHandCursor);
            ui->lblRoomName->setToolTip(m_roomLink);
            ui->lblRoomName->installEventFilter(this);
        }
        ui->lblRoomName->setText(room);
        ui->lblRoomName->setStyleSheet(QStringLiteral("color: %1;").arg(fromColorRef(settings.roomNameColor).name()));
        ui->lblRoomName->setVisible(settings.showRoomName);
    }
    m_background = QPixmap();
    if (!settings.backgroundPicture.isEmpty()) {
        m_background.load(settings.backgroundPicture);
    }
    ui->lblComputerName->setText(QStringLiteral("本机名称:") + m_core.computerName());
    placeLabels();
    update();
}

void TbutForm::noticeReceived(const QString& text)
{
    // While the PC is locked, the lock screen shows it in its panel.
    if (!m_core.LockActive()) {
        m_dialogs.message(text, QStringLiteral("信息"), Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
    }
}

void TbutForm::networkError(const QString& text)
{
    m_dialogs.message(text, ClientCore::networkErrorTitle(), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
}

void TbutForm::placeOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        setGeometry(0, 0, area.width(), area.height() - 2);
        m_core.setScreenSize(area.size());
    }
}

void TbutForm::placeLabels()
{
    const int right = width() - 3;
    ui->lblComputerName->adjustSize();
    const int nameBottom = height() - 32;
    ui->lblComputerName->move(right - ui->lblComputerName->width(), nameBottom - ui->lblComputerName->height());
    ui->lblRoomName->adjustSize();
    ui->lblRoomName->move(right - ui->lblRoomName->width(), ui->lblComputerName->y() - 10 - ui->lblRoomName->height());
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
    if (m_core.canExit()) {
        event->accept();
        // Ending the loop outright: quit() would first ask every window, and
        // the lock screen refuses while it is locked.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        return;
    }
    event->ignore();
}

bool TbutForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->lblRoomName && event->type() == QEvent::MouseButtonRelease) {
        m_core.openLink(m_roomLink);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace brenvik
