#include "server/ui/ComputerInfoPanel.h"

#include "server/ui/ComputerManagerIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace brenvik {

namespace {

constexpr int PanelWidth = 218;
constexpr int MemoHeight = 170;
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

QLabel* textLabel(const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

ComputerInfoPanel::ComputerInfoPanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("pnlLeft"));
    setFixedWidth(PanelWidth);
    setStyleSheet(QStringLiteral(
        "#pnlLeft { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dfe8f6, stop:1 #b8cbe8); }"
        "#btnMemo { text-align: left; padding: 5px 8px; border: 1px solid #8ea6cc; border-radius: 3px;"
        "  color: #1d3d77; font-weight: bold;"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #d4e0f4); }"
        "#btnMemo:hover { color: #2f6fd0; }"
        "#btnMemo:pressed { background: #c4d4ee; }"
        "#memo { background: #fffbd0; border: 1px solid #d8c878; color: #3a3000; }"
        "#pnlInfo { background: #f4f7fc; border: 1px solid #9fb4d8; border-radius: 4px; }"
        "#pnlInfoHeader { border-top-left-radius: 4px; border-top-right-radius: 4px;"
        "  background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #2a5bb8, stop:1 #6f9be0); }"
        "#lblTitle { color: white; font-weight: bold; }"
        "#lblSession, #lblPrompt { color: #1d3d77; font-weight: bold; }"
        "#lblState, #lblDetail, #lblHelp { color: #283848; }"));

    m_btnMemo = new QPushButton(QStringLiteral("单击这里查看便签    ↓          "), this);
    m_btnMemo->setObjectName(QStringLiteral("btnMemo"));
    m_btnMemo->setCursor(Qt::PointingHandCursor);
    m_btnMemo->setFlat(true);

    m_memoFrame = new QFrame(this);
    m_memoFrame->setObjectName(QStringLiteral("pnlMemo"));
    m_memo = new QPlainTextEdit(m_memoFrame);
    m_memo->setObjectName(QStringLiteral("memo"));
    m_memo->installEventFilter(this);
    auto* memoLayout = new QVBoxLayout(m_memoFrame);
    memoLayout->setContentsMargins(0, 0, 0, 0);
    memoLayout->addWidget(m_memo);
    m_memoFrame->setFixedHeight(0);
    m_memoFrame->hide();

    m_slideTimer = new QTimer(this);
    m_slideTimer->setInterval(15);
    connect(m_slideTimer, &QTimer::timeout, this, &ComputerInfoPanel::slideTick);
    connect(m_btnMemo, &QPushButton::clicked, this, &ComputerInfoPanel::toggleMemo);

    m_info = new QFrame(this);
    m_info->setObjectName(QStringLiteral("pnlInfo"));
    auto* header = new QFrame(m_info);
    header->setObjectName(QStringLiteral("pnlInfoHeader"));
    m_picture = new QLabel(header);
    m_picture->setObjectName(QStringLiteral("imgInfo"));
    m_picture->setFixedSize(PictureSize, PictureSize);
    m_title = textLabel(QStringLiteral("lblTitle"), header);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(8, 6, 8, 6);
    headerLayout->setSpacing(8);
    headerLayout->addWidget(m_picture);
    headerLayout->addWidget(m_title, 1);

    m_state = textLabel(QStringLiteral("lblState"), m_info);
    m_link1 =
        addLink(QStringLiteral("lblLink1"), QStringLiteral("btnRefresh"), QStringLiteral("单击这里刷新计算机列表"));
    m_session = textLabel(QStringLiteral("lblSession"), m_info);
    m_link2 =
        addLink(QStringLiteral("lblLink2"), QStringLiteral("lblLink2"), QStringLiteral("单击这里添加附加收费项目"));
    m_detail = textLabel(QStringLiteral("lblDetail"), m_info);
    m_link3 = addLink(QStringLiteral("lblLink3"), QStringLiteral("lblLink3"), QStringLiteral("单击这里重新启动计算机"));
    m_link4 = addLink(QStringLiteral("lblLink4"), QStringLiteral("lblLink4"), QStringLiteral("单击这里关闭计算机"));
    m_help = textLabel(QStringLiteral("lblHelp"), m_info);
    m_prompt = textLabel(QStringLiteral("lblPrompt"), m_info);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 10);
    body->setSpacing(6);
    for (QWidget* w :
         {static_cast<QWidget*>(m_state), static_cast<QWidget*>(m_link1), static_cast<QWidget*>(m_session),
          static_cast<QWidget*>(m_link2), static_cast<QWidget*>(m_detail), static_cast<QWidget*>(m_link3),
          static_cast<QWidget*>(m_link4), static_cast<QWidget*>(m_help), static_cast<QWidget*>(m_prompt)}) {
        body->addWidget(w);
    }
    auto* infoLayout = new QVBoxLayout(m_info);
    infoLayout->setContentsMargins(1, 1, 1, 1);
    infoLayout->setSpacing(0);
    infoLayout->addWidget(header);
    infoLayout->addLayout(body);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(m_btnMemo);
    layout->addWidget(m_memoFrame);
    layout->addWidget(m_info);
    layout->addStretch(1);

    showNoSelection(0);
}

