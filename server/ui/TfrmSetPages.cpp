// The tabs of the settings dialog: what their form cannot say (validators,
// ranges, which fields are checked on confirmation and under which names)
// and the handlers of their buttons. See TfrmSet.cpp for filling and
// confirming.
#include "common/dialogs/ColorRef.h"
#include "common/dialogs/Dialogs.h"
#include "server/core/ServerCore.h"
#include "server/settings/ServerSettings.h"
#include "server/ui/PasswordPair.h"
#include "server/ui/RateRowsEditor.h"
#include "server/ui/TfrmSet.h"
#include "ui_TfrmSet.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>

#include <optional>

namespace brenvik {

namespace {

// Used as the slide step's maximum. It falls back to 1920 when there is no primary screen.
int screenWidth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().width() : 1920;
}

// Only digits are accepted, and empty text matches. No sign can be typed, but there is no upper
// bound, so a number that overflows int is caught by numbersValid.
void acceptDigits(QLineEdit* edit)
{
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

// Digits and one decimal point.
void acceptAmount(QLineEdit* edit)
{
    // Empty text and a lone "." also match the pattern, so whether the text is a real amount is
    // decided by Money::parse in numbersValid.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), edit));
}

} // namespace

void TfrmSet::setUpGeneralPage()
{
    // The slide step can be set up to the primary screen's width.
    ui->seDelay->setMaximum(screenWidth());
    connect(ui->btnHandleColor, &QPushButton::clicked, this, &TfrmSet::btnHandleColorClick);
    // Toggling these boxes re-runs updateEnabling so their dependent fields follow.
    connect(ui->cbDirIP, &QCheckBox::toggled, this, &TfrmSet::updateEnabling);
    connect(ui->cbIfFree, &QCheckBox::toggled, this, &TfrmSet::updateEnabling);
}

void TfrmSet::setUpRatesPage()
{
    // The rate editor supplies the price fields that numbersValid checks ahead of m_numbers.
    m_rates = new RateRowsEditor(*ui, this);
    // This assignment replaces m_numbers, so it must run before setUpBillingPage appends to it.
    // The names here are the ones quoted in numbersValid's messages.
    m_numbers = {
        {ui->edtUnit, QStringLiteral("最小计费单位"), false},
        {ui->edtYuan, QStringLiteral("最小收费单位"), true},
        {ui->edtXishu, QStringLiteral("整点超过的分钟数"), false},
        {ui->edtTongxiao, QStringLiteral("定额收费"), true},
        {ui->FlatEdit1, QStringLiteral("不允许定额收费冲掉的上机时间"), false},
        {ui->edtfenzh, QStringLiteral("打折的上机时间"), false},
        {ui->edtLv, QStringLiteral("折扣"), false},
        {ui->edtPayOff, QStringLiteral("计算机打折"), false},
    };
    for (const NumberField& field : m_numbers) {
        // Each field gets a validator chosen by its money flag: amount fields accept a point,
        // integer fields accept digits only.
        field.money ? acceptAmount(field.edit) : acceptDigits(field.edit);
    }
    connect(ui->cbZhekou, &QCheckBox::toggled, this, &TfrmSet::updateEnabling);
    connect(ui->btnAddComputer, &QPushButton::clicked, this, &TfrmSet::btnAddComputerClick);
    connect(ui->btnDelComputer, &QPushButton::clicked, this, &TfrmSet::btnDelComputerClick);
}

void TfrmSet::setUpBillingPage()
{
    acceptDigits(ui->edtNum);
    // Appended after the rate fields, so the token count is the last number checked.
    m_numbers.append({ui->edtNum, QStringLiteral("上机牌数"), false});
}

void TfrmSet::setUpPasswordsPage()
{
    const ServerSettings& s = m_core.settings();
    // Each pair owns its entry field, confirmation field, state label and clear box, and starts
    // from the stored password.
    const auto pair = [this](QLineEdit* first, QLineEdit* second, QLabel* state, QCheckBox* clear,
                             const QString& stored) {
        return new PasswordPair({first, second, state, clear}, stored, this);
    };
    // In the order of the registry table.
    m_pairs = {
        pair(ui->edtProgPass, ui->edtProgPassCheck, ui->edtProgPassState, ui->cbClearProgPass, s.programUnlockPassword),
        pair(ui->edtCompPass, ui->edtCompPassCheck, ui->edtCompPassState, ui->cbClearCompPass,
             s.computerUnlockPassword),
        pair(ui->edtExitP, ui->edtExitM, ui->edtExitPState, ui->cbClearExitP, s.exitPassword),
        pair(ui->edtTotP, ui->edtTotM, ui->edtTotPState, ui->cbClearTotP, s.dataDeletionPassword),
        pair(ui->edtSetPas, ui->edtSetCheck, ui->edtSetPasState, ui->cbClearSetPas, s.settingsPassword),
        pair(ui->edtQian, ui->edtQianChk, ui->edtQianState, ui->cbClearQian, s.addMoneyPassword),
    };
    // The owner's pair is kept apart from m_pairs. btnOKClick adds it last to its table of member
    // pointers.
    m_ownerPair = pair(ui->edtUsp, ui->edtUspCheck, ui->edtUspState, ui->cbClearUsp, s.ownerLoginPassword);

    // The order in which confirming compares them.
    m_passwords = {
        {m_pairs[1], QStringLiteral("你输入的计算机解锁密码与确认密码不同,请再输入一次.")},
        {m_pairs[0], QStringLiteral("你输入的程序解锁密码与确认密码不同,请再输入一次.")},
        {m_pairs[2], QStringLiteral("你输入的退出密码与确认密码不同,请再输入一次.")},
        {m_pairs[3], QStringLiteral("你输入的清空统计数据密码与确认密码不同,请再输入一次.")},
        {m_pairs[5], QStringLiteral("你输入的加钱、加机时密码与确认密码不同,请再输入一次.")},
        {m_pairs[4], QStringLiteral("你输入的进入设置程序密码与确认密码不同,请再输入一次.")},
        {m_ownerPair, QStringLiteral("你输入的老板远程查账登录密码与确认密码不同,请再输入一次.")},
    };
    // The owner's fields are enabled only while remote log-in is allowed.
    connect(ui->cbRCheck, &QCheckBox::toggled, this, &TfrmSet::updateEnabling);
}

// Keeps the value for btnOKClick, which stores it as handleColor, and shows it in the label.
void TfrmSet::setHandleColor(qint32 colorRef)
{
    m_handleColor = colorRef;
    showColorRef(ui->lblHandleColor, colorRef);
}

void TfrmSet::btnHandleColorClick()
{
    // pickColorRef yields no value when the picker is cancelled, which leaves the colour
    // unchanged.
    if (const std::optional<qint32> picked = pickColorRef(this, QStringLiteral("手柄颜色"), m_handleColor)) {
        setHandleColor(*picked);
    }
}

void TfrmSet::btnAddComputerClick()
{
    const QString answer = m_dialogs.askText(QStringLiteral("输入计算机名称"), Dialogs::InputMode::Text);
    // Names are trimmed and upper-cased, so " pc01 " is added as "PC01". The cancel check compares
    // the raw answer.
    const QString name = answer.trimmed().toUpper();
    if (answer == Dialogs::cancelledText() || name.isEmpty()) {
        return;
    }
    // Since every stored name is upper-cased, an exact case-sensitive match is enough to skip a
    // duplicate.
    if (ui->lbPayOff->findItems(name, Qt::MatchFixedString | Qt::MatchCaseSensitive).isEmpty()) {
        ui->lbPayOff->addItem(name);
    }
}

void TfrmSet::btnDelComputerClick()
{
    // Deleting a QListWidgetItem removes it from its list. With nothing selected, nothing happens.
    qDeleteAll(ui->lbPayOff->selectedItems());
}

} // namespace brenvik
