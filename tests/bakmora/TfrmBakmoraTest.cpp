// The window: what it shows, the back-up button, and the restore that asks
// first.
#include "bakmora/TfrmBakmora.h"

#include "bakmora/BackupJob.h"
#include "common/Clock.h"
#include "common/DataFolder.h"
#include "common/Registry.h"
#include "tests/bakmora/CafeData.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/TestClock.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace brenvik {
namespace {

using test::CafeData;

// Looks a child widget of the given type up by its object name. A missing one is reported as a
// non-fatal failure that names the control, and the pointer is returned either way.
template <typename T> T* control(QWidget* form, const char* name)
{
    T* found = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Collects one column's text from every top-level row in display order, so a whole column can be
// compared with an expected list in one assertion; an empty tree gives an empty list.
QStringList column(QTreeWidget* list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        texts.append(list->topLevelItem(i)->text(column));
    }
    return texts;
}

class TfrmBakmoraTest : public ::testing::Test
{
protected:
    // Loads the data-source settings from the registry file inside the temporary data folder, with
    // that folder as the base path; each call builds a new Registry and loads again.
    DataSourceSettings settings() const
    {
        const Registry registry(DataFolder::registryFile(m_dir.path()));
        return DataSourceSettings::load(registry, m_dir.path());
    }
    // Builds the window over the fixture's folder, clock and fake dialogs and shows it, so its
    // child controls exist and react as on screen; the returned pointer keeps the window alive for
    // the test.
    std::unique_ptr<TfrmBakmora> openWindow(const DataSourceSettings& source)
    {
        auto window = std::make_unique<TfrmBakmora>(source, m_dir.path(), m_clock, m_dialogs);
        window->show();
        return window;
    }
    // Clicks and lets the work on the other thread end.
    static void clickAndWait(TfrmBakmora& window, QPushButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        // Waits at most 60000 ms for isBusy to turn false. An ASSERT inside this void helper
        // returns only from the helper, so the calling test carries on after a timeout.
        ASSERT_TRUE(test::waitUntil([&] { return !window.isBusy(); }, 60000));
    }

