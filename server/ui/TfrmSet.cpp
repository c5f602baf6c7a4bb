#include "server/ui/TfrmSet.h"

#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/dialogs/ColorRef.h"
#include "common/dialogs/Dialogs.h"
#include "common/platform/Autostart.h"
#include "common/platform/SessionProgram.h"
#include "server/settings/PayOffList.h"
#include "server/settings/ServerSettings.h"
#include "server/shell/OperatorList.h"
#include "server/ui/OperatorsPage.h"
#include "server/ui/PasswordPair.h"
#include "server/ui/RateRowsEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <optional>

namespace brenvik {

namespace {

// What a password becomes in the settings: a typed one its hash, a kept one
// as stored (one stored by an older version in the clear gets hashed now, so
// that memory and registry agree). Nothing when hashing failed.
std::optional<QString> confirmedPassword(const PasswordPair& pair, const QString& stored)
{
    QString value;
    switch (pair.change()) {
    case PasswordPair::Change::Clear:
        return QString();
    case PasswordPair::Change::Set:
        value = PasswordHash::hash(pair.typed());
        break;
    case PasswordPair::Change::Keep:
        if (stored.isEmpty() || PasswordHash::isHash(stored)) {
            return stored;
        }
        value = PasswordHash::hash(stored);
        break;
    }
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

const QString ErrorTitle = QStringLiteral("错误");

} // namespace

QString TfrmSet::autostartId()
{
    return QStringLiteral("brenvik-server");
}

TfrmSet::TfrmSet(SetContext context, QWidget* parent)
    : QDialog(parent)
    , m_ctx(std::move(context))
{
    setObjectName(QStringLiteral("TfrmSet"));
    setWindowTitle(QStringLiteral("可选项设置"));
    setModal(true);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pcSettings"));
    m_tabs->addTab(createGeneralPage(), QStringLiteral("常规"));
    m_tabs->addTab(createRatesPage(), QStringLiteral("上机费用"));
    m_tabs->addTab(createBillingPage(), QStringLiteral("计费方式"));
    m_tabs->addTab(createPasswordsPage(), QStringLiteral("密码"));
    m_operatorsPage = new OperatorsPage(m_ctx.operators.operators(), m_ctx.dialogs, this);
    m_tabs->addTab(m_operatorsPage, QStringLiteral("用户设置"));

    auto* ok = new QPushButton(QStringLiteral("确认"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("放弃"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TfrmSet::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cbDirIP, &QCheckBox::toggled, this, &TfrmSet::updateEnabling);
    connect(m_cbIfFree, &QCheckBox::toggled, this, &TfrmSet::updateEnabling);

    fill();
}

TfrmSet::~TfrmSet() = default;

bool TfrmSet::unlockMenuVisible() const
{
    return m_rbM1->isChecked();
}

bool TfrmSet::runMenuVisible() const
{
    return m_rbM2->isChecked();
}

void TfrmSet::fill()
{
    const ServerSettings& s = m_ctx.settings;
    setHandleColor(s.handleColor);
    m_seDelay->setValue(s.slideStep);
    m_edtCafeName->setText(s.cafeName);
    m_rbM1->setChecked(m_ctx.unlockMenuVisible);
    m_rbM2->setChecked(m_ctx.runMenuVisible);
    m_rbM3->setChecked(s.taskMenu);
    m_cbGetAllMsg->setChecked(s.warnBeforeEnd);
    m_cbAuto->setChecked(s.checkForUpdates);
    m_cbAutoRun->setChecked(m_ctx.autostart.startsWithSession(autostartId()));
    m_cbLargeIcon->setChecked(m_ctx.sessionProgram.isSessionProgram(m_ctx.programPath));
    m_FlatCheckBox1->setChecked(s.clockChangeLocked);
    m_cbWarr->setCurrentIndex(qBound(0, s.backupReminder, m_cbWarr->count() - 1));
    m_cbDirIP->setChecked(s.logOnToDirectory);
    m_edtIP->setText(s.directoryAddress);
    m_cbClientDlg->setChecked(s.checkoutDialog);
    m_cbsModes->setCurrentIndex(qBound(0, s.afterClientCheckout, m_cbsModes->count() - 1));
    m_cbIfFree->setChecked(s.forFree);
    m_dtpTime1->setTime(s.freeTime1);
    m_dtpTime2->setTime(s.freeTime2);

    m_rates->setRows(s.rates.toRows());
    m_edtUnit->setText(QString::number(s.minimumMinutes));
    m_edtYuan->setText(s.roundingUnit.toString());
    m_edtXishu->setText(QString::number(s.graceMinutes));
    m_edtTongxiao->setText(s.overnightFee.toString());
    m_FlatEdit1->setText(QString::number(s.fixedFeeMinutes));
    m_cbZhekou->setChecked(s.longSessionDiscount);
    m_edtfenzh->setText(QString::number(s.longSessionMinutes));
    m_edtLv->setText(QString::number(s.longSessionPercent));
    m_edtPayOff->setText(QString::number(s.listedComputersPercent));
    m_lbPayOff->addItems(m_ctx.payOffComputers);

    (s.settleFromCard ? m_rbBill : m_rbFresh)->setChecked(true);
    m_cbNeedPass->setChecked(s.cardNeedsPassword);
    m_cbMustPay->setChecked(s.mustPay);
    (s.showMinutes ? m_rbIsT1 : m_rbIst2)->setChecked(true);
    m_cbEveryReply->setChecked(s.oneCardOnce);
    (s.tokenPerComputer ? m_rComod1 : m_rComod2)->setChecked(true);
    m_edtNum->setText(QString::number(s.tokenCount));

    m_cbRCheck->setChecked(s.allowOwnerLogin);
    m_edtUs->setText(s.ownerLoginName);
    updateEnabling();
}

void TfrmSet::updateEnabling()
{
    m_ownerFields->setEnabled(m_cbRCheck->isChecked());
    m_edtIP->setEnabled(m_cbDirIP->isChecked());
    m_dtpTime1->setEnabled(m_cbIfFree->isChecked());
    m_dtpTime2->setEnabled(m_cbIfFree->isChecked());
    m_edtfenzh->setEnabled(m_cbZhekou->isChecked());
    m_edtLv->setEnabled(m_cbZhekou->isChecked());
}

void TfrmSet::setHandleColor(qint32 colorRef)
{
    m_handleColor = colorRef;
    showColorRef(m_lblHandleColor, colorRef);
}

void TfrmSet::btnHandleColorClick()
{
    if (const std::optional<qint32> picked = pickColorRef(this, QStringLiteral("手柄颜色"), m_handleColor)) {
        setHandleColor(*picked);
    }
}

void TfrmSet::btnAddComputerClick()
{
    const QString answer = m_ctx.dialogs.askText(QStringLiteral("输入计算机名称"), Dialogs::InputMode::Text);
    const QString name = answer.trimmed().toUpper();
    if (answer == Dialogs::cancelledText() || name.isEmpty()) {
        return;
    }
    if (m_lbPayOff->findItems(name, Qt::MatchFixedString | Qt::MatchCaseSensitive).isEmpty()) {
        m_lbPayOff->addItem(name);
    }
}

void TfrmSet::btnDelComputerClick()
{
    qDeleteAll(m_lbPayOff->selectedItems());
}

void TfrmSet::focusField(QWidget* field)
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->widget(i)->isAncestorOf(field)) {
            m_tabs->setCurrentIndex(i);
            break;
        }
    }
    field->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        edit->selectAll();
    }
}

