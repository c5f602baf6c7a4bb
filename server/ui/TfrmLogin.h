// The operator log-on ("请输入登录口令"): a name from the operator list or
// typed, a masked password, "确认" and "退出". Three wrong tries are allowed;
// the fourth "确认" (the third at a change of operator) closes the window as
// cancelled.
#pragma once

#include "server/shell/OperatorList.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmLogin;
}

namespace brenvik {

class Dialogs;

class TfrmLogin : public QDialog
{
    Q_OBJECT

public:
    TfrmLogin(OperatorList& operators, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmLogin() override;

    // For a change of operator: two tries, the password field cleared.
    void prepareForChange();

    // The operator confirmed, or -1.
    qsizetype confirmedIndex() const { return m_logOn.confirmedIndex(); }
    // A stored password was replaced by its hash: the list should be saved.
    bool passwordUpgraded() const { return m_upgraded; }

private:
    void btnOKClick();

    OperatorList& m_operators;
    Dialogs& m_dialogs;
    OperatorLogOn m_logOn;
    bool m_upgraded = false;
    std::unique_ptr<Ui::TfrmLogin> ui;
};

} // namespace brenvik
