// A password typed twice in the settings dialog. Stored passwords are hashes
// and are never shown: both fields start empty, which means "keep the stored
// one"; a note says whether one is stored, and "清除密码" removes it.
#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace brenvik {

class PasswordPair : public QWidget
{
    Q_OBJECT

public:
    struct Names
    {
        QString first;  // objectName of the password field
        QString second; // objectName of the confirmation field
        QString clear;  // objectName of the "清除密码" box
    };

    // `stored`: the password kept now (a hash, or empty for none).
    PasswordPair(const Names& names, const QString& firstLabel, QString stored, QWidget* parent = nullptr);

    QLineEdit* first() const { return m_first; }
    QLineEdit* second() const { return m_second; }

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

    QString m_stored;
    QLineEdit* m_first = nullptr;
    QLineEdit* m_second = nullptr;
    QLabel* m_note = nullptr;
    QCheckBox* m_clear = nullptr;
};

} // namespace brenvik
