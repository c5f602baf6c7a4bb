// The client history viewer "客户机历史记录查看器", made for each use and
// shown modally: the records of Server's History.net, or of a file opened
// with "打开" (another History.net, a backup "*.cbk"), listed when "刷新" is
// pressed; a click on a column heading sorts by that column's text in the
// locale's order. "清空" deletes Server's own History.net only, never an
// opened file.
//
// Controls (TfrmClientHis.ui): c "清空", FlatSpeedButton1 "打开", btnRefresh
// "刷新", lvHistory, lblNote.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TfrmClientHis;
}

namespace brenvik {

class ClientHistoryModel;
class Dialogs;
class ServerCore;

class TfrmClientHis : public QDialog
{
    Q_OBJECT

public:
    // The list stays empty until "刷新".
    TfrmClientHis(ServerCore& core, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmClientHis() override;

    // Server's own history file.
    QString ownFile() const;
    // The file "刷新" reads.
    const QString& currentFile() const { return m_currentFile; }
    ClientHistoryModel& model() { return *m_model; }

    void refreshClick();
    void openClick();
    void clearClick();
    void sortByColumn(int column);

private:
    ServerCore& m_core;
    Dialogs& m_dialogs;
    std::unique_ptr<Ui::TfrmClientHis> ui;
    ClientHistoryModel* m_model = nullptr;
    QString m_currentFile;
};

} // namespace brenvik
