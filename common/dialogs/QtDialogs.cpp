// Real message, input and About boxes; see QtDialogs.h.
#include "common/dialogs/QtDialogs.h"

#include "common/dialogs/TfrmInput.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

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

} // namespace

QtDialogs::QtDialogs(QWidget* parent)
    : m_parent(parent)
    , m_description(QStringLiteral("网吧及机房管理系统"))
{}

Dialogs::Button QtDialogs::message(const QString& text, const QString& title, Icon icon, Buttons buttons)
{
    QMessageBox box(toQt(icon), title, text, QMessageBox::NoButton, m_parent);
    box.setTextFormat(Qt::PlainText);

    std::vector<std::pair<QAbstractButton*, Button>> shown;
    for (const Button button : buttonsOf(buttons)) {
        QPushButton* pushButton = box.addButton(toQt(button));
        pushButton->setText(caption(button));
        shown.emplace_back(pushButton, button);
    }
    // The first button is the default, as on the desktop the program came from.
    box.setDefaultButton(qobject_cast<QPushButton*>(shown.front().first));
    const Button escape = escapeAnswer(buttons);
    for (const auto& [pushButton, button] : shown) {
        if (button == escape) {
            // Also makes the window's close button answer like Esc; without
            // an escape button QMessageBox ignores it.
            box.setEscapeButton(pushButton);
        }
    }

    box.exec();
    for (const auto& [pushButton, button] : shown) {
        if (box.clickedButton() == pushButton) {
            return button;
        }
    }
    return escape;
}

QString QtDialogs::askText(const QString& prompt, InputMode mode)
{
    TfrmInput form(*this, m_parent);
    return form.ask(prompt, mode);
}

QString QtDialogs::inputBox(const QString& title, const QString& prompt, const QString& defaultText)
{
    QInputDialog box(m_parent);
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setInputMode(QInputDialog::TextInput);
    box.setTextValue(defaultText);
    box.setOkButtonText(caption(Button::Ok));
    box.setCancelButtonText(caption(Button::Cancel));
    return box.exec() == QDialog::Accepted ? box.textValue() : cancelledText();
}

void QtDialogs::about(const QString& title)
{
    const QString text = QCoreApplication::applicationName() + QLatin1Char(' ') +
                         QCoreApplication::applicationVersion() + QLatin1Char('\n') + m_description;
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, m_parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    ok->setText(caption(Button::Ok));
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

} // namespace brenvik
