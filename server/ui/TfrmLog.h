// The operator event log window "本机日志": the events of a period (dtp1
// "起始时间", dtp2 "终止时间", today at first) in lvLog, the filter panel,
// sorting by a column's heading, deleting the events shown ("删除") or the
// whole log ("清空") behind the data-deletion password, printing and the
// export to Excel. The window asks and shows; EventLogList keeps the period,
// the filter, the sort and the rules.
//
// One TfrmLog lives as long as the main window ("本机日志(&L)..." shows it);
// its period, filter and sort stay between showings.
//
// Controls (TfrmLog.ui): dtp1, dtp2, btnRefresh "刷新", FlatSpeedButton2
// "清空", FlatSpeedButton3 "删除", FlatSpeedButton1 "过滤", FlatButton2
// "打印", FlatSpeedButton7 "导出", lvLog; the filter panel pnlFilter (hidden
// again when the focus leaves it) with r1 "全部显示", r2 "显示事件包含文字："
// and cbInclud, r3 "显示登陆用户为：" and cbUser, r4 "显示备注包含文字：" and
// cbMemo, btnOK "确认(&O)".
#pragma once

#include "server/records/EventLogList.h"

#include <QDialog>

#include <functional>
#include <memory>

class QPrinter;

namespace Ui {
class TfrmLog;
}

namespace brenvik {

class ChoiceComboBox;
class Dialogs;
class EventLogModel;
class Launcher;
class ServerCore;

class TfrmLog : public QDialog
{
    Q_OBJECT

public:
    struct Services
    {
        Dialogs& dialogs;
        Launcher& launcher;          // opens the exported workbook
        QPrinter* printer = nullptr; // the printout; null: the default printer
    };

    TfrmLog(ServerCore& core, Services services, QWidget* parent = nullptr);
    ~TfrmLog() override;

    // Shows the window with the events reloaded.
    void showLog();
    EventLogModel& model() { return *m_model; }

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
    void fillChoices(ChoiceComboBox* combo, EventFilter::Kind kind);
    void focusChanged(QWidget* now);
    // The password step and the question, then the deletion; the list reloaded.
    void deleteRecords(const QString& question, const std::function<void()>& work);

    ServerCore& m_core;
    Services m_services;
    EventLogList m_list;
    std::unique_ptr<Ui::TfrmLog> ui;
    EventLogModel* m_model = nullptr;
};

} // namespace brenvik
