// Deleting in the member usage window: "删除" only for a card of the
// selector's list, "删除" on "(所有人)" as "清空", the questions, and the
// event row every deletion leaves, written with the deletion or not at all.
#include "server/ui/TfrmSJDetail.h"

#include "common/PasswordHash.h"
#include "server/members/MemberUsage.h"
#include "tests/server/ServerRecords.h"
#include "tests/support/FormControls.h"

#include <QComboBox>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace brenvik;
using test::EventRow;

namespace {

// A fixed moment shared by the records fixture and every seeded usage row, so the same days ago
// are used in each run.
const QDateTime Now(QDate(2026, 12, 13), QTime(18, 0));
// The selector's entry for everybody; choosing it turns "删除" into a deletion of every member's
// rows.
const QString Everybody = QStringLiteral("(所有人)");
// The question texts are compared in full, so each must match the window's wording exactly.
const QString OneQuestion = QStringLiteral("是否真要删除选中的这个人的所有上机数据?");
const QString AllQuestion = QStringLiteral("是否真要删除所有人的上机数据?");

class TfrmSJDetailTest : public ::testing::Test
{
protected:
    // Seeds two usage rows for C1 and one for C2, reads the event log so later reads start from
    // nothing, then shows usage so the selector is filled before any test.
    TfrmSJDetailTest()
    {
        records.usage("C1", Now.addDays(-2), "6.5", 100);
        records.usage("C1", Now.addDays(-1), "4", 60);
        records.usage("C2", Now.addDays(-1), "3", 40);
        records.events(); // the log starts empty
        window.showUsage();
    }

    // Runs after every test, so any problem the fake dialogs collected fails that test, listed one
    // per line.
    ~TfrmSJDetailTest() override
    {
        EXPECT_TRUE(records.dialogs.problems().isEmpty()) << records.dialogs.problems().join(u'\n').toStdString();
    }

    // Looked up by object name on each call, so it always finds the window's current selector.
    QComboBox* selector() { return test::child<QComboBox>(&window, "cbUsers"); }

    // Declared before the window, so it is built first; the window is handed its core and dialogs.
    test::ServerRecords records{Now};
    TfrmSJDetail window{records.core, records.dialogs};
};

TEST_F(TfrmSJDetailTest, EveryDeletionAsksItsQuestionAndLeavesItsEventRow)
{
    enum class Pick
    {
        Chosen, // a list entry clicked
        Typed,  // a text typed into the selector
    };
    // left is the card of each usage row that must remain, in the order usageCards returns them;
    // remark is the expected event remark, or nullopt when nothing may be deleted and no event row
    // written.
    struct Case
    {
        const char* name;
        Pick pick;
        QString entry;
        const char* button;
        Dialogs::Button answer;
        QString question;
        QStringList left;
        std::optional<QString> remark;
    };
    // The three seeded rows, which are what remain when the question is declined.
    const QStringList all = {QStringLiteral("C1"), QStringLiteral("C1"), QStringLiteral("C2")};
    const Case cases[] = {
        {"one member's records",
         Pick::Chosen,
         QStringLiteral("C1"),
         "btnDel",
         Dialogs::Button::Yes,
         OneQuestion,
         {QStringLiteral("C2")},
         QStringLiteral("C1, 2 条")},
        {"one member, typed as listed",
         Pick::Typed,
         QStringLiteral("C2"),
         "btnDel",
         Dialogs::Button::Yes,
         OneQuestion,
         {QStringLiteral("C1"), QStringLiteral("C1")},
         QStringLiteral("C2, 1 条")},
        {"declined", Pick::Chosen, QStringLiteral("C1"), "btnDel", Dialogs::Button::No, OneQuestion, all, std::nullopt},
        {"删除 on everybody is 清空",
         Pick::Chosen,
         Everybody,
         "btnDel",
         Dialogs::Button::Yes,
         AllQuestion,
         {},
         QStringLiteral("(所有人), 3 条")},
        {"清空 with one member chosen takes everybody's",
         Pick::Chosen,
         QStringLiteral("C2"),
         "btnClear",
         Dialogs::Button::Yes,
         AllQuestion,
         {},
         QStringLiteral("(所有人), 3 条")},
    };
    // Each case clears both tables, reseeds the same three rows and reloads the members, so no
    // case sees an earlier deletion. For example, "one member's records" removes C1's 2 rows,
    // leaves only C2 and logs "C1, 2 条".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records.query(QStringLiteral("DELETE FROM ulist")).execute();
        records.query(QStringLiteral("DELETE FROM eveLog")).execute();
        records.usage("C1", Now.addDays(-2), "6.5", 100);
        records.usage("C1", Now.addDays(-1), "4", 60);
        records.usage("C2", Now.addDays(-1), "3", 40);
        window.reloadMembers();
        if (c.pick == Pick::Chosen) {
            window.choose(c.entry);
        } else {
            selector()->setEditText(c.entry);
        }
        // The answer is queued before the click; exactly one question may be shown per deletion.
        records.dialogs.clear();
        records.dialogs.answerMessage(c.answer);
        test::click(&window, c.button);
        EXPECT_EQ(records.dialogs.shownTexts(), QStringList{c.question});
        EXPECT_EQ(records.dialogs.lastShown()->title, QStringLiteral("Brenvik网管软件服务器端"));
        EXPECT_EQ(records.usageCards(), c.left);
        // The single row carries the window's deletion event, an empty second field, the remark
        // and a zero amount.
        const QList<EventRow> expected =
            c.remark ? QList<EventRow>{{TfrmSJDetail::deletionEvent(), QString(), *c.remark, Money()}}
                     : QList<EventRow>{};
        EXPECT_EQ(records.events(), expected);
        if (c.remark) {
            EXPECT_EQ(selector()->currentText(), Everybody) << "the list shows everybody again";
        }
    }
}

