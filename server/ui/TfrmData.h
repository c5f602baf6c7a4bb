// The session record window "综合记录": the sessions that ended within a
// period, in the order of the column last clicked, with the period's
// statistics (worked out on a thread of their own while a progress bar runs,
// "取消" stops them), the list printed, saved with two check codes or
// exported, the period or every record deleted behind the data-operation
// password, and the chart library and the analysis program started from
// beside Server's program.
//
// Controls (TfrmData.ui): lvRec, cbShowDate, dtpStartDate, dtpTime1,
// dtpEndDate, dtpTime2, btnRefresh "刷新", btnArray "统计", btnClear "清空",
// SpeedButton4 "删除", SpeedButton1 "打印", SpeedButton2 "曲线图",
// SpeedButton6 "高级", SpeedButton5 "另存", SpeedButton3 "导出", pbStat and
// btnCancelStat (while the statistics run).
#pragma once

#include "server/records/UsageLog.h"

#include <QDialog>
#include <QString>

#include <memory>

class QPrinter;

namespace Ui {
class TfrmData;
}

namespace brenvik {

class Database;
class Dialogs;
class Launcher;
class ServerCore;
class SessionRecordModel;
class StatisticsRun;
class TfrmErns;

class TfrmData : public QDialog
{
    Q_OBJECT

public:
    struct Services
    {
        Dialogs& dialogs;
        Launcher& launcher;          // opens the exported workbook
        QPrinter* printer = nullptr; // the list's printout; null: the default printer
        QString programFolder;       // where the chart library and the analysis program are; empty: Server's own
    };

    // The library and the program looked for in the program folder.
    static QString chartLibraryName() { return QStringLiteral("libgrafmont.so"); }
    static QString analysisProgramName() { return QStringLiteral("anaqor"); }

    TfrmData(ServerCore& core, Services services, TfrmErns& erns, QWidget* parent = nullptr);
    ~TfrmData() override;

    UsageLog::Period period() const;
    SessionRecordModel& model() { return *m_model; }
    SessionSort sort() const { return m_sort; }
    // The statistics under way, or null.
    StatisticsRun* statisticsRun() const { return m_run.get(); }

    void refreshClick();
    void sortByColumn(int column);
    void statisticsClick();
    void clearClick();
    void deleteClick();
    void printClick();
    void chartClick();
    void analysisClick();
    void saveClick();
    void exportClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Database& database();
    QString programFolder() const;
    UsageListText listText() const;
    void remove(bool wholePeriod);
    void statisticsEnded(bool finished);
    void setRunning(bool running);
    void information(const QString& text, const QString& title, bool error);

    ServerCore& m_core;
    Services m_services;
    TfrmErns& m_erns;
    std::unique_ptr<Ui::TfrmData> ui;
    SessionRecordModel* m_model = nullptr;
    SessionSort m_sort = SessionSort::End;
    std::unique_ptr<StatisticsRun> m_run;
};

} // namespace brenvik
