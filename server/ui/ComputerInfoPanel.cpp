/*
 * Drives the left panel of the form. The three views of the selection (none, several, one) each
 * set the title and a cached picture, then pick the labels to show through showOnly. The four link
 * labels report their object name when clicked and switch between link and plain text as they are
 * enabled. The note pad slides on a timer that grows or shrinks pnlMemo's fixed height until it
 * reaches MemoHeight or 0. An event filter reports when the pad loses the focus.
 */
#include "server/ui/ComputerInfoPanel.h"

#include "ui_ComputerInfoPanel.h"

#include <QEvent>
#include <QTextDocumentFragment>
#include <QTimer>

namespace brenvik {

namespace {

// The pad's full height when out, in pixels.
constexpr int MemoHeight = 170;
// The side of the panel's square picture, in pixels.
constexpr int PictureSize = 48;

QString stateText(ComputerState state)
{
    switch (state) {
    case ComputerState::Normal:
        return QStringLiteral("该机工作正常");
    case ComputerState::Unreachable:
        return QStringLiteral("无法连通该机,请检查他是否已经被关闭,请试着刷新一下计算机列表,看是否能找到.");
    case ComputerState::Locked:
        return QStringLiteral("计算机已经被锁定");
    }
    return {};
}

} // namespace

ComputerInfoPanel::ComputerInfoPanel(QWidget* parent)
    : QFrame(parent)
    , ui(std::make_unique<Ui::ComputerInfoPanel>())
{
    ui->setupUi(this);
    // A form holds fonts only in whole points: the title stands out from
    // whatever font the desktop gives.
    QFont titleFont = ui->lblTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    ui->lblTitle->setFont(titleFont);

    ui->memo->installEventFilter(this);
    m_slideTimer = new QTimer(this);
    // One tick every 15 ms. With the initial step of 10 pixels, a full slide of 170 takes 17
    // ticks, about a quarter of a second.
    m_slideTimer->setInterval(15);
    connect(m_slideTimer, &QTimer::timeout, this, &ComputerInfoPanel::slideTick);
    connect(ui->btnMemo, &QPushButton::clicked, this, &ComputerInfoPanel::toggleMemo);
    // The pad starts closed at height 0, so the first toggle slides it from nothing.
    setMemoShown(false);

    // The window looks its commands up by control name, so a link reports
    // its label whatever its href says.
    m_links = {ui->lblLink1, ui->lblLink2, ui->lblLink3, ui->lblLink4};
    for (QLabel* link : std::as_const(m_links)) {
        connect(link, &QLabel::linkActivated, this, [this, link] { Q_EMIT linkActivated(link->objectName()); });
        // The form's text is the link; its plain text stands in while it cannot be used.
        link->setProperty("linkText", link->text());
    }

    // Until told otherwise, the panel shows the help for an empty list.
    showNoSelection(0);
}

ComputerInfoPanel::~ComputerInfoPanel() = default;

QLabel* ComputerInfoPanel::link(const QString& name) const
{
    for (QLabel* link : m_links) {
        if (link->objectName() == name) {
            return link;
        }
    }
    return nullptr;
}

void ComputerInfoPanel::setLinkEnabled(const QString& name, bool enabled)
{
    QLabel* label = link(name);
    // Unknown names are ignored. A label already in the asked state is left alone, so its text is
    // not rebuilt.
    if (label == nullptr || label->isEnabled() == enabled) {
        return;
    }
    const QString linkText = label->property("linkText").toString();
    // Enabling restores the HTML stored at construction. Disabling shows that HTML stripped to
    // plain text.
    label->setText(enabled ? linkText : QTextDocumentFragment::fromHtml(linkText).toPlainText());
    label->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    label->setEnabled(enabled);
}

void ComputerInfoPanel::showOnly(const QList<QLabel*>& shown)
{
    // Only what changes is touched: the panel is shown again after every
    // change of the list, mostly as it was.
    for (QLabel* label : {ui->lblState, ui->lblLink1, ui->lblSession, ui->lblLink2, ui->lblDetail, ui->lblLink3,
                          ui->lblLink4, ui->lblHelp, ui->lblPrompt}) {
        label->setVisible(shown.contains(label));
    }
}

void ComputerInfoPanel::setPicture(ComputerManagerIcons::Glyph glyph)
{
    // The label starts with no pixmap, so the first call draws even the default Room glyph. After
    // that, only a change of glyph draws again.
    if (m_pictureGlyph == glyph && !ui->imgInfo->pixmap().isNull()) {
        return;
    }
    m_pictureGlyph = glyph;
    ui->imgInfo->setPixmap(ComputerManagerIcons::pixmap(glyph, PictureSize));
}

void ComputerInfoPanel::showNoSelection(int rowCount)
{
    setPicture(ComputerManagerIcons::Glyph::Room);
    ui->lblTitle->setText(QStringLiteral("机房管理界面"));
    const QString intro =
        QStringLiteral("右边的所显示的是所有在同一个网络中并且安装了客户端的所有计算机；"
                       "您可以通过单击列表上面的标题进行排序。您可以进行多选，单击鼠标右键可以有更多");
    // With rows, the help names their count. With none, it points to installing clients or to the
    // button for virtual computers.
    if (rowCount > 0) {
        ui->lblHelp->setText(intro % QStringLiteral("的操作。现在有") % QString::number(rowCount) %
                             QStringLiteral("计算机可以供操作。"));
    } else {
        ui->lblHelp->setText(
            intro % QStringLiteral("的操作。现在没有计算机可以供操作,请您在要管理的计算机上安装客户端；"
                                   "或者请按“虚拟”按钮来虚拟几台计算机来管理，这样不用安装客户端就可以计费操作。"));
    }
    showOnly({ui->lblHelp, ui->lblPrompt});
}

void ComputerInfoPanel::showSeveral(int count, const Result<Money>& sum)
{
    setPicture(ComputerManagerIcons::Glyph::SeveralComputers);
    ui->lblTitle->setText(QString::number(count) % QStringLiteral("个被选计算机"));
    // A sum that could not be worked out shows its error after a prefix, instead of an amount.
    const QString total = sum ? sum->toString() + QStringLiteral("元") : QStringLiteral("无法计算：") + sum.error();
    ui->lblDetail->setText(QString::number(count) % QStringLiteral("台电脑，总计") % total);
    showOnly({ui->lblDetail, ui->lblLink3, ui->lblLink4});
}

void ComputerInfoPanel::showOne(const ComputerEntry& entry, const QString& detail)
{
    setPicture(ComputerManagerIcons::stateGlyph(entry.state));
    ui->lblTitle->setText(entry.name);
    ui->lblState->setText(stateText(entry.state));
    ui->lblSession->setText(entry.inSession() ? QStringLiteral("该机正在计费状态")
                                              : QStringLiteral("该机正在待机状态"));
    ui->lblDetail->setText(detail);
    // showOnly only tests membership, so the order of appending has no effect. The refresh link
    // appears only for an unreachable computer, and the charge link only during a session.
    QList<QLabel*> shown{ui->lblState};
    if (entry.state == ComputerState::Unreachable) {
        shown.append(ui->lblLink1);
    }
    shown.append(ui->lblSession);
    if (entry.inSession()) {
        shown.append(ui->lblLink2);
    }
    if (!detail.isEmpty()) {
        shown.append(ui->lblDetail);
    }
    showOnly(shown);
}

QString ComputerInfoPanel::memoText() const
{
    return ui->memo->toPlainText();
}

void ComputerInfoPanel::setMemoText(const QString& text)
{
    ui->memo->setPlainText(text);
    // Text loaded from outside leaves the pad unmodified, so only the operator's own edits set the
    // flag.
    ui->memo->document()->setModified(false);
}

bool ComputerInfoPanel::memoModified() const
{
    return ui->memo->document()->isModified();
}

void ComputerInfoPanel::setMemoModified(bool modified)
{
    ui->memo->document()->setModified(modified);
}

void ComputerInfoPanel::setMemoShown(bool shown)
{
    // Stops any slide in progress, so a later tick cannot move the height away from the one set
    // here.
    m_slideTimer->stop();
    m_memoShown = shown;
    ui->pnlMemo->setFixedHeight(shown ? MemoHeight : 0);
    ui->pnlMemo->setVisible(shown);
}

void ComputerInfoPanel::toggleMemo()
{
    // The flag flips at once, so memoShown reports the destination while the slide runs. pnlMemo
    // is shown first so that its growing height is visible.
    m_memoShown = !m_memoShown;
    ui->pnlMemo->show();
    m_slideTimer->start();
}

void ComputerInfoPanel::slideTick()
{
    // The fixed height set on each tick is read back as the maximum height. A slide reversed
    // midway therefore goes on from where it is: at 90, going up by 10 gives 80, 70 and so on down
    // to 0.
    const int current = ui->pnlMemo->maximumHeight();
    const int next = m_memoShown ? qMin(MemoHeight, current + m_slideStep) : qMax(0, current - m_slideStep);
    ui->pnlMemo->setFixedHeight(next);
    // At the end, a pad that came out takes the focus; one that went in is hidden.
    if (next == (m_memoShown ? MemoHeight : 0)) {
        m_slideTimer->stop();
        if (m_memoShown) {
            ui->memo->setFocus();
        } else {
            ui->pnlMemo->hide();
        }
    }
}

bool ComputerInfoPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The event is not consumed: after memoLeft, the memo still handles its own focus-out.
    if (watched == ui->memo && event->type() == QEvent::FocusOut) {
        Q_EMIT memoLeft();
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace brenvik
