#include "server/ui/PasswordPair.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace brenvik {

PasswordPair::PasswordPair(const Names& names, const QString& firstLabel, QString stored, QWidget* parent)
    : QWidget(parent)
    , m_stored(std::move(stored))
    , m_first(new QLineEdit(this))
    , m_second(new QLineEdit(this))
    , m_note(new QLabel(this))
    , m_clear(new QCheckBox(QStringLiteral("清除密码"), this))
{
    m_first->setObjectName(names.first);
    m_second->setObjectName(names.second);
    m_clear->setObjectName(names.clear);
    m_note->setObjectName(names.first + QStringLiteral("State"));
    for (QLineEdit* field : {m_first, m_second}) {
        field->setEchoMode(QLineEdit::Password);
        field->setPlaceholderText(m_stored.isEmpty() ? QString() : QStringLiteral("不修改"));
    }
    m_note->setText(m_stored.isEmpty() ? QStringLiteral("未设置密码") : QStringLiteral("已设置密码"));
    m_clear->setToolTip(QStringLiteral("确认以后不再需要这个密码"));

    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(firstLabel, m_first);
    form->addRow(QStringLiteral("确认密码："), m_second);
    auto* state = new QHBoxLayout;
    state->addWidget(m_note);
    state->addStretch();
    state->addWidget(m_clear);
    form->addRow(state);

    connect(m_clear, &QCheckBox::toggled, this, [this](bool clear) {
        if (clear) {
            m_first->clear();
            m_second->clear();
        }
        updateState();
    });
    updateState();
}

bool PasswordPair::matches() const
{
    return m_clear->isChecked() || m_first->text() == m_second->text();
}

void PasswordPair::retype()
{
    m_first->clear();
    m_second->clear();
    m_first->setFocus();
}

PasswordPair::Change PasswordPair::change() const
{
    if (m_clear->isChecked()) {
        return Change::Clear;
    }
    return m_first->text().isEmpty() ? Change::Keep : Change::Set;
}

QString PasswordPair::typed() const
{
    return m_first->text();
}

void PasswordPair::updateState()
{
    // A password being removed takes no new text; with none stored there is
    // nothing to remove.
    m_first->setEnabled(!m_clear->isChecked());
    m_second->setEnabled(!m_clear->isChecked());
    m_clear->setEnabled(!m_stored.isEmpty() || m_clear->isChecked());
}

} // namespace brenvik
