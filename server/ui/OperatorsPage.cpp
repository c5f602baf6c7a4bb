#include "server/ui/OperatorsPage.h"

#include "common/PasswordHash.h"
#include "common/dialogs/Dialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brenvik {

namespace {

constexpr std::array<const char16_t*, OperatorList::RightCount> RightCaptions = {
    u"执行", u"可选项设置", u"会员详细记录", u"会员管理", u"本机日志", u"操纵网络计算机", u"统计",
};

} // namespace

OperatorsPage::OperatorsPage(QList<Operator> operators, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent)
    , m_operators(std::move(operators))
    , m_dialogs(dialogs)
    , m_users(new QListWidget(this))
    , m_add(new QPushButton(QStringLiteral("添加用户"), this))
    , m_password(new QPushButton(QStringLiteral("修改密码"), this))
    , m_delete(new QPushButton(QStringLiteral("删除用户"), this))
{
    m_users->setObjectName(QStringLiteral("lbUsers"));
    m_users->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const Operator& op : m_operators) {
        m_users->addItem(op.name);
    }
    m_add->setObjectName(QStringLiteral("btnAddUser"));
    m_password->setObjectName(QStringLiteral("btnChangePassword"));
    m_delete->setObjectName(QStringLiteral("btnDeleteUser"));

    auto* rightsBox = new QGroupBox(QStringLiteral("权限"), this);
    auto* rightsLayout = new QVBoxLayout(rightsBox);
    for (size_t i = 0; i < m_rights.size(); ++i) {
        m_rights[i] = new QCheckBox(QString::fromUtf16(RightCaptions[i]), rightsBox);
        m_rights[i]->setObjectName(QStringLiteral("cbRight") + QString::number(i + 1));
        rightsLayout->addWidget(m_rights[i]);
        // clicked, not toggled: showing an operator's rights writes nothing.
        connect(m_rights[i], &QCheckBox::clicked, this, &OperatorsPage::rightClick);
    }
    rightsLayout->addStretch();

    auto* usersBox = new QGroupBox(QStringLiteral("操作员"), this);
    auto* usersLayout = new QVBoxLayout(usersBox);
    usersLayout->addWidget(m_users);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_password);
    buttons->addWidget(m_delete);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(usersBox, 2);
    layout->addWidget(rightsBox, 1);
    layout->addLayout(buttons);

    connect(m_users, &QListWidget::itemSelectionChanged, this, &OperatorsPage::lbUsersSelectionChange);
    connect(m_add, &QPushButton::clicked, this, &OperatorsPage::btnAddUserClick);
    connect(m_password, &QPushButton::clicked, this, &OperatorsPage::btnChangePasswordClick);
    connect(m_delete, &QPushButton::clicked, this, &OperatorsPage::btnDeleteUserClick);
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
        rights += box->isChecked() ? u'1' : u'0';
    }
    m_operators[rows.first()].rights = rights;
}

void OperatorsPage::btnAddUserClick()
{
    for (;;) {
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
        m_operators.append(Operator{name, QString(), QStringLiteral("0000000")});
        m_users->addItem(name);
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
    const QString hashed = PasswordHash::hash(password);
    if (hashed.isEmpty()) {
        m_dialogs.message(QStringLiteral("无法保存这个密码（系统内存不足），请再试一次。"), QStringLiteral("错误"),
                          Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        return;
    }
    m_operators[rows.first()].password = hashed;
}

void OperatorsPage::btnDeleteUserClick()
{
    QList<int> rows = selectedRows();
    std::reverse(rows.begin(), rows.end()); // bottom up, so that the rows above keep their numbers
    for (const int row : rows) {
        m_operators.removeAt(row);
        delete m_users->takeItem(row);
    }
    lbUsersSelectionChange();
}

} // namespace brenvik