TEST_F(TfrmSJDetailTest, ATypedCardNumberTheListDoesNotOfferDeletesNothing)
{
    // With a deletion password set, asking for it would add a dialog, so the exact list of shown
    // texts proves no password was asked.
    records.core.settings().dataDeletionPassword = PasswordHash::hash(QStringLiteral("boss"));
    // An unlisted card, a case-only difference and a trailing blank all count as not offered, so
    // matching against the list is exact.
    for (const QString& typed : {QStringLiteral("C9"), QStringLiteral("c1"), QStringLiteral("C1 ")}) {
        SCOPED_TRACE(typed.toStdString());
        records.dialogs.clear();
        records.dialogs.answerMessage(Dialogs::Button::Ok);
        selector()->setEditText(typed);
        test::click(&window, "btnDel");
        EXPECT_EQ(records.dialogs.shownTexts(),
                  QStringList{QStringLiteral("卡号\"%1\"没有上机记录，没有删除任何数据。").arg(typed)})
            << "no password asked, no question";
        // All three seeded rows are still there.
        EXPECT_EQ(records.usageCards().size(), 3);
        EXPECT_TRUE(records.events().isEmpty());
    }
}

TEST_F(TfrmSJDetailTest, WhenTheEventRowCannotBeWrittenNothingIsDeleted)
{
    // Without the event table the event row cannot be written; the expectations below show the
    // deletion is then not kept either.
    QSqlQuery(records.core.database()->connection()).exec(QStringLiteral("DROP TABLE eveLog"));
    window.choose(QStringLiteral("C1"));
    records.dialogs.answerMessage(Dialogs::Button::Yes);
    test::click(&window, "btnDel");
    EXPECT_EQ(records.usageCards(), (QStringList{QStringLiteral("C1"), QStringLiteral("C1"), QStringLiteral("C2")}));
    EXPECT_EQ(records.dataErrors.reports().size(), 1) << "the failure is shown once";
    // The window keeps showing C1's two rows rather than an emptied list.
    EXPECT_EQ(window.model().listing().records.size(), 2) << "the list still shows C1's records";
}

} // namespace
