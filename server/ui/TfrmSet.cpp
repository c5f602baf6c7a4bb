/*
 * Builds the settings dialog and carries out its confirmation. The constructor sets up each tab's
 * rules and handlers (TfrmSetPages.cpp) and creates the operators page. fill then copies the
 * core's current values into the widgets. On "确认", btnOKClick normalises the minimum unit and runs
 * passwordsMatch and then numbersValid, each stopping at the first problem with a message and
 * focus on the field. Only after both pass does it build a SettingsChange on a copy of the current
 * settings and hand it to ServerCore::applySettings; a field whose text does not parse keeps its
 * old value in that copy.
 */
#include "server/ui/TfrmSet.h"

#include "common/dialogs/DialogButton.h"
#include "common/dialogs/Dialogs.h"
#include "server/core/ServerCore.h"
#include "server/settings/ServerSettings.h"
#include "server/shell/OperatorList.h"
#include "server/ui/OperatorsPage.h"
#include "server/ui/PasswordPair.h"
#include "server/ui/RateRowsEditor.h"
#include "ui_TfrmSet.h"

#include <QPushButton>

namespace brenvik {

namespace {

// Title of every error and warning message the dialog shows.
const QString ErrorTitle = QStringLiteral("错误");

} // namespace

TfrmSet::TfrmSet(ServerCore& core, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
    , m_dialogs(dialogs)
    , ui(std::make_unique<Ui::TfrmSet>())
{
    // The order matters. setUpRatesPage creates m_rates and assigns m_numbers, and
    // setUpBillingPage then appends to that list, so rates must come before billing.
    // setUpPasswordsPage reads the stored passwords. fill uses m_rates and the pairs, so it runs
    // last.
    ui->setupUi(this);
    setUpGeneralPage();
    setUpRatesPage();
    setUpBillingPage();
    setUpPasswordsPage();
    // The page gets the core's operator list and the form, and has the dialog as its Qt parent,
    // which deletes it with the dialog.
    m_operatorsPage = new OperatorsPage(m_core.operators().operators(), m_dialogs, *ui, this);

    // As the default button, Ok also confirms on Enter in a line edit, and that goes through
    // btnOKClick too.
    dialogButton(*ui->buttonBox, QDialogButtonBox::Ok, QStringLiteral("btnOK"), QStringLiteral("确认"))
        ->setDefault(true);
    dialogButton(*ui->buttonBox, QDialogButtonBox::Cancel, QStringLiteral("btnCancel"), QStringLiteral("放弃"));
    // accepted() goes to btnOKClick rather than to accept(), so the dialog closes only when
    // btnOKClick itself calls accept().
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &TfrmSet::btnOKClick);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    fill();
}

TfrmSet::~TfrmSet() = default;

// Copies the core's settings and state into the widgets. It runs once, from the constructor, after
// the signals are connected.
void TfrmSet::fill()
{
    const ServerSettings& s = m_core.settings();
    setHandleColor(s.handleColor);
    ui->seDelay->setValue(s.slideStep);
    ui->edtCafeName->setText(s.cafeName);
    // The unlock and run options are read from the core's optionalCommands, while btnOKClick
    // stores them as next.unlockMenu and next.runMenu.
    ui->rbM1->setChecked(m_core.optionalCommands().unlock);
    ui->rbM2->setChecked(m_core.optionalCommands().run);
    ui->rbM3->setChecked(s.taskMenu);
    ui->cbGetAllMsg->setChecked(s.warnBeforeEnd);
    ui->cbAuto->setChecked(s.checkForUpdates);
    // These two boxes show core state rather than ServerSettings fields; on confirmation they
    // become the last two members of the SettingsChange.
    ui->cbAutoRun->setChecked(m_core.startsWithSession());
    ui->cbLargeIcon->setChecked(m_core.isSessionProgram());
    ui->FlatCheckBox1->setChecked(s.clockChangeLocked);
    // qBound clamps a stored index to the combo's range. With 4 items, a stored 9 selects index 3
    // and a stored -1 selects index 0.
    ui->cbWarr->setCurrentIndex(qBound(0, s.backupReminder, ui->cbWarr->count() - 1));
    ui->cbDirIP->setChecked(s.logOnToDirectory);
    ui->edtIP->setText(s.directoryAddress);
    ui->cbClientDlg->setChecked(s.checkoutDialog);
    ui->cbsModes->setCurrentIndex(qBound(0, s.afterClientCheckout, ui->cbsModes->count() - 1));
    ui->cbIfFree->setChecked(s.forFree);
    ui->dtpTime1->setTime(s.freeTime1);
    ui->dtpTime2->setTime(s.freeTime2);

    m_rates->setRows(s.rates.toRows());
    ui->edtUnit->setText(QString::number(s.minimumMinutes));
    ui->edtYuan->setText(s.roundingUnit.toString());
    ui->edtXishu->setText(QString::number(s.graceMinutes));
    ui->edtTongxiao->setText(s.overnightFee.toString());
    ui->FlatEdit1->setText(QString::number(s.fixedFeeMinutes));
    ui->cbZhekou->setChecked(s.longSessionDiscount);
    ui->edtfenzh->setText(QString::number(s.longSessionMinutes));
    ui->edtLv->setText(QString::number(s.longSessionPercent));
    ui->edtPayOff->setText(QString::number(s.listedComputersPercent));
    // addItems appends, and the list starts empty because fill runs only once.
    ui->lbPayOff->addItems(m_core.payOffComputers());

    (s.settleFromCard ? ui->rbBill : ui->rbFresh)->setChecked(true);
    ui->cbNeedPass->setChecked(s.cardNeedsPassword);
    ui->cbMustPay->setChecked(s.mustPay);
    (s.showMinutes ? ui->rbIsT1 : ui->rbIst2)->setChecked(true);
    ui->cbEveryReply->setChecked(s.oneCardOnce);
    (s.tokenPerComputer ? ui->rComod1 : ui->rComod2)->setChecked(true);
    ui->edtNum->setText(QString::number(s.tokenCount));

    ui->cbRCheck->setChecked(s.allowOwnerLogin);
    ui->edtUs->setText(s.ownerLoginName);
    // This is called explicitly because setChecked emits toggled only when the state changes, so a
    // box left unchecked would not disable its fields.
    updateEnabling();
}

// Each dependent field follows its check box. numbersValid skips disabled fields, and btnOKClick
// keeps the old value when such a field does not parse.
void TfrmSet::updateEnabling()
{
    ui->ownerFields->setEnabled(ui->cbRCheck->isChecked());
    ui->edtIP->setEnabled(ui->cbDirIP->isChecked());
    ui->dtpTime1->setEnabled(ui->cbIfFree->isChecked());
    ui->dtpTime2->setEnabled(ui->cbIfFree->isChecked());
    ui->edtfenzh->setEnabled(ui->cbZhekou->isChecked());
    ui->edtLv->setEnabled(ui->cbZhekou->isChecked());
}

// Switches to the tab holding the field before focusing it, so the field is actually visible. A
// line edit also gets its text selected, so typing replaces the bad value.
void TfrmSet::focusField(QWidget* field)
{
    for (int i = 0; i < ui->pcSettings->count(); ++i) {
        if (ui->pcSettings->widget(i)->isAncestorOf(field)) {
            ui->pcSettings->setCurrentIndex(i);
            break;
        }
    }
    field->setFocus();
    // qobject_cast yields null for any other kind of widget, so only line edits are selected.
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        edit->selectAll();
    }
}

