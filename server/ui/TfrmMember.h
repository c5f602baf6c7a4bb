// The member window "会员管理": the member grid (MemberListModel in a table
// view) and its fourteen buttons — refresh, add, delete, edit (also a double
// click), clean up, export, usage records, money and minutes top-ups,
// barcodes, find, filter, and the two totals filters — with the totals in the
// status line. It asks the operator and shows; MemberAccounts keeps the rules.
//
// One TfrmMember lives as long as the main window; it is shown and hidden.
// It loads the cards each time it is shown, and again after a checkout
// charged a card while it is visible.
//
// Controls (TfrmMember.ui): sgList, btnRefresh, btnAdd, btnDel, btnModify,
// FlatSpeedButton1 "整理", FlatSpeedButton7 "导出", FlatSpeedButton4 "详细",
// btnPassword "加钱", FlatSpeedButton6 "机时", FlatSpeedButton5 "条码",
// FlatSpeedButton2 "查找", FlatSpeedButton3 "过滤", btnFilter1 "总金额",
// btnFilter2 "总机时", StatusBar1.
#pragma once

#include "server/members/MemberAccounts.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPrinter;

namespace Ui {
class TfrmMember;
}

namespace brenvik {

class Dialogs;
class Launcher;
class MemberListModel;
class ServerCore;
class TfrmAddMember;
class TfrmBarCode;
class TfrmFind;
class TfrmSJDetail;
struct ServerSettings;

class TfrmMember : public QDialog
{
    Q_OBJECT

public:
    struct Services
    {
        Dialogs& dialogs;
        Launcher& launcher;          // opens the exported workbook
        QPrinter* printer = nullptr; // barcodes; null: a preview of the default printer
    };

    // usage: the member usage window "详细" shows (owned by the main window).
    TfrmMember(ServerCore& core, Services services, TfrmSJDetail& usage, QWidget* parent = nullptr);
    ~TfrmMember() override;

    // Shows the window with every card loaded.
    void showMembers();
    MemberListModel& model() { return *m_model; }
    QString statusText() const;
    // The selected row, -1 without one.
    int currentRow() const;
    void selectRow(int row);

    // The buttons' actions.
    void loadAll();
    void addClick();
    void deleteClick();
    void modifyClick();
    void cleanUpClick();
    void exportClick();
    void addMoneyClick();
    void addMinutesClick();
    void findClick();
    void filterClick();
    void totalsClick(MemberAccounts::Totals which);
    void barcodeClick();
    void usageClick();

private:
    // The selected member, or null on an empty grid.
    const MemberRow* current() const;
    // Asks for the password the setting holds, when one is set; true when
    // the operator may go on.
    // A money or minutes top-up of the selected member: the password, the
    // amount asked for, then apply (which checks the text, says what is
    // wrong with it, and changes the card).
    using TopUp = std::function<std::optional<MemberRow>(const QString& cardId, const QString& text)>;
    void topUp(const QString& prompt, const TopUp& apply);
    void showFiltered(const QList<MemberRow>& rows);
    bool search(const QString& name, const QString& card, bool fromStart);
    void error(const QString& text, const QString& title);

    ServerCore& m_core;
    Services m_services;
    MemberAccounts& m_accounts;
    TfrmSJDetail& m_usage;
    std::unique_ptr<Ui::TfrmMember> ui;
    MemberListModel* m_model = nullptr;
    std::unique_ptr<TfrmAddMember> m_add;
    std::unique_ptr<TfrmFind> m_find;
    std::unique_ptr<TfrmBarCode> m_barcodes;
};

} // namespace brenvik