bool TfrmSet::passwordsMatch()
{
    for (const PasswordGroup& group : m_passwords) {
        if (!group.pair->matches()) {
            m_ctx.dialogs.message(group.mismatch, ErrorTitle, Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
            focusField(group.pair->first());
            group.pair->retype();
            return false;
        }
    }
    return true;
}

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
            text.trimmed().toInt(&valid);
        }
        if (!valid) {
            const QString message = field.money ? QStringLiteral("“%1”必须是金额，现在是“%2”。")
                                                : QStringLiteral("“%1”必须是整数，现在是“%2”。");
            m_ctx.dialogs.message(message.arg(field.name, text), ErrorTitle, Dialogs::Icon::Warning,
                                  Dialogs::Buttons::Ok);
            focusField(field.edit);
            return false;
        }
    }
    return true;
}

void TfrmSet::btnOKClick()
{
    const QString unit = m_edtUnit->text().trimmed();
    bool unitIsNumber = false;
    if (unit.isEmpty() || (unit.toInt(&unitIsNumber) == 0 && unitIsNumber)) {
        m_edtUnit->setText(QStringLiteral("1"));
    }
    if (!passwordsMatch() || !numbersValid()) {
        return;
    }

    // Everything checked: build the new settings on a copy.
    ServerSettings next = m_ctx.settings;
    const auto integer = [](const QLineEdit* edit, qint32 current) {
        bool ok = false;
        const int value = edit->text().trimmed().toInt(&ok);
        return ok ? value : current;
    };
    const auto money = [](const QLineEdit* edit, Money current) {
        return Money::parse(edit->text()).value_or(current);
    };
    next.handleColor = m_handleColor;
    next.slideStep = m_seDelay->value();
    next.cafeName = m_edtCafeName->text().trimmed();
    next.unlockMenu = m_rbM1->isChecked();
    next.runMenu = m_rbM2->isChecked();
    next.taskMenu = m_rbM3->isChecked();
    next.warnBeforeEnd = m_cbGetAllMsg->isChecked();
    next.checkForUpdates = m_cbAuto->isChecked();
    next.lockOperatorDesktop = m_cbLargeIcon->isChecked();
    next.clockChangeLocked = m_FlatCheckBox1->isChecked();
    next.backupReminder = m_cbWarr->currentIndex();
    next.logOnToDirectory = m_cbDirIP->isChecked();
    next.directoryAddress = m_edtIP->text().trimmed();
    next.checkoutDialog = m_cbClientDlg->isChecked();
    next.afterClientCheckout = m_cbsModes->currentIndex();
    next.forFree = m_cbIfFree->isChecked();
    next.freeTime1 = m_dtpTime1->time();
    next.freeTime2 = m_dtpTime2->time();

    next.rates = RateTable::fromRows(m_rates->rows());
    next.minimumMinutes = integer(m_edtUnit, next.minimumMinutes);
    next.roundingUnit = money(m_edtYuan, next.roundingUnit);
    next.graceMinutes = integer(m_edtXishu, next.graceMinutes);
    next.overnightFee = money(m_edtTongxiao, next.overnightFee);
    next.fixedFeeMinutes = integer(m_FlatEdit1, next.fixedFeeMinutes);
    next.longSessionDiscount = m_cbZhekou->isChecked();
    next.longSessionMinutes = integer(m_edtfenzh, next.longSessionMinutes);
    next.longSessionPercent = integer(m_edtLv, next.longSessionPercent);
    next.listedComputersPercent = integer(m_edtPayOff, next.listedComputersPercent);

    next.settleFromCard = m_rbBill->isChecked();
    next.cardNeedsPassword = m_cbNeedPass->isChecked();
    next.mustPay = m_cbMustPay->isChecked();
    next.showMinutes = m_rbIsT1->isChecked();
    next.oneCardOnce = m_cbEveryReply->isChecked();
    next.tokenPerComputer = m_rComod1->isChecked();
    next.tokenCount = integer(m_edtNum, next.tokenCount);

    next.allowOwnerLogin = m_cbRCheck->isChecked();
    next.ownerLoginName = m_edtUs->text().trimmed();

    const std::array<QString*, 7> passwords = {
        &next.programUnlockPassword, &next.computerUnlockPassword, &next.exitPassword,       &next.dataDeletionPassword,
        &next.settingsPassword,      &next.addMoneyPassword,       &next.ownerLoginPassword,
    };
    const std::array<PasswordPair*, 7> pairs = {m_pairs[0], m_pairs[1], m_pairs[2], m_pairs[3],
                                                m_pairs[4], m_pairs[5], m_ownerPair};
    for (size_t i = 0; i < passwords.size(); ++i) {
        const std::optional<QString> value = confirmedPassword(*pairs[i], *passwords[i]);
        if (!value) {
            m_ctx.dialogs.message(QStringLiteral("无法保存密码（系统内存不足），设置没有保存。请再试一次。"),
                                  ErrorTitle, Dialogs::Icon::Error, Dialogs::Buttons::Ok);
            return;
        }
        *passwords[i] = *value;
    }

    OperatorList operators = m_ctx.operators;
    operators.operators() = m_operatorsPage->operators();
    for (Operator& op : operators.operators()) {
        if (!op.password.isEmpty() && !PasswordHash::isHash(op.password)) {
            op.password = PasswordHash::hash(op.password);
        }
    }
    QStringList computers;
    for (int row = 0; row < m_lbPayOff->count(); ++row) {
        computers.append(m_lbPayOff->item(row)->text());
    }

    // Both settings tables and the operators reach the registry file together, or not at all.
    bool saved = false;
    {
        Registry::Batch batch(m_ctx.registry);
        const bool written = next.save(m_ctx.registry, m_ctx.clock) && operators.save(m_ctx.registry, m_ctx.clock);
        saved = batch.commit() && written;
    }
    if (!saved) {
        const QString problem = m_ctx.registry.problem().isEmpty()
                                    ? QStringLiteral("无法保存设置文件 %1。").arg(m_ctx.registry.filePath())
                                    : m_ctx.registry.problem();
        m_ctx.dialogs.message(QStringLiteral("设置没有保存。") + problem, ErrorTitle, Dialogs::Icon::Error,
                              Dialogs::Buttons::Ok);
        return;
    }
    m_ctx.settings = next;
    m_ctx.operators = operators;
    m_ctx.payOffComputers = computers;

    QStringList failures;
    if (!PayOffList::save(m_ctx.dataFolder, computers)) {
        failures.append(QStringLiteral("打折的计算机列表（%1）没有保存。").arg(PayOffList::fileName()));
    }
    const PlatformResult autostart =
        m_ctx.autostart.setStartWithSession(autostartId(), m_cbAutoRun->isChecked(), m_ctx.programPath, {});
    if (!autostart) {
        failures.append(QStringLiteral("开机时自动运行服务端：") + autostart.error());
    }
    const PlatformResult session =
        m_ctx.sessionProgram.setSessionProgram(m_cbLargeIcon->isChecked(), m_ctx.programPath);
    if (!session) {
        failures.append(QStringLiteral("不允许操作员使用其它软件：") + session.error());
    }
    if (!failures.isEmpty()) {
        m_ctx.dialogs.message(QStringLiteral("设置已经保存，但以下几项没有完成：\n") + failures.join(u'\n'), ErrorTitle,
                              Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
    }

    if (m_ctx.anyComputerInSession && m_ctx.anyComputerInSession()) {
        m_ctx.dialogs.message(QStringLiteral("您有计算机正在计费状态，正在计费状态的计算机的费率不能被修改，"
                                             "您从现在开始以后上机的用户的费率才使用新设置的费率。"),
                              QStringLiteral("提示"), Dialogs::Icon::Information, Dialogs::Buttons::Ok);
    }
    accept();
}

} // namespace brenvik