// Checks the pairs in m_passwords order and reports only the first mismatch. That pair's first
// field takes focus and retype is called on it before returning false.
bool TfrmSet::passwordsMatch()
{
    for (const PasswordGroup& group : m_passwords) {
        if (!group.pair->matches()) {
            m_dialogs.message(group.mismatch, ErrorTitle, Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
            focusField(group.pair->first());
            group.pair->retype();
            return false;
        }
    }
    return true;
}

// Checks the shown rate price fields first, as amounts, and then m_numbers in its order. It stops
// at the first field that fails.
bool TfrmSet::numbersValid()
{
    QList<NumberField> fields;
    for (const RateRowsEditor::PriceField& price : m_rates->shownPriceFields()) {
        fields.append({price.edit, price.name, true});
    }
    fields += m_numbers;
    for (const NumberField& field : fields) {
        // A field switched off by its check box keeps its value as it is.
        if (!field.edit->isEnabled()) {
            continue;
        }
        const QString text = field.edit->text();
        bool valid = false;
        if (field.money) {
            valid = Money::parse(text).has_value();
        } else {
            // The validators accept empty text, but toInt fails on it, so an empty enabled field
            // is reported here. Digits beyond int's range also fail: "99999999999" is reported as
            // not an integer.
            text.trimmed().toInt(&valid);
        }
        if (!valid) {
            const QString message = field.money ? QStringLiteral("“%1”必须是金额，现在是“%2”。")
                                                : QStringLiteral("“%1”必须是整数，现在是“%2”。");
            m_dialogs.message(message.arg(field.name, text), ErrorTitle, Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
            focusField(field.edit);
            return false;
        }
    }
    return true;
}

void TfrmSet::btnOKClick()
{
    const QString unit = ui->edtUnit->text().trimmed();
    bool unitIsNumber = false;
    // An empty unit, or one that parses to zero such as "0" or "00", becomes "1" before the
    // checks. A non-number is left for numbersValid to report.
    if (unit.isEmpty() || (unit.toInt(&unitIsNumber) == 0 && unitIsNumber)) {
        ui->edtUnit->setText(QStringLiteral("1"));
    }
    // Passwords are checked before numbers, and either failure returns with the dialog still open
    // and nothing applied.
    if (!passwordsMatch() || !numbersValid()) {
        return;
    }

    // Everything checked: build the new settings on a copy.
    SettingsChange change{m_core.settings(),           {}, m_operatorsPage->operators(), {}, ui->cbAutoRun->isChecked(),
                          ui->cbLargeIcon->isChecked()};
    // next starts as a copy of the core's current settings, so any member not assigned below keeps
    // its value.
    ServerSettings& next = change.settings;
    // Text that does not parse keeps the current value. For example, a disabled "折扣" field holding
    // "" leaves longSessionPercent unchanged.
    const auto integer = [](const QLineEdit* edit, qint32 current) {
        bool ok = false;
        const int value = edit->text().trimmed().toInt(&ok);
        return ok ? value : current;
    };
    // Money::parse returns an optional, and an unparsable amount falls back to the current value
    // in the same way.
    const auto money = [](const QLineEdit* edit, Money current) {
        return Money::parse(edit->text()).value_or(current);
    };
    next.handleColor = m_handleColor;
    next.slideStep = ui->seDelay->value();
    next.cafeName = ui->edtCafeName->text().trimmed();
    next.unlockMenu = ui->rbM1->isChecked();
    next.runMenu = ui->rbM2->isChecked();
    next.taskMenu = ui->rbM3->isChecked();
    next.warnBeforeEnd = ui->cbGetAllMsg->isChecked();
    next.checkForUpdates = ui->cbAuto->isChecked();
    // lockOperatorDesktop takes the same check box that feeds the session-program flag of the
    // change.
    next.lockOperatorDesktop = ui->cbLargeIcon->isChecked();
    next.clockChangeLocked = ui->FlatCheckBox1->isChecked();
    next.backupReminder = ui->cbWarr->currentIndex();
    next.logOnToDirectory = ui->cbDirIP->isChecked();
    next.directoryAddress = ui->edtIP->text().trimmed();
    next.checkoutDialog = ui->cbClientDlg->isChecked();
    next.afterClientCheckout = ui->cbsModes->currentIndex();
    next.forFree = ui->cbIfFree->isChecked();
    next.freeTime1 = ui->dtpTime1->time();
    next.freeTime2 = ui->dtpTime2->time();

    next.rates = RateTable::fromRows(m_rates->rows());
    next.minimumMinutes = integer(ui->edtUnit, next.minimumMinutes);
    next.roundingUnit = money(ui->edtYuan, next.roundingUnit);
    next.graceMinutes = integer(ui->edtXishu, next.graceMinutes);
    next.overnightFee = money(ui->edtTongxiao, next.overnightFee);
    next.fixedFeeMinutes = integer(ui->FlatEdit1, next.fixedFeeMinutes);
    next.longSessionDiscount = ui->cbZhekou->isChecked();
    next.longSessionMinutes = integer(ui->edtfenzh, next.longSessionMinutes);
    next.longSessionPercent = integer(ui->edtLv, next.longSessionPercent);
    next.listedComputersPercent = integer(ui->edtPayOff, next.listedComputersPercent);

    next.settleFromCard = ui->rbBill->isChecked();
    next.cardNeedsPassword = ui->cbNeedPass->isChecked();
    next.mustPay = ui->cbMustPay->isChecked();
    next.showMinutes = ui->rbIsT1->isChecked();
    next.oneCardOnce = ui->cbEveryReply->isChecked();
    next.tokenPerComputer = ui->rComod1->isChecked();
    next.tokenCount = integer(ui->edtNum, next.tokenCount);

    next.allowOwnerLogin = ui->cbRCheck->isChecked();
    next.ownerLoginName = ui->edtUs->text().trimmed();

    // This table and pairs must have the same order: index i pairs a setting with its
    // PasswordPair, with the six of m_pairs first and the owner's pair last. Keep leaves the
    // copied value. Clear empties it. Set does not write into next; the typed text goes to
    // typedPasswords for the core to handle.
    const std::array<QString ServerSettings::*, 7> passwords = {
        &ServerSettings::programUnlockPassword, &ServerSettings::computerUnlockPassword,
        &ServerSettings::exitPassword,          &ServerSettings::dataDeletionPassword,
        &ServerSettings::settingsPassword,      &ServerSettings::addMoneyPassword,
        &ServerSettings::ownerLoginPassword,
    };
    const std::array<PasswordPair*, 7> pairs = {m_pairs[0], m_pairs[1], m_pairs[2], m_pairs[3],
                                                m_pairs[4], m_pairs[5], m_ownerPair};
    for (size_t i = 0; i < passwords.size(); ++i) {
        switch (pairs[i]->change()) {
        case PasswordPair::Change::Keep:
            break;
        case PasswordPair::Change::Clear:
            next.*passwords[i] = QString();
            break;
        case PasswordPair::Change::Set:
            change.typedPasswords.emplace_back(passwords[i], pairs[i]->typed());
            break;
        }
    }
    // The pay-off computers are passed in the list's display order.
    for (int row = 0; row < ui->lbPayOff->count(); ++row) {
        change.payOffComputers.append(ui->lbPayOff->item(row)->text());
    }

    const Result<QStringList> applied = m_core.applySettings(change);
    // An error result is shown and the dialog stays open.
    if (!applied) {
        m_dialogs.message(applied.error(), ErrorTitle, Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        return;
    }
    // A non-empty list means the settings were saved but the listed items did not complete. The
    // list is shown as a warning and the dialog still closes.
    if (!applied->isEmpty()) {
        m_dialogs.message(QStringLiteral("设置已经保存，但以下几项没有完成：\n") + applied->join(u'\n'), ErrorTitle,
                          Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
    }

    // Only a notice: the settings are already applied, and the dialog closes either way.
    if (m_core.anyComputerInSession()) {
        m_dialogs.message(QStringLiteral("您有计算机正在计费状态，正在计费状态的计算机的费率不能被修改，"
                                         "您从现在开始以后上机的用户的费率才使用新设置的费率。"),
                          QStringLiteral("提示"), Dialogs::Icon::Information, Dialogs::Buttons::Ok);
    }
    accept();
}

} // namespace brenvik
