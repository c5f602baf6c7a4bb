// A password typed twice in the settings dialog, over the fields of its
// form. Stored passwords are hashes and are never shown: both fields start
// empty, which means "keep the stored one"; a note says whether one is
// stored, and "清除密码" removes it.
#pragma once

#include <QObject>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace brenvik {

class PasswordPair : public QObject
{
    Q_OBJECT

public:
    struct Fields
    {
        QLineEdit* first = nullptr;  // the password
        QLineEdit* second = nullptr; // its confirmation
        QLabel* state = nullptr;     // whether one is stored
        QCheckBox* clear = nullptr;  // "清除密码"
    };

    // `stored`: the password kept now (a hash, or empty for none).
    PasswordPair(const Fields& fields, QString stored, QObject* parent = nullptr);

    QLineEdit* first() const { return m_fields.first; }
    QLineEdit* second() const { return m_fields.second; }

    // Both fields agree (nothing to compare when the password is cleared).
    bool matches() const;
    // After a mismatch: both fields emptied, the first one to be typed again.
    void retype();
    // What confirming does: both fields empty keep the stored password,
    // "清除密码" removes it, else the typed one (typed()) replaces it.
    enum class Change
    {
        Keep,
        Clear,
        Set
    };
    Change change() const;
    QString typed() const;

private:
    void updateState();

    Fields m_fields;
    QString m_stored;
};

} // namespace brenvik
