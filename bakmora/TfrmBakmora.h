// The window of Bakmora: which data source is backed up, a button that makes
// a back-up (with its progress and then the file or the error), the list of
// back-ups in the folder "backups" (newest first) and a button that restores
// the selected one after asking. The work runs on a thread of its own so the
// window keeps answering; everything else is BackupJob's.
#pragma once

#include "bakmora/BackupJob.h"
#include "common/db/DataSourceSettings.h"

#include <QWidget>

#include <functional>
#include <memory>

class QThread;

namespace Ui {
class TfrmBakmora;
}

namespace brenvik {

class Clock;
class Dialogs;

class TfrmBakmora : public QWidget
{
    Q_OBJECT

public:
    // The clock and the dialogs must outlive the window.
    TfrmBakmora(DataSourceSettings settings, const QString& dataFolder, const Clock& clock, Dialogs& dialogs,
                QWidget* parent = nullptr);
    ~TfrmBakmora() override;

    // A line shown above everything else, e.g. a problem with the settings.
    void setNotice(const QString& notice);

    // Reads the folder of back-ups again.
    void refreshList();

    // True while a back-up or a restore runs.
    bool isBusy() const { return m_worker != nullptr; }

    // The back-up or restore that ran last.
    const BackupJob::Result& lastResult() const { return m_lastResult; }

    // Starts a back-up, as the button "备份" does.
    void startBackup();
    // Asks, then restores the selected back-up, as the button "恢复" does.
    void startRestore();

Q_SIGNALS:
    // A back-up or restore has ended; lastResult() says how.
    void jobFinished();

private:
    enum class Kind
    {
        Backup,
        Restore
    };

    void run(Kind kind, std::function<BackupJob::Result(BackupJob&)> work);
    void showProgress(qint64 done, qint64 total);
    void finish(Kind kind, const BackupJob::Result& result);
    void updateButtons();
    QString selectedFile() const;

    DataSourceSettings m_settings;
    QString m_dataFolder;
    const Clock& m_clock;
    Dialogs& m_dialogs;
    BackupJob m_job;
    std::unique_ptr<QThread> m_worker;
    BackupJob::Result m_lastResult;
    std::unique_ptr<Ui::TfrmBakmora> ui;
};

} // namespace brenvik
