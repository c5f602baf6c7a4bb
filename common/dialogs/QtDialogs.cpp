// Real message, input and About boxes; see QtDialogs.h.
#include "common/dialogs/QtDialogs.h"

#include "common/dialogs/TfrmInput.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <tuple>
#include <utility>
#include <vector>

namespace brenvik {

namespace {

QMessageBox::Icon toQt(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::None:
        return QMessageBox::NoIcon;
    case Dialogs::Icon::Information:
        return QMessageBox::Information;
    case Dialogs::Icon::Warning:
        return QMessageBox::Warning;
    case Dialogs::Icon::Error:
        return QMessageBox::Critical;
    case Dialogs::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton toQt(Dialogs::Button button)
{
    switch (button) {
    case Dialogs::Button::Ok:
        return QMessageBox::Ok;
    case Dialogs::Button::Cancel:
        return QMessageBox::Cancel;
    case Dialogs::Button::Yes:
        return QMessageBox::Yes;
    case Dialogs::Button::No:
        return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

// The captions a Chinese desktop puts on these buttons; Qt's own would
// follow whatever translation happens to be installed.
QString caption(Dialogs::Button button)
{
    switch (button) {
    case Dialogs::Button::Ok:
        return QStringLiteral("确定");
    case Dialogs::Button::Cancel:
        return QStringLiteral("取消");
    case Dialogs::Button::Yes:
        return QStringLiteral("是(&Y)");
    case Dialogs::Button::No:
        return QStringLiteral("否(&N)");
    }
    return {};
}

std::vector<Dialogs::Button> buttonsOf(Dialogs::Buttons buttons)
{
    switch (buttons) {
    case Dialogs::Buttons::Ok:
        return {Dialogs::Button::Ok};
    case Dialogs::Buttons::OkCancel:
        return {Dialogs::Button::Ok, Dialogs::Button::Cancel};
    case Dialogs::Buttons::YesNo:
        return {Dialogs::Button::Yes, Dialogs::Button::No};
    case Dialogs::Buttons::YesNoCancel:
        return {Dialogs::Button::Yes, Dialogs::Button::No, Dialogs::Button::Cancel};
    }
    return {};
}

bool staysOnTop(const QWidget* window)
{
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

bool coversItsScreen(const QWidget* window)
{
    const QScreen* screen = window->screen();
    return window->isFullScreen() || (screen != nullptr && window->frameGeometry().contains(screen->geometry()));
}

// A shown window a box can open over: not a menu, a tooltip or the desktop.
bool canCarryBoxes(const QWidget* window)
{
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Desktop:
        return false;
    default:
        return window->isVisible() && !window->isMinimized();
    }
}

// Qt cannot tell which window lies above which, so this ranks them as a
// window manager stacks them: those that stay on top above the others, one
// covering the screen above one that does not, a newer one above an older.
QWidget* topmostWindow()
{
    const QWindowList created = QGuiApplication::topLevelWindows();
    QWidget* topmost = nullptr;
    std::tuple<bool, bool, qsizetype> topmostRank{};
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!canCarryBoxes(window)) {
            continue;
        }
        const std::tuple<bool, bool, qsizetype> rank{staysOnTop(window), coversItsScreen(window),
                                                     created.indexOf(window->windowHandle())};
        if (topmost == nullptr || rank > topmostRank) {
            topmost = window;
            topmostRank = rank;
        }
    }
    return topmost;
}

// A box over a window that stays on top stays on top too, and so does one
// opened while a window that stays on top covers the screen: that window
// would hide it.
void keepAbove(QWidget& box)
{
    bool above = box.parentWidget() != nullptr && staysOnTop(box.parentWidget()->window());
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        above = above || (window != &box && canCarryBoxes(window) && staysOnTop(window) && coversItsScreen(window));
    }
    if (above) {
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
}

// Owns a box made with a parent; the parent may die while the box runs its
// modal loop (a splash closed, a lock screen torn down) and take it along.
template <typename Box> class OwnedBox
{
public:
    explicit OwnedBox(Box* box)
        : m_box(box)
    {
        keepAbove(*box);
    }
    ~OwnedBox() { delete m_box.data(); }
    OwnedBox(const OwnedBox&) = delete;
    OwnedBox& operator=(const OwnedBox&) = delete;

    Box* operator->() const { return m_box.data(); }
    // False once the parent has taken the box along.
    bool alive() const { return !m_box.isNull(); }

private:
    QPointer<Box> m_box;
};

} // namespace

QtDialogs::QtDialogs(QWidget* parent)
    : m_parent(parent)
    , m_description(QStringLiteral("网吧及机房管理系统"))
{}

QWidget* QtDialogs::boxParent() const
{
    if (m_parent != nullptr) {
        return m_parent;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    return topmostWindow();
}

Dialogs::Button QtDialogs::message(const QString& text, const QString& title, Icon icon, Buttons buttons)
{
    const OwnedBox box(new QMessageBox(toQt(icon), title, text, QMessageBox::NoButton, boxParent()));
    box->setTextFormat(Qt::PlainText);

    std::vector<std::pair<QAbstractButton*, Button>> shown;
    for (const Button button : buttonsOf(buttons)) {
        QPushButton* pushButton = box->addButton(toQt(button));
        pushButton->setText(caption(button));
        shown.emplace_back(pushButton, button);
    }
    // The first button is the default, as on the desktop the program came from.
    box->setDefaultButton(qobject_cast<QPushButton*>(shown.front().first));
    const Button escape = escapeAnswer(buttons);
    for (const auto& [pushButton, button] : shown) {
        if (button == escape) {
            // Also makes the window's close button answer like Esc; without
            // an escape button QMessageBox ignores it.
            box->setEscapeButton(pushButton);
        }
    }

    box->exec();
    if (!box.alive()) {
        return escape;
    }
    for (const auto& [pushButton, button] : shown) {
        if (box->clickedButton() == pushButton) {
            return button;
        }
    }
    return escape;
}

QString QtDialogs::askText(const QString& prompt, InputMode mode)
{
    const OwnedBox form(new TfrmInput(*this, boxParent()));
    return form->ask(prompt, mode);
}

QString QtDialogs::inputBox(const QString& title, const QString& prompt, const QString& defaultText)
{
    const OwnedBox box(new QInputDialog(boxParent()));
    box->setWindowTitle(title);
    box->setLabelText(prompt);
    box->setInputMode(QInputDialog::TextInput);
    box->setTextValue(defaultText);
    box->setOkButtonText(caption(Button::Ok));
    box->setCancelButtonText(caption(Button::Cancel));
    const bool accepted = box->exec() == QDialog::Accepted && box.alive();
    return accepted ? box->textValue() : cancelledText();
}

QString QtDialogs::saveFileName(const QString& title, const QString& suggested)
{
    const OwnedBox box(new QFileDialog(boxParent(), title, suggested));
    box->setAcceptMode(QFileDialog::AcceptSave);
    box->setFileMode(QFileDialog::AnyFile);
    box->selectFile(suggested);
    const bool accepted = box->exec() == QDialog::Accepted && box.alive() && !box->selectedFiles().isEmpty();
    return accepted ? box->selectedFiles().constFirst() : cancelledText();
}

QString QtDialogs::openFileName(const QString& title, const QString& folder, const QStringList& filters)
{
    const OwnedBox box(new QFileDialog(boxParent(), title, folder));
    box->setAcceptMode(QFileDialog::AcceptOpen);
    box->setFileMode(QFileDialog::ExistingFile);
    box->setNameFilters(filters);
    const bool accepted = box->exec() == QDialog::Accepted && box.alive() && !box->selectedFiles().isEmpty();
    return accepted ? box->selectedFiles().constFirst() : cancelledText();
}

void QtDialogs::about(const QString& title)
{
    const QString text = QCoreApplication::applicationName() + QLatin1Char(' ') +
                         QCoreApplication::applicationVersion() + QLatin1Char('\n') + m_description;
    const OwnedBox box(new QMessageBox(QMessageBox::Information, title, text, QMessageBox::NoButton, boxParent()));
    box->setTextFormat(Qt::PlainText);
    QPushButton* ok = box->addButton(QMessageBox::Ok);
    ok->setText(caption(Button::Ok));
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    box->exec();
}

} // namespace brenvik
