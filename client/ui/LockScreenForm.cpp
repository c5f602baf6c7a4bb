/*
 * Builds the lock screen's widgets in code and holds the few operations that change them
 * afterwards. setupUi must run first: it creates the background, the tile label, the version
 * label, a shadow and the card. The card's stacked body holds the log-on form page and the message
 * page, and every other method dereferences pointers that setupUi sets. setTitle recolours the
 * title bar through a "tone" property matched by the card's style sheet. showMessagePage switches
 * pages, and fitPanel fixes the card's size from its layouts.
 */
#include "client/ui/LockScreenForm.h"

#include "client/ui/LockBackground.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace brenvik {

namespace {

// The card's width in pixels. fitPanel fixes the card to this width and computes its height for
// it.
constexpr int PanelWidth = 468;
constexpr int PasswordMaxLength = 100;

QString panelStyle()
{
    // The selectors match object names given through named(), so changing a widget's object name
    // drops its styling. The [tone=...] selectors compare the property that setTitle sets.
    return QStringLiteral(R"(
QFrame#pnlCard { background: #ffffff; border: 1px solid rgba(15, 23, 42, 60); border-radius: 12px; }
QLabel#Label2 { color: #ffffff; background: #1f3a5a; font-size: 15px; font-weight: 600; padding: 0 14px;
    min-height: 44px; max-height: 44px; border-top-left-radius: 11px; border-top-right-radius: 11px; }
QLabel#Label2[tone="error"] { background: #b3261e; }
QLabel#Label2[tone="notice"] { background: #9a5b00; }
QLabel { color: #1e293b; font-size: 13px; }
QLabel#Label1, QLabel#Label3 { color: #475569; }
QLabel#Label7 { font-size: 14px; }
QFrame#line { background: #e2e8f0; border: none; min-height: 1px; max-height: 1px; }
QLineEdit { border: 1px solid #cbd5e1; border-radius: 6px; padding: 4px 8px; min-height: 24px; font-size: 14px;
    background: #f8fafc; color: #0f172a; selection-background-color: #2563eb; }
QLineEdit:focus { border: 1px solid #2563eb; background: #ffffff; }
QRadioButton { color: #1e293b; font-size: 13px; spacing: 6px; }
QPushButton { min-width: 88px; min-height: 32px; padding: 0 16px; border-radius: 6px; font-size: 13px;
    border: 1px solid #cbd5e1; background: #f1f5f9; color: #1e293b; }
QPushButton:hover { background: #e2e8f0; }
QPushButton:pressed { background: #cbd5e1; }
QPushButton:default { background: #2563eb; border-color: #1d4ed8; color: #ffffff; font-weight: 600; }
QPushButton:default:hover { background: #1d4ed8; }
QPushButton:disabled { background: #f1f5f9; border-color: #e2e8f0; color: #94a3b8; }
QPushButton#btnShutDown { background: #fff5f5; border-color: #fecaca; color: #b91c1c; }
QPushButton#btnShutDown:hover { background: #fee2e2; }
)");
}

// Setting the name and returning the same typed pointer lets creation, naming and assignment fit
// in one expression.
template <typename W> W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

QLabel* wrappedLabel(const QString& name, QWidget* parent)
{
    auto* label = named(new QLabel(parent), name);
    label->setWordWrap(true);
    // Plain text makes a message containing markup characters appear literally instead of being
    // rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLineEdit* edit(const QString& name, QWidget* parent, bool masked)
{
    auto* line = named(new QLineEdit(parent), name);
    if (masked) {
        line->setEchoMode(QLineEdit::Password);
    }
    // A context menu would take the mouse away from the lock screen.
    line->setContextMenuPolicy(Qt::NoContextMenu);
    return line;
}

} // namespace

void LockScreenForm::setupUi(QWidget* window)
{
    Image1 = named(new LockBackground(window), QStringLiteral("Image1"));
    Image2 = named(new QLabel(window), QStringLiteral("Image2"));
    Image2->setPixmap(LockBackground::patternTile());
    // Fixed at the tile's 33×33 so the label never resizes the pixmap.
    Image2->setFixedSize(LockBackground::TileSize, LockBackground::TileSize);
    Image2->hide();

    lblVer = named(new QLabel(window), QStringLiteral("lblVer"));
    lblVer->setStyleSheet(QStringLiteral("QLabel { color: rgba(255, 255, 255, 170); font-size: 12px; }"));

    lblShadow = named(new QLabel(window), QStringLiteral("lblShadow"));
    lblShadow->setStyleSheet(QStringLiteral("QLabel { background: rgba(0, 0, 0, 100); border-radius: 12px; }"));

    pnlCard = named(new QFrame(window), QStringLiteral("pnlCard"));
    // Set on the card, the sheet cascades to every widget inside it, on both pages.
    pnlCard->setStyleSheet(panelStyle());
    auto* card = new QVBoxLayout(pnlCard);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);

    Label2 = named(new QLabel(pnlCard), QStringLiteral("Label2"));
    // The move cursor marks the title as the handle the panel is dragged by.
    Label2->setCursor(Qt::SizeAllCursor);
    card->addWidget(Label2);

    body = named(new QStackedWidget(pnlCard), QStringLiteral("body"));
    card->addWidget(body);

    // The log-on form: a member's card, then the administrator's password.
    pnlForm = named(new QWidget(body), QStringLiteral("pnlForm"));
    auto* form = new QVBoxLayout(pnlForm);
    form->setContentsMargins(26, 20, 26, 22);
    form->setSpacing(12);

    Label1 = wrappedLabel(QStringLiteral("Label1"), pnlForm);
    form->addWidget(Label1);

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(10);
    Label4 = named(new QLabel(pnlForm), QStringLiteral("Label4"));
    edtCardID = edit(QStringLiteral("edtCardID"), pnlForm, false);
    Label5 = named(new QLabel(pnlForm), QStringLiteral("Label5"));
    edtPass = edit(QStringLiteral("edtPass"), pnlForm, true);
    // With a buddy, a mnemonic in the label's text moves focus to the field.
    Label4->setBuddy(edtCardID);
    Label5->setBuddy(edtPass);
    fields->addWidget(Label4, 0, 0);
    fields->addWidget(edtCardID, 0, 1);
    fields->addWidget(Label5, 1, 0);
    fields->addWidget(edtPass, 1, 1);
    fields->setColumnStretch(1, 1);
    form->addLayout(fields);

    auto* logOnRow = new QHBoxLayout;
    logOnRow->setSpacing(18);
    pnlTypes = named(new QWidget(pnlForm), QStringLiteral("pnlTypes"));
    auto* typeRow = new QHBoxLayout(pnlTypes);
    typeRow->setContentsMargins(0, 0, 0, 0);
    typeRow->setSpacing(16);
    r1 = named(new QRadioButton(pnlTypes), QStringLiteral("r1"));
    r2 = named(new QRadioButton(pnlTypes), QStringLiteral("r2"));
    r3 = named(new QRadioButton(pnlTypes), QStringLiteral("r3"));
    // The exclusive group lets callers read checkedId (1 to 3) instead of comparing buttons.
    // Because r2 starts checked, checkedId is 2 until the user picks another type.
    types = new QButtonGroup(pnlTypes);
    types->addButton(r1, 1);
    types->addButton(r2, 2);
    types->addButton(r3, 3);
    r2->setChecked(true);
    typeRow->addWidget(r1);
    typeRow->addWidget(r2);
    typeRow->addWidget(r3);
    logOnRow->addWidget(pnlTypes);
    logOnRow->addStretch();
    btnUp = named(new QPushButton(pnlForm), QStringLiteral("btnUp"));
    logOnRow->addWidget(btnUp);
    form->addLayout(logOnRow);

    auto* line = named(new QFrame(pnlForm), QStringLiteral("line"));
    // With no frame drawn, the style sheet's background and 1 px min/max height make this a plain
    // divider.
    line->setFrameShape(QFrame::NoFrame);
    form->addSpacing(4);
    form->addWidget(line);
    form->addSpacing(2);

    Label3 = wrappedLabel(QStringLiteral("Label3"), pnlForm);
    form->addWidget(Label3);
    auto* unlockRow = new QHBoxLayout;
    unlockRow->setSpacing(12);
    edtPassWord = edit(QStringLiteral("edtPassWord"), pnlForm, true);
    // The unlock password is limited to 100 characters.
    edtPassWord->setMaxLength(PasswordMaxLength);
    btnUnlock = named(new QPushButton(pnlForm), QStringLiteral("btnUnlock"));
    unlockRow->addWidget(edtPassWord, 1);
    unlockRow->addWidget(btnUnlock);
    form->addLayout(unlockRow);

    auto* footer = new QHBoxLayout;
    // The shut-down button starts hidden and its caption is fixed, not taken from a language.
    btnShutDown = named(new QPushButton(QStringLiteral("关机"), pnlForm), QStringLiteral("btnShutDown"));
    btnShutDown->hide();
    footer->addWidget(btnShutDown);
    footer->addStretch();
    form->addLayout(footer);
    body->addWidget(pnlForm);

    // The message page: a notice or an error in place of the form.
    pnlMsg = named(new QWidget(body), QStringLiteral("pnlMsg"));
    auto* message = new QVBoxLayout(pnlMsg);
    message->setContentsMargins(26, 24, 26, 22);
    message->setSpacing(16);
    auto* textRow = new QHBoxLayout;
    textRow->setSpacing(14);
    msgIcon = named(new QLabel(pnlMsg), QStringLiteral("msgIcon"));
    msgIcon->setFixedSize(32, 32);
    textRow->addWidget(msgIcon, 0, Qt::AlignTop);
    Label7 = wrappedLabel(QStringLiteral("Label7"), pnlMsg);
    Label7->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    textRow->addWidget(Label7, 1);
    message->addLayout(textRow, 1);
    auto* okRow = new QHBoxLayout;
    okRow->addStretch();
    btnOK = named(new QPushButton(QStringLiteral("确认(&O)"), pnlMsg), QStringLiteral("btnOK"));
    // As the default button, btnOK takes Enter on the message page and gets the :default colours.
    btnOK->setDefault(true);
    okRow->addWidget(btnOK);
    message->addLayout(okRow);
    body->addWidget(pnlMsg);
    // The log-on form is the page shown first.
    body->setCurrentWidget(pnlForm);

    for (QPushButton* button : {btnUp, btnUnlock, btnShutDown, btnOK}) {
        button->setCursor(Qt::PointingHandCursor);
    }
    // Keeps the shadow below the card among the window's children, so the card always draws over
    // it.
    lblShadow->stackUnder(pnlCard);
    // Starting in the Locked tone also loads the information icon into msgIcon.
    setTitle(QStringLiteral(" 锁定状态"), Tone::Locked);
}

void LockScreenForm::setTitle(const QString& text, Tone tone)
{
    Label2->setText(text);
    // Locked becomes "locked", which no selector in panelStyle matches, so the title keeps its
    // default dark blue.
    const char* name = tone == Tone::Error ? "error" : tone == Tone::Notice ? "notice" : "locked";
    Label2->setProperty("tone", QString::fromLatin1(name));
    const QStyle::StandardPixmap icon =
        tone == Tone::Error ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxInformation;
    msgIcon->setPixmap(msgIcon->style()->standardIcon(icon).pixmap(32, 32));
    // A changed property takes effect in the style sheet only when polished again.
    Label2->style()->unpolish(Label2);
    Label2->style()->polish(Label2);
}

void LockScreenForm::showMessagePage(bool on)
{
    body->setCurrentWidget(on ? pnlMsg : pnlForm);
}

bool LockScreenForm::messagePageShown() const
{
    return body->currentWidget() == pnlMsg;
}

void LockScreenForm::fitPanel()
{
    // The width is fixed first because the height below is computed for exactly this width.
    pnlCard->setFixedWidth(PanelWidth);
    // Sizes count only once the style sheet is applied; controls shown or
    // hidden while the window is hidden leave the outer layouts' sizes stale.
    pnlCard->ensurePolished();
    const auto controls = pnlCard->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        // Drops each widget's cached size hint, so that style changes and show/hide changes count
        // again.
        control->updateGeometry();
    }
    const auto layouts = pnlCard->findChildren<QLayout*>();
    for (QLayout* nested : layouts) {
        // Every nested layout recomputes, not only the card's top layout.
        nested->invalidate();
    }
    QLayout* layout = pnlCard->layout();
    layout->invalidate();
    const int height =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(PanelWidth) : layout->totalSizeHint().height();
    pnlCard->setFixedHeight(height);
}

} // namespace brenvik