    // A new temporary folder for each test; it holds both the data and the registry file.
    test::TempDir m_dir;
    // A fixed clock, so backup file names and the listed times are predictable; tests move it with
    // set or advanceMinutes.
    TestClock m_clock{QDateTime(QDate(2026, 1, 5), QTime(9, 0, 0))};
    // Records every box the window shows and answers with the button preset by answerMessage
    // instead of waiting for a user.
    FakeDialogs m_dialogs;
};

TEST_F(TfrmBakmoraTest, ShowsTheSourceAndTheBackupsNewestFirst)
{
    CafeData server(settings());
    server.addVisits(5, QStringLiteral("a"));
    // Three backups are made out of time order. Each name carries the clock time as HHMMSS, so
    // 11:30:00 gives ...-113000.db. The list must show them newest first, not in the order they
    // were made.
    for (const QTime time : {QTime(9, 0, 0), QTime(11, 30, 0), QTime(10, 15, 5)}) {
        m_clock.set(QDateTime(QDate(2026, 1, 5), time));
        // Backups are made directly through BackupJob before the window opens, so the window must
        // find them on disk when it starts.
        ASSERT_TRUE(BackupJob(settings(), m_dir.path(), m_clock).backup().ok);
    }
    auto window = openWindow(settings());

    EXPECT_EQ(window->windowTitle(), QStringLiteral("数据备份"));
    EXPECT_TRUE(
        control<QLabel>(window.get(), "lblSource")->text().contains(QDir::toNativeSeparators(settings().sqliteFile)));
    EXPECT_EQ(control<QPushButton>(window.get(), "btnBackup")->text(), QStringLiteral("备份"));
    auto* restore = control<QPushButton>(window.get(), "btnRestore");
    EXPECT_EQ(restore->text(), QStringLiteral("恢复"));
    // Column 0 holds the file name, column 1 the size and column 2 the time of the backup.
    auto* list = control<QTreeWidget>(window.get(), "lvBackups");
    EXPECT_EQ(column(list, 0),
              (QStringList{QStringLiteral("brenvik-20260105-113000.db"), QStringLiteral("brenvik-20260105-101505.db"),
                           QStringLiteral("brenvik-20260105-090000.db")}));
    EXPECT_EQ(column(list, 2),
              (QStringList{QStringLiteral("2026-01-05 11:30:00"), QStringLiteral("2026-01-05 10:15:05"),
                           QStringLiteral("2026-01-05 09:00:00")}));
    // The size's format is not pinned; only that every row shows one.
    for (const QString& size : column(list, 1)) {
        EXPECT_FALSE(size.isEmpty());
    }
    // Nothing chosen, nothing to restore.
    EXPECT_FALSE(restore->isEnabled());
    // Selecting any one row, here the second, is enough to enable restore.
    list->topLevelItem(1)->setSelected(true);
    EXPECT_TRUE(restore->isEnabled());
}

TEST_F(TfrmBakmoraTest, BackupButtonMakesABackupAndShowsIt)
{
    CafeData server(settings());
    server.addVisits(1000, QStringLiteral("a"));
    auto window = openWindow(settings());
    auto* list = control<QTreeWidget>(window.get(), "lvBackups");
    ASSERT_EQ(list->topLevelItemCount(), 0);

    clickAndWait(*window, control<QPushButton>(window.get(), "btnBackup"));

    // On failure the job's error text is printed with the assertion.
    ASSERT_TRUE(window->lastResult().ok) << window->lastResult().error.toStdString();
    const QString file = window->lastResult().file;
    // The new backup file must hold exactly the visits in the live data.
    EXPECT_EQ(CafeData::visitsInFile(file), server.visits());
    EXPECT_EQ(control<QLabel>(window.get(), "lblResult")->text(),
              QStringLiteral("备份完成：") + QDir::toNativeSeparators(file));
    auto* progress = control<QProgressBar>(window.get(), "pbProgress");
    // The progress bar ends at its maximum once the job has finished.
    EXPECT_EQ(progress->value(), progress->maximum());
    EXPECT_EQ(column(list, 0), QStringList{QFileInfo(file).fileName()});
    EXPECT_TRUE(control<QPushButton>(window.get(), "btnBackup")->isEnabled());
    // A successful backup shows no dialog at all.
    EXPECT_TRUE(m_dialogs.shown().isEmpty());
}

TEST_F(TfrmBakmoraTest, RestoreAsksFirstAndOnlyYesRestores)
{
    // Runs the whole restore twice, first declining and then accepting, each time in its own
    // folder with its own dialogs, so the No pass leaves nothing behind for the Yes pass; only the
    // clock is shared.
    for (const Dialogs::Button answer : {Dialogs::Button::No, Dialogs::Button::Yes}) {
        SCOPED_TRACE(FakeDialogs::buttonName(answer).toStdString());
        test::TempDir dir;
        FakeDialogs dialogs;
        const DataSourceSettings source =
            DataSourceSettings::load(Registry(DataFolder::registryFile(dir.path())), dir.path());
        CafeData server(source);
        server.addVisits(10, QStringLiteral("old"));
        const QStringList atBackup = server.visits();
        const BackupJob::Result backup = BackupJob(source, dir.path(), m_clock).backup();
        ASSERT_TRUE(backup.ok);
        // Retagging after the backup makes the current data differ from the backup, so a restore
        // shows up in visits().
        server.retag(QStringLiteral("old"), QStringLiteral("new"));
        const QStringList current = server.visits();

        // A minute later, any file named from the clock now gets a different name from the backup
        // just made.
        m_clock.advanceMinutes(1);
        TfrmBakmora window(source, dir.path(), m_clock, dialogs);
        window.show();
        auto* list = control<QTreeWidget>(&window, "lvBackups");
        ASSERT_EQ(list->topLevelItemCount(), 1);
        list->topLevelItem(0)->setSelected(true);

        // Presets the answer to the next message box before the click that raises it.
        dialogs.answerMessage(answer);
        clickAndWait(window, control<QPushButton>(&window, "btnRestore"));

        // Exactly one confirmation box, with the window's title and Yes/No buttons, and no misuse
        // recorded by the fake.
        ASSERT_EQ(dialogs.shown().size(), 1);
        const FakeDialogs::ShownBox box = dialogs.shown().first();
        EXPECT_EQ(box.text, QStringLiteral("恢复将用所选备份替换当前数据，是否继续？"));
        EXPECT_EQ(box.title, QStringLiteral("数据备份"));
        EXPECT_EQ(box.buttons, Dialogs::Buttons::YesNo);
        EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join(u'\n').toStdString();

        // Declining leaves the data as it is, adds no file and leaves the result label empty.
        if (answer == Dialogs::Button::No) {
            EXPECT_EQ(server.visits(), current);
            EXPECT_EQ(list->topLevelItemCount(), 1);
            EXPECT_TRUE(control<QLabel>(&window, "lblResult")->text().isEmpty());
        } else {
            // Accepting brings the data back to the backup and keeps a safety file that holds the
            // data from just before the restore; that file is also listed.
            ASSERT_TRUE(window.lastResult().ok) << window.lastResult().error.toStdString();
            EXPECT_EQ(server.visits(), atBackup);
            const QString safety = window.lastResult().safetyFile;
            EXPECT_EQ(CafeData::visitsInFile(safety), current);
            EXPECT_TRUE(control<QLabel>(&window, "lblResult")->text().startsWith(QStringLiteral("恢复完成")));
            EXPECT_TRUE(column(list, 0).contains(QFileInfo(safety).fileName()));
        }
    }
}

TEST_F(TfrmBakmoraTest, AnOdbcSourceIsNotBackedUpHere)
{
    // The same settings with the engine switched to ODBC; the source label is expected to show the
    // DSN instead of a file.
    DataSourceSettings odbc = settings();
    odbc.engine = DataSourceSettings::Engine::ODBC;
    auto window = openWindow(odbc);

    EXPECT_TRUE(control<QLabel>(window.get(), "lblSource")->text().contains(QStringLiteral("DSN=vexaria")));
    EXPECT_TRUE(control<QLabel>(window.get(), "lblResult")->text().contains(QStringLiteral("自己的工具")));
    // Neither backup nor restore is offered for an ODBC source.
    EXPECT_FALSE(control<QPushButton>(window.get(), "btnBackup")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(window.get(), "btnRestore")->isEnabled());
}

} // namespace
} // namespace brenvik
