// The member dialog: opening cards ("添加用户": the dialog stays open for
// the next card, keeping everything but the name and the password) and
// editing one ("修改用户资料": card number, money and minutes locked; an
// empty password keeps the stored one). The checks of what was typed are
// here; MemberAccounts writes.
//
// Controls (TfrmAddMember.ui): edtCardId, edtName, edtPassword (masked),
// edtRemain, edtJishi, cbState, edtZhekou, dtp, mMemo, btnOK and btnCancel
// (the button box).
#pragma once

#include "server/members/MemberAccounts.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class TfrmAddMember;
}

namespace brenvik {

class Clock;
class DataSourceErrorReporter;
class Dialogs;

class TfrmAddMember : public QDialog
{
    Q_OBJECT

public:
    TfrmAddMember(MemberAccounts& accounts, Dialogs& dialogs, DataSourceErrorReporter& dataSourceErrors,
                  const Clock& clock, QWidget* parent = nullptr);
    ~TfrmAddMember() override;

    // Opens cards until the operator closes the dialog; how many were added.
    int addMembers();
    // Edits one card; true when it was changed (member then holds it).
    bool editMember(MemberRow& member);

    // What the dialog holds now.
    MemberFields fields() const;

private:
    void okClick();
    bool checkFields();
    void warn(const QString& text, QLineEdit* focus);

    MemberAccounts& m_accounts;
    Dialogs& m_dialogs;
    DataSourceErrorReporter& m_dataSourceErrors;
    const Clock& m_clock;
    std::unique_ptr<Ui::TfrmAddMember> ui;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_editing = false;
    int m_added = 0;
};

} // namespace brenvik
