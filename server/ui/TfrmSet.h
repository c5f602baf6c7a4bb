// The settings dialog "可选项设置": general options, the six passwords and the
// owner's remote log-in, the rate table and billing options, the computers
// charged at a percentage of the price, and the operators. It shows the
// core's values and works on copies; "确认" checks every field first and
// only then hands the whole change to the core (ServerCore::applySettings),
// which keeps it. "放弃" changes nothing.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <array>
#include <memory>

class QLineEdit;
class QWidget;

namespace Ui {
class TfrmSet;
}

namespace brenvik {

class Dialogs;
class OperatorsPage;
class PasswordPair;
class RateRowsEditor;
class ServerCore;

class TfrmSet : public QDialog
{
    Q_OBJECT

public:
    TfrmSet(ServerCore& core, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmSet() override;

private:
    // A field that must hold a whole number or an amount on confirmation.
    struct NumberField
    {
        QLineEdit* edit = nullptr;
        QString name;
        bool money = false;
    };
    struct PasswordGroup
    {
        PasswordPair* pair = nullptr;
        QString mismatch; // the message when its two fields differ
    };

    // Per tab: what the form cannot say (validators, ranges, the fields
    // checked on confirmation) and the handlers (TfrmSetPages.cpp).
    void setUpGeneralPage();
    void setUpRatesPage();
    void setUpBillingPage();
    void setUpPasswordsPage();
    void fill();
    void updateEnabling();
    void setHandleColor(qint32 colorRef);
    void btnHandleColorClick();
    void btnAddComputerClick();
    void btnDelComputerClick();

    // "确认": checks, then writes; the dialog stays open on any problem.
    void btnOKClick();
    bool passwordsMatch();
    bool numbersValid();
    void focusField(QWidget* field);

    ServerCore& m_core;
    Dialogs& m_dialogs;
    std::unique_ptr<Ui::TfrmSet> ui;
    qint32 m_handleColor = 0;
    QList<NumberField> m_numbers;
    QList<PasswordGroup> m_passwords;       // in the order they are compared
    std::array<PasswordPair*, 6> m_pairs{}; // in the order of the registry table
    PasswordPair* m_ownerPair = nullptr;
    RateRowsEditor* m_rates = nullptr;
    OperatorsPage* m_operatorsPage = nullptr;
};

} // namespace brenvik
