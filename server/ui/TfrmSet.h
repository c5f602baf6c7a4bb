// The settings dialog "可选项设置": general options, the six passwords and the
// owner's remote log-in, the rate table and billing options, the computers
// charged at a percentage of the price, and the operators. It works on
// copies; "确认" checks everything first and only then writes the registry
// (both settings tables and the operators at once), PayOffCom.lst, the
// start-up entry and the session program, and updates the settings in
// memory. "放弃" changes nothing.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QLineEdit;
class QWidget;

namespace Ui {
class TfrmSet;
}

namespace brenvik {

class Autostart;
class Clock;
class Dialogs;
class OperatorList;
class OperatorsPage;
class PasswordPair;
class RateRowsEditor;
class Registry;
class SessionProgram;
struct ServerSettings;

struct SetContext
{
    ServerSettings& settings;     // settings in memory; updated on confirmation
    OperatorList& operators;      // operator list in memory
    QStringList& payOffComputers; // PayOffCom.lst in memory
    Registry& registry;
    const Clock& clock;
    Dialogs& dialogs;
    Autostart& autostart; // the "start with the system" entry
    SessionProgram& sessionProgram;
    QString dataFolder;                         // PayOffCom.lst lives here
    QString programPath;                        // the running program (for autostart and the session program)
    bool unlockMenuVisible = true;              // rbM1 starts with this ("解除锁定(&U)" visible now)
    bool runMenuVisible = true;                 // rbM2 starts with this
    std::function<bool()> anyComputerInSession; // for the notice about running sessions
};

class TfrmSet : public QDialog
{
    Q_OBJECT

public:
    // The id of Server's entry among the programs started at log-in.
    static QString autostartId();

    explicit TfrmSet(SetContext context, QWidget* parent = nullptr);
    ~TfrmSet() override;

    // After exec() == Accepted: what rbM1 / rbM2 said.
    bool unlockMenuVisible() const;
    bool runMenuVisible() const;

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

    SetContext m_ctx;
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
