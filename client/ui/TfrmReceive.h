// Client's inbox ("收件箱"): the messages from Server and the other PCs of
// this run, newest at the top. It lives from start to end of Client and is
// shown and hidden.
#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace brenvik {

class Language;
class ShellServices;

class TfrmReceive : public QWidget
{
    Q_OBJECT

public:
    TfrmReceive(ShellServices& shell, const Language& language, QWidget* parent = nullptr);

    // The entry goes to the top; older messages stay below it.
    void addMessage(const QString& entry);
    QString text() const;
    void setSendDisabled(bool disabled);
    // Shows the window in normal state, activated and in front.
    void showInFront();

Q_SIGNALS:
    void sendRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyLanguage();
    void btnClearClick();

    ShellServices& m_shell;
    const Language& m_language;
    QLabel* m_label = nullptr;
    QPlainTextEdit* m_mCont = nullptr;
    QPushButton* m_btnSend = nullptr;
    QPushButton* m_btnClear = nullptr;
    QPushButton* m_btnClose = nullptr;
};

} // namespace brenvik
