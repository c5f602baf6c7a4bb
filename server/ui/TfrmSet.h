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

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;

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

    QWidget* createGeneralPage();
    QWidget* createRatesPage();
    QWidget* createBillingPage();
    QWidget* createPasswordsPage();
    QLineEdit* numberEdit(const QString& name, int maxLength);
    QLineEdit* moneyEdit(const QString& name);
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
    qint32 m_handleColor = 0;
    QList<NumberField> m_numbers;
    QList<PasswordGroup> m_passwords; // in the order they are compared

    QTabWidget* m_tabs = nullptr;
    // 常规
    QLabel* m_lblHandleColor = nullptr;
    QSpinBox* m_seDelay = nullptr;
    QLineEdit* m_edtCafeName = nullptr;
    QCheckBox* m_rbM1 = nullptr;
    QCheckBox* m_rbM2 = nullptr;
    QCheckBox* m_rbM3 = nullptr;
    QCheckBox* m_cbGetAllMsg = nullptr;
    QCheckBox* m_cbAuto = nullptr;
    QCheckBox* m_cbAutoRun = nullptr;
    QCheckBox* m_cbLargeIcon = nullptr;
    QCheckBox* m_FlatCheckBox1 = nullptr;
    QComboBox* m_cbWarr = nullptr;
    QCheckBox* m_cbDirIP = nullptr;
    QLineEdit* m_edtIP = nullptr;
    QCheckBox* m_cbClientDlg = nullptr;
    QComboBox* m_cbsModes = nullptr;
    QCheckBox* m_cbIfFree = nullptr;
    QTimeEdit* m_dtpTime1 = nullptr;
    QTimeEdit* m_dtpTime2 = nullptr;
    // 上机费用
    RateRowsEditor* m_rates = nullptr;
    QLineEdit* m_edtUnit = nullptr;
    QLineEdit* m_edtYuan = nullptr;
    QLineEdit* m_edtXishu = nullptr;
    QLineEdit* m_edtTongxiao = nullptr;
    QLineEdit* m_FlatEdit1 = nullptr;
    QCheckBox* m_cbZhekou = nullptr;
    QLineEdit* m_edtfenzh = nullptr;
    QLineEdit* m_edtLv = nullptr;
    QLineEdit* m_edtPayOff = nullptr;
    QListWidget* m_lbPayOff = nullptr;
    // 计费方式
    QRadioButton* m_rbBill = nullptr;
    QRadioButton* m_rbFresh = nullptr;
    QCheckBox* m_cbNeedPass = nullptr;
    QCheckBox* m_cbMustPay = nullptr;
    QRadioButton* m_rbIsT1 = nullptr;
    QRadioButton* m_rbIst2 = nullptr;
    QCheckBox* m_cbEveryReply = nullptr;
    QRadioButton* m_rComod1 = nullptr;
    QRadioButton* m_rComod2 = nullptr;
    QLineEdit* m_edtNum = nullptr;
    // 密码
    std::array<PasswordPair*, 6> m_pairs{}; // in the order of the registry table
    QCheckBox* m_cbRCheck = nullptr;
    QWidget* m_ownerFields = nullptr; // edtUs and the owner's password, enabled by cbRCheck
    QLineEdit* m_edtUs = nullptr;
    PasswordPair* m_ownerPair = nullptr;
    // 用户设置
    OperatorsPage* m_operatorsPage = nullptr;
};

} // namespace brenvik
