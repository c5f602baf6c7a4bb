/*
 * Edits member cards in one dialog that runs in two ways. addMembers runs it modally and adds
 * cards one after another, while editMember fills it from a row and copies the edited fields back.
 * m_editing, set by whichever entry point ran, chooses okClick's path. okClick runs checkFields,
 * gathers the values with fields(), and passes them to MemberAccounts add or update inside
 * guardDataSource. A refused write shows the returned error and leaves the dialog open.
 */
#include "server/ui/TfrmAddMember.h"

#include "common/Clock.h"
#include "common/db/DataSourceErrorReporter.h"
#include "common/dialogs/DialogButton.h"
#include "common/dialogs/Dialogs.h"
#include "ui_TfrmAddMember.h"

#include <QPushButton>
#include <QRegularExpressionValidator>

#include <cmath>

namespace brenvik {

namespace {

const QString NoticeTitle = QStringLiteral("提示");

} // namespace

TfrmAddMember::TfrmAddMember(MemberAccounts& accounts, Dialogs& dialogs, DataSourceErrorReporter& dataSourceErrors,
                             const Clock& clock, QWidget* parent)
    : QDialog(parent)
    , m_accounts(accounts)
    , m_dialogs(dialogs)
    , m_dataSourceErrors(dataSourceErrors)
    , m_clock(clock)
    , ui(std::make_unique<Ui::TfrmAddMember>())
{
    ui->setupUi(this);
    ui->cbState->addItems(MemberAccounts::states());
    m_ok = dialogButton(*ui->buttonBox, QDialogButtonBox::Ok, QStringLiteral("btnOK"), QStringLiteral("添加(&A)"));
    m_cancel =
        dialogButton(*ui->buttonBox, QDialogButtonBox::Cancel, QStringLiteral("btnCancel"), QStringLiteral("关闭(&C)"));
    // OK goes to okClick rather than accept, so the dialog stays open until a write succeeds or
    // the operator cancels.
    connect(m_ok, &QPushButton::clicked, this, &TfrmAddMember::okClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Digits, and a decimal point where money and percentages take one.
    const QRegularExpression decimal(QStringLiteral("\\d*(\\.\\d{0,4})?"));
    // The pattern accepts text such as "12.5", ".25" or "", with up to four decimals. The minutes
    // field takes digits only, so no field accepts a sign.
    ui->edtRemain->setValidator(new QRegularExpressionValidator(decimal, this));
    ui->edtZhekou->setValidator(new QRegularExpressionValidator(decimal, this));
    ui->edtJishi->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this));
    // A money or minutes field left empty holds 0.
    for (QLineEdit* number : {ui->edtRemain, ui->edtJishi}) {
        // An emptied money or minutes field is refilled with "0" when editing ends; the discount
        // field is not, so an empty discount goes to discountFrom as it is.
        connect(number, &QLineEdit::editingFinished, this, [number] {
            if (number->text().isEmpty()) {
                number->setText(QStringLiteral("0"));
            }
        });
    }
}

TfrmAddMember::~TfrmAddMember() = default;

int TfrmAddMember::addMembers()
{
    // Resets the state that a previous editMember call left behind, including the locked fields
    // and the password placeholder.
    m_editing = false;
    m_added = 0;
    setWindowTitle(QStringLiteral("添加用户"));
    m_ok->setText(QStringLiteral("添加(&A)"));
    m_cancel->setText(QStringLiteral("关闭(&C)"));
    for (QWidget* field : std::initializer_list<QWidget*>{ui->edtCardId, ui->edtRemain, ui->edtJishi}) {
        field->setEnabled(true);
    }
    ui->edtPassword->setPlaceholderText(QString());
    ui->edtCardId->setFocus();
    // exec returns only once the dialog is closed; every successful OK press before that has added
    // to m_added.
    exec();
    return m_added;
}

bool TfrmAddMember::editMember(MemberRow& member)
{
    m_editing = true;
    setWindowTitle(QStringLiteral("修改用户资料"));
    m_ok->setText(QStringLiteral("确认"));
    m_cancel->setText(QStringLiteral("放弃"));
    ui->edtCardId->setText(member.cardId);
    ui->edtName->setText(member.userName);
    ui->edtPassword->clear();
    ui->edtPassword->setPlaceholderText(QStringLiteral("不修改密码请留空"));
    ui->edtRemain->setText(member.remain.toString());
    ui->edtJishi->setText(QString::number(member.jishi));
    ui->cbState->setCurrentText(member.status);
    ui->edtZhekou->setText(QString::number(member.zhekou));
    ui->mMemo->setPlainText(member.memo.trimmed());
    // A member without a valid expiry date is offered one year from today.
    ui->dtp->setDate(member.vail.isValid() ? member.vail.date() : m_clock.now().date().addYears(1));
    // The locked fields still feed fields(), so update receives their shown values.
    for (QWidget* field : std::initializer_list<QWidget*>{ui->edtCardId, ui->edtRemain, ui->edtJishi}) {
        field->setEnabled(false);
    }
    ui->edtName->setFocus();
    if (exec() != QDialog::Accepted) {
        return false;
    }
    // okClick has already written through update; this only copies the accepted values into the
    // caller's row.
    const MemberFields typed = fields();
    member.userName = typed.userName;
    member.status = typed.status;
    // An empty memo is stored as a single space.
    member.memo = typed.memo.isEmpty() ? QStringLiteral(" ") : typed.memo;
    member.zhekou = typed.zhekou;
    member.vail = typed.vail;
    return true;
}

