/*
 * Sets up the form's two password fields, note and clear box from the stored value, keeping the
 * clear box and fields consistent. matches(), change() and typed() then read the fields when the
 * dialog confirms.
 */
#include "server/ui/PasswordPair.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace brenvik {

PasswordPair::PasswordPair(const Fields& fields, QString stored, QObject* parent)
    : QObject(parent)
    , m_fields(fields)
    , m_stored(std::move(stored))
{
    for (QLineEdit* field : {m_fields.first, m_fields.second}) {
        // "不修改" appears only when a password is stored, hinting that empty fields keep it.
        field->setPlaceholderText(m_stored.isEmpty() ? QString() : QStringLiteral("不修改"));
    }
    m_fields.state->setText(m_stored.isEmpty() ? QStringLiteral("未设置密码") : QStringLiteral("已设置密码"));

    connect(m_fields.clear, &QCheckBox::toggled, this, [this](bool clear) {
        // Checking the box empties both fields, so nothing typed remains once the password is to
        // be removed.
        if (clear) {
            m_fields.first->clear();
            m_fields.second->clear();
        }
        updateState();
    });
    updateState();
}

bool PasswordPair::matches() const
{
    return m_fields.clear->isChecked() || m_fields.first->text() == m_fields.second->text();
}

void PasswordPair::retype()
{
    m_fields.first->clear();
    m_fields.second->clear();
    m_fields.first->setFocus();
}

PasswordPair::Change PasswordPair::change() const
{
    if (m_fields.clear->isChecked()) {
        return Change::Clear;
    }
    // Only the first field decides between Keep and Set; the second is compared only by matches().
    return m_fields.first->text().isEmpty() ? Change::Keep : Change::Set;
}

QString PasswordPair::typed() const
{
    return m_fields.first->text();
}

void PasswordPair::updateState()
{
    // A password being removed takes no new text; with none stored there is
    // nothing to remove.
    m_fields.first->setEnabled(!m_fields.clear->isChecked());
    m_fields.second->setEnabled(!m_fields.clear->isChecked());
    // Stays enabled while checked, so a checked box can always be unchecked.
    m_fields.clear->setEnabled(!m_stored.isEmpty() || m_fields.clear->isChecked());
}

} // namespace brenvik
