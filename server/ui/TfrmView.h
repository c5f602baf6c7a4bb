// The window "查看计算机信息", kept from start-up to exit, with two uses:
// the income summary of a period ("今日收入统计(&O)...": the settings
// password, then "计算" fills the memo from IncomeSummary for the period of
// the pickers) and a plain text, such as a client's system information, in
// the memo covering the pickers. "打印(&P)" prints the memo's lines as plain
// text; "关闭窗口" closes it.
//
// Controls (TfrmView.ui): pnlPeriod with dtpStartDate, dtpTime1, dtpEndDate,
// dtpTime2 and btnCount "计算"; Memo1; btnPrint "打印(&P)", btnClose "关闭窗口".
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QPrinter;

namespace Ui {
class TfrmView;
}

namespace brenvik {

class Dialogs;
class ServerCore;

class TfrmView : public QDialog
{
    Q_OBJECT

public:
    struct Services
    {
        Dialogs& dialogs;
        QPrinter* printer = nullptr; // null: the default printer
    };

    // The pickers start at today, 00:00:00 to 23:59:59.
    TfrmView(ServerCore& core, Services services, QWidget* parent = nullptr);
    ~TfrmView() override;

    // The income summary: behind the settings password, the window with
    // its pickers and the summary of their period. False when the password
    // step stopped it (nothing is shown).
    bool showIncome();
    // The text in the memo, which covers the pickers, and the window shown.
    void showText(const QString& text);

    // "计算": the summary of the pickers' period into the memo.
    void countClick();
    // "打印(&P)": the memo's lines, after the operator confirms.
    void printClick();

    QStringList memoLines() const;
    // Whether the pickers are shown (the income summary) or covered.
    bool periodShown() const;

private:
    ServerCore& m_core;
    Services m_services;
    std::unique_ptr<Ui::TfrmView> ui;
};

} // namespace brenvik