MemberFields TfrmAddMember::fields() const
{
    MemberFields member;
    member.cardId = ui->edtCardId->text().trimmed();
    member.userName = ui->edtName->text();
    member.password = ui->edtPassword->text();
    member.remain = Money::parse(ui->edtRemain->text().isEmpty() ? QStringLiteral("0") : ui->edtRemain->text())
                        .value_or(Money::fromYuan(MemberAccounts::MaxYuan + 1));
    member.jishi = ui->edtJishi->text().toLongLong();
    member.status = ui->cbState->currentText();
    member.memo = ui->mMemo->toPlainText();
    // A discount that is no percentage from 0 to 100 stays NaN: refused.
    member.zhekou = MemberAccounts::discountFrom(ui->edtZhekou->text()).value_or(std::nan(""));
    // The date is taken at midnight.
    member.vail = QDateTime(ui->dtp->date(), QTime(0, 0));
    return member;
}

void TfrmAddMember::warn(const QString& text, QLineEdit* focus)
{
    m_dialogs.message(text, NoticeTitle, Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
    if (focus != nullptr) {
        focus->setFocus();
    }
}

bool TfrmAddMember::checkFields()
{
    // The checks run in order, and the first failure warns and stops.
    if (ui->edtCardId->text().trimmed().isEmpty()) {
        warn(QStringLiteral("请输入卡号"), ui->edtCardId);
        return false;
    }
    // The expiry must be after today: today's date is refused, and tomorrow's passes.
    if (ui->dtp->date() <= m_clock.now().date()) {
        warn(QStringLiteral("请输入正确的有效期.有效期必须比今天大."), nullptr);
        return false;
    }
    if (ui->edtJishi->text().isEmpty()) {
        warn(QStringLiteral(
                 "请输入机时。如果您的会员卡是以机时来出售的，请尽量把金额写得很大，如果您的会员卡是以金额出售"
                 "的，请把机时写得无限大，系统默认只要金额和机时有任意一个小于底线就不能使用。"),
             ui->edtJishi);
        return false;
    }
    if (ui->edtName->text().isEmpty()) {
        warn(QStringLiteral("请输入姓名"), ui->edtCardId);
        return false;
    }
    const MemberFields member = fields();
    if (!MemberAccounts::validDiscount(member.zhekou)) {
        // A card outside 0 to 100 % could never be checked out.
        warn(MemberAccounts::discountText(), ui->edtZhekou);
        return false;
    }
    // The money is compared with MaxYuan and the minutes with MaxMinutes, in their parsed form
    // from fields().
    if (member.remain > Money::fromYuan(MemberAccounts::MaxYuan) || member.jishi > MemberAccounts::MaxMinutes) {
        warn(MemberAccounts::tooLargeText(), ui->edtRemain);
        return false;
    }
    return true;
}

void TfrmAddMember::okClick()
{
    if (!checkFields()) {
        return;
    }
    const MemberFields member = fields();
    if (m_editing) {
        std::optional<Result<>> updated;
        // The result is filled only inside the lambda; when guardDataSource returns false, the
        // dialog stays as it is and the result is never read.
        if (!guardDataSource(m_dataSourceErrors, [&] { updated = m_accounts.update(member); })) {
            return;
        }
        if (!*updated) {
            warn(updated->error(), nullptr);
            return;
        }
        accept();
        return;
    }
    std::optional<Result<>> added;
    // add also receives the raw money and minutes text, with an empty money field passed as "0".
    const QString remainText = ui->edtRemain->text().isEmpty() ? QStringLiteral("0") : ui->edtRemain->text();
    if (!guardDataSource(m_dataSourceErrors,
                         [&] { added = m_accounts.add(member, remainText, ui->edtJishi->text()); })) {
        return;
    }
    if (!*added) {
        warn(added->error(), nullptr);
        return;
    }
    // The dialog stays open for the next card.
    ++m_added;
    // Ready for the next card: everything else stays as typed.
    ui->edtName->clear();
    ui->edtPassword->clear();
    ui->edtCardId->setFocus();
    ui->edtCardId->selectAll();
}

} // namespace brenvik
