/*
 * Keeps m_operators and the lbUsers widget in step, row for row. The constructor adds one item per
 * operator in list order, adding appends to both, and deleting removes the same row from both, so
 * a widget row number is always an index into m_operators. Selection changes redraw the rights
 * boxes; clicks on boxes and buttons write into the copied list.
 */
#include "server/ui/OperatorsPage.h"

#include "common/PasswordHash.h"
#include "common/dialogs/Dialogs.h"
#include "ui_TfrmSet.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace brenvik {

OperatorsPage::OperatorsPage(QList<Operator> operators, Dialogs& dialogs, const Ui::TfrmSet& form, QObject* parent)
    : QObject(parent)
    , m_operators(std::move(operators))
    , m_dialogs(dialogs)
    , m_users(form.lbUsers)
    , m_rights{form.cbRight1, form.cbRight2, form.cbRight3, form.cbRight4, form.cbRight5, form.cbRight6, form.cbRight7}
    , m_add(form.btnAddUser)
    , m_password(form.btnChangePassword)
    , m_delete(form.btnDeleteUser)
{
    for (const Operator& op : m_operators) {
        m_users->addItem(op.name);
    }
    for (QCheckBox* box : m_rights) {
        // clicked, not toggled: showing an operator's rights writes nothing.
        connect(box, &QCheckBox::clicked, this, &OperatorsPage::rightClick);
    }
    connect(m_users, &QListWidget::itemSelectionChanged, this, &OperatorsPage::lbUsersSelectionChange);
    connect(m_add, &QPushButton::clicked, this, &OperatorsPage::btnAddUserClick);
    connect(m_password, &QPushButton::clicked, this, &OperatorsPage::btnChangePasswordClick);
    connect(m_delete, &QPushButton::clicked, this, &OperatorsPage::btnDeleteUserClick);
    // Applies the selection rule to the selection as it stands, so the controls start enabled or
    // disabled to match it.
    lbUsersSelectionChange();
}

QList<int> OperatorsPage::selectedRows() const
{
    QList<int> rows;
    for (int row = 0; row < m_users->count(); ++row) {
        if (m_users->item(row)->isSelected()) {
            rows.append(row);
        }
    }
    return rows;
}

void OperatorsPage::lbUsersSelectionChange()
{
    const QList<int> rows = selectedRows();
    for (QWidget* control : {static_cast<QWidget*>(m_password), static_cast<QWidget*>(m_delete)}) {
        control->setEnabled(!rows.isEmpty());
    }
    for (QCheckBox* box : m_rights) {
        box->setEnabled(!rows.isEmpty());
    }
    // Several operators selected: the last one's rights are shown.
    const QString rights = rows.isEmpty() ? QString() : m_operators.at(rows.last()).rights;
    // Box i shows right i, so cbRight1 is position 0 of the rights string.
    for (size_t i = 0; i < m_rights.size(); ++i) {
        m_rights[i]->setChecked(OperatorList::hasRight(rights, static_cast<OperatorList::Right>(i)));
    }
}

void OperatorsPage::rightClick()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        return;
    }
    QString rights;
    for (const QCheckBox* box : m_rights) {
        // The string is rebuilt from every box in order; for example, only cbRight1 and cbRight4
        // checked give "1001000". It goes to the topmost selected operator.
        rights += box->isChecked() ? u'1' : u'0';
    }
    m_operators[rows.first()].rights = rights;
}

void OperatorsPage::btnAddUserClick()
{
    for (;;) {
        // Asks again after a taken name and stops on an empty answer or a cancel; surrounding
        // spaces are trimmed first.
        const QString name = m_dialogs.askText(QStringLiteral("请输入用户名"), Dialogs::InputMode::Text).trimmed();
        if (name.isEmpty() || name == Dialogs::cancelledText()) {
            return;
        }
        // Log-on finds names without regard to case, so two such names would be one.
        const bool taken = std::any_of(m_operators.cbegin(), m_operators.cend(), [&name](const Operator& op) {
            return op.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (taken) {
            m_dialogs.message(QStringLiteral("输入的用户名已存在，请另选一个！"), QStringLiteral("错误："),
                              Dialogs::Icon::Error, Dialogs::Buttons::Ok);
            continue;
        }
        // A new operator has no password and "0000000", which grants no rights.
        m_operators.append(Operator{name, QString(), QStringLiteral("0000000")});
        m_users->addItem(name);
        // Selecting the new row fires itemSelectionChanged, which shows its unchecked rights and
        // enables the controls.
        m_users->setCurrentRow(m_users->count() - 1, QItemSelectionModel::ClearAndSelect);
        if (m_operators.size() == 1) {
            m_dialogs.message(QStringLiteral("多用户设置以后,系统没有默认超级用户,请您自己定义一个超级用户!!"
                                             "否则您将无法管理计算机.切记!!"),
                              QStringLiteral("请注意"), Dialogs::Icon::Information, Dialogs::Buttons::Ok);
        }
        return;
    }
}

void OperatorsPage::btnChangePasswordClick()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        return;
    }
    const QString password = m_dialogs.askText(QStringLiteral("请输入密码："), Dialogs::InputMode::ConfirmedPassword);
    if (password.isEmpty() || password == Dialogs::cancelledText()) {
        return;
    }
    const QString hashed = PasswordHash::hashAside(password);
    // An empty result is taken as failure, and nothing is stored.
    if (hashed.isEmpty()) {
        m_dialogs.message(QStringLiteral("无法保存这个密码（系统内存不足），请再试一次。"), QStringLiteral("错误"),
                          Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        return;
    }
    // Only the hash is kept, and only for the topmost selected operator.
    m_operators[rows.first()].password = hashed;
}

void OperatorsPage::btnDeleteUserClick()
{
    QList<int> rows = selectedRows();
    std::reverse(rows.begin(), rows.end()); // bottom up, so that the rows above keep their numbers
    for (const int row : rows) {
        m_operators.removeAt(row);
        // takeItem only detaches the item, so it is deleted here.
        delete m_users->takeItem(row);
    }
    // Redrawn so the buttons and boxes follow whatever remains selected.
    lbUsersSelectionChange();
}

} // namespace brenvik