QLabel* ComputerInfoPanel::addLink(const QString& objectName, const QString& command, const QString& text)
{
    auto* label = new QLabel(m_info);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setText(QStringLiteral("<a href=\"%1\" style=\"color:#1a55c8;\">%2</a>").arg(command, text.toHtmlEscaped()));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setCursor(Qt::PointingHandCursor);
    connect(label, &QLabel::linkActivated, this, &ComputerInfoPanel::linkActivated);
    return label;
}

void ComputerInfoPanel::showOnly(const QList<QLabel*>& shown)
{
    // Only what changes is touched: the panel is shown again after every
    // change of the list, mostly as it was.
    for (QLabel* label : {m_state, m_link1, m_session, m_link2, m_detail, m_link3, m_link4, m_help, m_prompt}) {
        label->setVisible(shown.contains(label));
    }
}

void ComputerInfoPanel::setPicture(ComputerManagerIcons::Glyph glyph)
{
    if (m_pictureGlyph == glyph && !m_picture->pixmap().isNull()) {
        return;
    }
    m_pictureGlyph = glyph;
    m_picture->setPixmap(ComputerManagerIcons::pixmap(glyph, PictureSize));
}

void ComputerInfoPanel::showNoSelection(int rowCount)
{
    setPicture(ComputerManagerIcons::Glyph::Room);
    m_title->setText(QStringLiteral("机房管理界面"));
    const QString intro =
        QStringLiteral("右边的所显示的是所有在同一个网络中并且安装了客户端的所有计算机；"
                       "您可以通过单击列表上面的标题进行排序。您可以进行多选，单击鼠标右键可以有更多");
    if (rowCount > 0) {
        m_help->setText(intro % QStringLiteral("的操作。现在有") % QString::number(rowCount) %
                        QStringLiteral("计算机可以供操作。"));
    } else {
        m_help->setText(intro %
                        QStringLiteral("的操作。现在没有计算机可以供操作,请您在要管理的计算机上安装客户端；"
                                       "或者请按“虚拟”按钮来虚拟几台计算机来管理，这样不用安装客户端就可以计费操作。"));
    }
    m_prompt->setText(QStringLiteral("请选择要操作的计算机"));
    showOnly({m_help, m_prompt});
}

void ComputerInfoPanel::showSeveral(int count, const Result<Money>& sum)
{
    setPicture(ComputerManagerIcons::Glyph::SeveralComputers);
    m_title->setText(QString::number(count) % QStringLiteral("个被选计算机"));
    const QString total = sum ? sum->toString() + QStringLiteral("元") : QStringLiteral("无法计算：") + sum.error();
    m_detail->setText(QString::number(count) % QStringLiteral("台电脑，总计") % total);
    showOnly({m_detail, m_link3, m_link4});
}

void ComputerInfoPanel::showOne(const ComputerEntry& entry, const QString& detail)
{
    setPicture(ComputerManagerIcons::stateGlyph(entry.state));
    m_title->setText(entry.name);
    m_state->setText(stateText(entry.state));
    m_session->setText(entry.inSession() ? QStringLiteral("该机正在计费状态") : QStringLiteral("该机正在待机状态"));
    m_detail->setText(detail);
    QList<QLabel*> shown{m_state};
    if (entry.state == ComputerState::Unreachable) {
        shown.append(m_link1);
    }
    shown.append(m_session);
    if (entry.inSession()) {
        shown.append(m_link2);
    }
    if (!detail.isEmpty()) {
        shown.append(m_detail);
    }
    showOnly(shown);
}

QString ComputerInfoPanel::memoText() const
{
    return m_memo->toPlainText();
}

void ComputerInfoPanel::setMemoText(const QString& text)
{
    m_memo->setPlainText(text);
    m_memo->document()->setModified(false);
}

bool ComputerInfoPanel::memoModified() const
{
    return m_memo->document()->isModified();
}

void ComputerInfoPanel::setMemoModified(bool modified)
{
    m_memo->document()->setModified(modified);
}

void ComputerInfoPanel::setMemoShown(bool shown)
{
    m_slideTimer->stop();
    m_memoShown = shown;
    m_memoFrame->setFixedHeight(shown ? MemoHeight : 0);
    m_memoFrame->setVisible(shown);
}

void ComputerInfoPanel::toggleMemo()
{
    m_memoShown = !m_memoShown;
    m_memoFrame->show();
    m_slideTimer->start();
}

void ComputerInfoPanel::slideTick()
{
    const int current = m_memoFrame->maximumHeight();
    const int next = m_memoShown ? qMin(MemoHeight, current + m_slideStep) : qMax(0, current - m_slideStep);
    m_memoFrame->setFixedHeight(next);
    if (next == (m_memoShown ? MemoHeight : 0)) {
        m_slideTimer->stop();
        if (m_memoShown) {
            m_memo->setFocus();
        } else {
            m_memoFrame->hide();
        }
    }
}

bool ComputerInfoPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_memo && event->type() == QEvent::FocusOut) {
        Q_EMIT memoLeft();
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace brenvik
