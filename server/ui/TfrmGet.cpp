/*
 * Shows one checkout bill and collects the operator's choices, while Checkout opens, confirms and
 * cancels the session. checkout() fetches the bill under the data-source guard, copies it into
 * m_bill and the labels, and runs the dialog modally; confirmClick turns the fields into a
 * CheckoutChoice, and reject cancels. The labels that fill sets are later read back as the due
 * amount for discounts and as the receipt text.
 */
#include "server/ui/TfrmGet.h"

#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/db/DataSourceErrorReporter.h"
#include "common/db/EDataSourceError.h"
#include "common/dialogs/DialogButton.h"
#include "common/dialogs/Dialogs.h"
#include "server/settings/ServerSettings.h"
#include "server/ui/TicketPrinter.h"
#include "ui_TfrmGet.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidgetItem>

namespace brenvik {

namespace {

const QString ErrorTitle = QStringLiteral("错误");
const QString TellTitle = QStringLiteral("Mimbo告诉你");

// cbsMode's items, in this order.
constexpr int CardIndex = 0;
constexpr int CashIndex = 1;

} // namespace

TfrmGet::TfrmGet(GetContext context, QWidget* parent)
    : QDialog(parent)
    , m_context(std::move(context))
    , ui(std::make_unique<Ui::TfrmGet>())
{
    ui->setupUi(this);
    setUpButtons();
    ui->cbNextDo->setCurrentIndex(0);
    connect(ui->Edit3, &QLineEdit::textEdited, this, &TfrmGet::discountEdited);
}

TfrmGet::~TfrmGet() = default;

void TfrmGet::setUpButtons()
{
    m_button1 =
        dialogButton(*ui->buttonBox, QDialogButtonBox::Ok, QStringLiteral("Button1"), QStringLiteral("确认(&O)"));
    m_button1->setDefault(true);
    m_button2 =
        dialogButton(*ui->buttonBox, QDialogButtonBox::Cancel, QStringLiteral("Button2"), QStringLiteral("放弃(&C)"));
    setTabOrder(ui->FlatButton3, m_button1);
    setTabOrder(m_button1, m_button2);
    // "确认" checks before it closes: its click, not the box's accepted().
    connect(m_button1, &QPushButton::clicked, this, &TfrmGet::confirmClick);
    connect(m_button2, &QPushButton::clicked, this, &TfrmGet::reject);
    connect(ui->FlatButton3, &QPushButton::clicked, this, &TfrmGet::printReceipt);
}

bool TfrmGet::checkout(const QString& computer)
{
    // A second checkout while one is waiting is refused rather than replacing the bill in the open
    // dialog.
    if (isOpen()) {
        return false;
    }
    QApplication::beep();
    // bill stays empty if the guarded call did not complete; the guard's false return then exits
    // before *bill is read.
    std::optional<Result<CheckoutBill>> bill;
    if (!guardDataSource(m_context.dataSourceErrors, [&] { bill = m_context.checkout.open(computer); })) {
        return false;
    }
    if (!*bill) {
        m_context.dialogs.message(bill->error(), TellTitle, Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
        return false;
    }
    fill(**bill);
    ui->Edit1->setFocus();
    ui->Edit1->selectAll();
    const bool settled = exec() == QDialog::Accepted;
    // Cleared after the dialog closes, so discountEdited no longer adds this bill's card number.
    m_bill.reset();
    return settled;
}

void TfrmGet::fill(const CheckoutBill& bill)
{
    m_bill = bill;
    const qint64 elapsed = bill.elapsedMinutes;
    ui->Label12->setText(QStringLiteral("计算机名：") + bill.computer);
    ui->Label1->setText(QStringLiteral("上机时间：") + bill.startTime);
    ui->Label2->setText(QStringLiteral("下机时间：") + DateTime::dateTimeText(bill.end));
    // Minutes are split into hours and the remainder, e.g. 135 minutes gives 2小时15 分钟.
    ui->Label13->setText(QStringLiteral("总上机时间：") + QString::number(elapsed / 60) + QStringLiteral("小时") +
                         QString::number(elapsed % 60) + QStringLiteral(" 分钟"));
    ui->Label17->setText(QString::number(bill.billedMinutes));
    ui->Label9->setText(QStringLiteral("会员卡号:") + bill.cardId);
    ui->Label7->setText(QStringLiteral("预交押金：") + bill.deposit);
    const QStringList card = bill.cardLines(m_context.clock.now());
    ui->Label14->setText(card.value(0));
    ui->Label15->setText(card.value(1));
    ui->Label16->setText(card.value(2));

    ui->cbsMode->setCurrentIndex(bill.fromCardByDefault ? CardIndex : CashIndex);
    // Without a card the mode box is disabled, and confirmClick then settles as cash whatever
    // index it shows.
    ui->cbsMode->setEnabled(bill.card.has_value());

    ui->Label4->setText(bill.due.toString());
    // Received starts at the full amount due; Label4 keeps the undiscounted due that
    // discountEdited works from.
    ui->Edit1->setText(bill.due.toString());
    ui->Edit2->setText(bill.memo);

    ui->lvList->clear();
    for (const AttachItem& item : bill.items) {
        ui->lvList->addTopLevelItem(new QTreeWidgetItem({item.name, item.price, item.quantity, item.total}));
    }
    fillTargets(bill.targets);
    ui->cbZhuanyi->setChecked(false);
}

void TfrmGet::fillTargets(const QList<CheckoutBill::Target>& targets)
{
    ui->cbComp->clear();
    for (const CheckoutBill::Target& target : targets) {
        ui->cbComp->addItem(target.computer);
    }
    if (ui->cbComp->count() > 0) {
        ui->cbComp->setCurrentIndex(0);
    }
}

void TfrmGet::discountEdited()
{
    const QString text = ui->Edit3->text();
    if (text.isEmpty()) {
        ui->Edit1->setText(ui->Label4->text());
        ui->Edit2->clear();
        return;
    }
    const std::optional<Money> tenths = Money::parse(text);
    // Unparsable text blanks the received amount, so confirmClick refuses until it is corrected.
    if (!tenths) {
        ui->Edit1->clear();
        ui->Edit2->clear();
        return;
    }
    // The discount is parsed as a Money value and must not exceed 10; a refused value leaves the
    // received field as it was.
    if (*tenths > Money::fromYuan(10)) {
        m_context.dialogs.message(QStringLiteral("请输入正确的折扣数"), ErrorTitle, Dialogs::Icon::Error,
                                  Dialogs::Buttons::Ok);
        ui->Edit1->setFocus();
        return;
    }
    // The due is re-read from Label4 each time, so repeated edits discount the original amount,
    // not the last result.
    const Money due = Money::parse(ui->Label4->text()).value_or(Money());
    ui->Edit1->setText(Checkout::discounted(due, *tenths).toString());
    const QString discount = QStringLiteral("折扣:") + text + QStringLiteral("折");
    // With a card, the remark also names the card number, e.g. 会员卡号:123; 折扣:9折.
    ui->Edit2->setText(m_bill && !m_bill->cardId.isEmpty()
                           ? QStringLiteral("会员卡号:") + m_bill->cardId + QStringLiteral("; ") + discount
                           : discount);
}

void TfrmGet::error(const QString& text)
{
    m_context.dialogs.message(text, ErrorTitle, Dialogs::Icon::Error, Dialogs::Buttons::Ok);
}

void TfrmGet::confirmClick()
{
    const std::optional<Money> received = Money::parse(ui->Edit1->text());
    // A negative or unparsable amount keeps the dialog open with the field selected for retyping.
    if (!received || received->isNegative()) {
        error(QStringLiteral("请输入正确的实收金额。"));
        ui->Edit1->setFocus();
        ui->Edit1->selectAll();
        return;
    }
    CheckoutChoice choice;
    choice.received = *received;
    choice.remark = ui->Edit2->text();
    // Card payment counts only while the mode box is enabled, that is, when the bill has a card.
    choice.fromCard = ui->cbsMode->isEnabled() && ui->cbsMode->currentIndex() == CardIndex;
    // The next-step index is clamped to 0..3 before the cast, so an unexpected combo index cannot
    // yield an out-of-range AfterCheckout.
    choice.then = static_cast<AfterCheckout>(qBound(0, ui->cbNextDo->currentIndex(), 3));
    if (ui->cbZhuanyi->isChecked()) {
        if (ui->cbComp->currentText().isEmpty()) {
            m_context.dialogs.message(QStringLiteral("没有其他正在上机的计算机可以接收这笔费用，请取消转移。"),
                                      TellTitle, Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
            return;
        }
        if (!m_context.dialogs.question(
                QStringLiteral("您已经选择了将费用以附加费形式转移给另外的电脑，请确认这是您的误操作还是正常的。如"
                               "果是误操作，请选择“否”，如果是您需要这样做，请选择“是”"),
                QString())) {
            return;
        }
        choice.transferTo = ui->cbComp->currentText();
    }

    // The outer optional is empty when the guard caught an error; the inner one holds Checkout's
    // refusal and is empty when the session was settled.
    std::optional<std::optional<Checkout::Refusal>> refusal;
    if (!guardDataSource(m_context.dataSourceErrors, [&] { refusal = m_context.checkout.confirm(choice); })) {
        // Nothing was written; the session runs on and the PC stays locked.
        return;
    }
    if (!*refusal) {
        accept();
        return;
    }
    m_context.dialogs.message((*refusal)->text, TellTitle, Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
    // A refusal that closes ends the dialog through QDialog::reject, bypassing this class's
    // reject, so Checkout::cancel is not called; otherwise, after a refused transfer, the targets
    // are reloaded from Checkout.
    if ((*refusal)->closes) {
        QDialog::reject();
    } else if (!choice.transferTo.isEmpty()) {
        fillTargets(m_context.checkout.transferTargets());
    }
}

void TfrmGet::reject()
{
    // Cancel and Esc both arrive here, so Checkout releases the open bill before the dialog
    // closes.
    m_context.checkout.cancel();
    QDialog::reject();
}

QStringList TfrmGet::receiptLines() const
{
    const QString cafe = m_context.settings.cafeName;
    QStringList lines{QStringLiteral("     ") + cafe + QStringLiteral("收据"),
                      QString(),
                      ui->Label1->text(),
                      ui->Label13->text(),
                      ui->Label9->text(),
                      ui->Label14->text(),
                      ui->Label15->text()};
    // The goods block appears only when the bill has items; columns 0, 2 and 3 are name, quantity
    // and total.
    if (ui->lvList->topLevelItemCount() > 0) {
        lines << QStringLiteral("●附加费用");
        for (int i = 0; i < ui->lvList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = ui->lvList->topLevelItem(i);
            lines << QStringLiteral("  ") + item->text(0) + QStringLiteral("   数量：") + item->text(2) +
                         QStringLiteral("  金额：") + item->text(3);
        }
    }
    lines << QStringLiteral("----------------------") << QStringLiteral("共收到:") + ui->Edit1->text() + u'元'
          << QStringLiteral("☆欢迎光临") + cafe + QStringLiteral("  欢迎下次再来☆")
          << QStringLiteral("收款人：") + m_context.operatorName;
    return lines;
}

bool TfrmGet::printReceipt()
{
    return TicketPrinter::printOrSay(m_context.printer, QStringLiteral("收据"), receiptLines(), m_context.dialogs);
}

} // namespace brenvik
