// The member's card password dialog ("修改会员卡密码"): the old password and
// the new one twice. It lives from start to end of Client and is shown from
// the start menu, the tray and the desktop's popup menu.
#pragma once

#include <QDialog>

#include <memory>

class QPushButton;

namespace Ui {
class TfrmModPass;
}

namespace brenvik {

class ClientCore;
class Dialogs;

class TfrmModPass : public QDialog
{
    Q_OBJECT

public:
    TfrmModPass(ClientCore& core, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmModPass() override;

    // Shows the dialog modally with the captions of the language and empty
    // fields. After "确认" the fields are checked: a warning (and the dialog
    // stays closed), or the request goes to Server, whose answer the desktop
    // shows. Returns QDialog::Accepted after "确认", else Rejected.
    int execute();

private:
    void applyLanguage();
    void btnOKClick();

    ClientCore& m_core;
    Dialogs& m_dialogs;
    std::unique_ptr<Ui::TfrmModPass> ui;
    QPushButton* m_ok = nullptr;     // "btnOK"
    QPushButton* m_cancel = nullptr; // "btnCancel"
};

} // namespace brenvik
