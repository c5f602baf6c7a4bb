// The checkout dialog "结束计时": the bill of one running session, the money
// the operator takes, an optional discount, the settlement mode, the transfer
// of the whole bill onto another running computer, what the client does
// afterwards, and a receipt. The window shows and collects; Checkout makes
// the bill, marks the row while the dialog is open and settles it.
//
// One TfrmGet lives as long as the main window, so that "结账以后" (cbNextDo)
// and the discount field keep their values between checkouts:
//
//   TfrmGet get(GetContext{core.checkout(), core.settings(), core.OperatorName(), core.clock(), dialogs,
//                          core.dataSourceErrors(), printer}, mainWindow);
//   get.checkout("PC01");   // true when the session was settled
//
// Controls (objectName, laid out in TfrmGet.ui): Label12 computer, Label1
// start, Label2 end, Label13 time used, Label17 (hidden) billed minutes,
// Label9 card, Label7 deposit, Label14–Label16 card information, Label4 due
// (red), cbsMode "刷卡"/"现金", Edit3 discount in tenths with Label10 "折",
// Edit1 received with Label11 "元", Edit2 remark, lvList the bill of goods,
// cbZhuanyi + cbComp the transfer, cbNextDo, Button1 "确认(&O)" and Button2
// "放弃(&C)" (the button box), FlatButton3 "打印(&P)".
#pragma once

#include "server/room/Checkout.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <optional>

class QPrinter;
class QPushButton;

namespace Ui {
class TfrmGet;
}

namespace brenvik {

class Clock;
class DataSourceErrorReporter;
class Dialogs;
struct ServerSettings;

struct GetContext
{
    Checkout& checkout;
    const ServerSettings& settings; // "CafeName" for the receipt
    const QString& operatorName;    // the receipt's "收款人"
    const Clock& clock;
    Dialogs& dialogs;
    DataSourceErrorReporter& dataSourceErrors;
    QPrinter* printer = nullptr; // receipts; null: the default printer
};

class TfrmGet : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmGet(GetContext context, QWidget* parent = nullptr);
    ~TfrmGet() override;

    // Checks out one row: its bill in the dialog, shown modally. Nothing
    // happens while another checkout is open or when the row has no
    // session; a bill that cannot be made is named in a message. True when
    // the session was settled.
    bool checkout(const QString& computer);
    // A checkout is waiting for the operator.
    bool isOpen() const { return m_context.checkout.dialogOpen(); }

    // The lines of the receipt for what the dialog holds now.
    QStringList receiptLines() const;
    // Prints the receipt; false when the printer could not start.
    bool printReceipt();

public Q_SLOTS:
    void reject() override;

private:
    void setUpButtons();
    void fill(const CheckoutBill& bill);
    void fillTargets(const QList<CheckoutBill::Target>& targets);
    void discountEdited();
    void confirmClick();
    void error(const QString& text);

    GetContext m_context;
    std::unique_ptr<Ui::TfrmGet> ui;
    std::optional<CheckoutBill> m_bill;
    QPushButton* m_button1 = nullptr; // "确认(&O)" in the button box
    QPushButton* m_button2 = nullptr; // "放弃(&C)" in the button box
};

} // namespace brenvik
