// The settings dialog's tab "用户设置", over the controls of its form: the
// operators who log on at the counter, their seven rights and their
// passwords. Works on a copy of the list; the dialog takes it back with
// operators() once everything is confirmed.
#pragma once

#include "server/shell/OperatorList.h"

#include <QList>
#include <QObject>

#include <array>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace Ui {
class TfrmSet;
}

namespace brenvik {

class Dialogs;

class OperatorsPage : public QObject
{
    Q_OBJECT

public:
    OperatorsPage(QList<Operator> operators, Dialogs& dialogs, const Ui::TfrmSet& form, QObject* parent = nullptr);

    const QList<Operator>& operators() const { return m_operators; }

private:
    void lbUsersSelectionChange();
    void rightClick();
    void btnAddUserClick();
    void btnChangePasswordClick();
    void btnDeleteUserClick();
    // Rows selected in lbUsers, top to bottom.
    QList<int> selectedRows() const;

    QList<Operator> m_operators;
    Dialogs& m_dialogs;
    QListWidget* m_users = nullptr;
    std::array<QCheckBox*, OperatorList::RightCount> m_rights{};
    QPushButton* m_add = nullptr;
    QPushButton* m_password = nullptr;
    QPushButton* m_delete = nullptr;
};

} // namespace brenvik
