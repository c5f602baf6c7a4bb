// The additional-charge sales list "附加费收费清单": the sales of a period
// (dtp1, dtp2; today at first) in lvLog with their count and sums in the
// status line, the filter panel, sorting by a column's heading, deleting the
// sales shown ("删除") or all of them ("清空") behind the data-deletion
// password, printing and the export to Excel. The window asks and shows;
// SalesList keeps the period, the filter, the sort and the rules.
//
// One TfrmAttList lives as long as the main window ("附加费用收取记录(&R)..."
// refreshes and shows it, not modally); its period, filter and sort stay
// between showings.
//
// Controls (TfrmAttList.ui): dtp1, dtp2, btnRefresh "刷新", FlatSpeedButton2
// "清空", FlatSpeedButton3 "删除", FlatSpeedButton1 "过滤", FlatButton2
// "打印", FlatSpeedButton7 "导出", lvLog, StatusBar1; the filter panel
// pnlFilter with r1 "全部显示", r2 "显示项目包含文字：" and cbInclud, r3
// "显示经办人为：" and cbUser, btnOK "确认(&O)".
#pragma once

#include "server/records/SalesList.h"

#include <QDialog>

#include <functional>
#include <memory>

class QPrinter;

namespace Ui {
class TfrmAttList;
}

namespace brenvik {

class ChoiceComboBox;
class Dialogs;
class Launcher;
class SalesListModel;
class ServerCore;

class TfrmAttList : public QDialog
{
    Q_OBJECT

public:
    struct Services
    {
        Dialogs& dialogs;
        Launcher& launcher;          // opens the exported workbook
        QPrinter* printer = nullptr; // the printout; null: the default printer
    };

    TfrmAttList(ServerCore& core, Services services, QWidget* parent = nullptr);
    ~TfrmAttList() override;

    // Refreshes the list, then shows the window.
    void showSales();
    SalesListModel& model() { return *m_model; }
    QString statusText() const;

    // The controls' actions.
    void refresh();
    void clearClick();
    void deleteClick();
    void filterClick();
    void confirmFilter();
    void sortByColumn(int column);
    void printClick();
    void exportClick();

private:
    void periodChanged();
    void fillChoices(ChoiceComboBox* combo, SalesFilter::Kind kind);
    // The password step and the question, then the deletion; the list reloaded.
    void deleteRecords(const QString& question, const std::function<void()>& work);

    ServerCore& m_core;
    Services m_services;
    SalesList m_list;
    std::unique_ptr<Ui::TfrmAttList> ui;
    SalesListModel* m_model = nullptr;
};

} // namespace brenvik
