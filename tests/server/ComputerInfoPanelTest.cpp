// The left side of Server's main window on its own: what the information
// panel shows for no, one and several selected computers, its links, and the
// sliding note pad.
#include "server/ui/ComputerInfoPanel.h"

#include "tests/support/Wait.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// The labels of the panel's body, in their order from the top.
const char* const BodyLabels[] = {"lblState", "lblLink1", "lblSession", "lblLink2", "lblDetail",
                                  "lblLink3", "lblLink4", "lblHelp",    "lblPrompt"};

// The pad's full height once it is out; the slide clips its last step to it, so steps of 40 give
// 40, 80, 120, 160 and then 170 rather than 200.
constexpr int MemoHeight = 170;

// A window holding the panel above a line edit; the line edit gives the keyboard focus somewhere
// to go when it leaves the note pad, which is how memoLeft is observed.
class ComputerInfoPanelTest : public ::testing::Test
{
protected:
    ComputerInfoPanelTest()
    {
        // The panel beside something else that can take the keyboard focus.
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(panel);
        layout->addWidget(other);
        // 240 pixels is wider than the panel's fixed 218, so the layout can give the panel its
        // full width.
        window.resize(240, 640);
    }

    // Searches every descendant by object name and yields null when the name is absent or names no
    // QLabel; TheFormKeepsTheControlNames checks each of these for null, which the other tests
    // then dereference.
    QLabel* label(const char* name) const { return panel->findChild<QLabel*>(QString::fromUtf8(name)); }
    // The frame whose maximumHeight the slide changes tick by tick; 0 means fully in.
    QWidget* pad() const { return panel->findChild<QWidget*>(QStringLiteral("pnlMemo")); }
    QPlainTextEdit* memo() const { return panel->findChild<QPlainTextEdit*>(QStringLiteral("memo")); }
    QPushButton* memoButton() const { return panel->findChild<QPushButton*>(QStringLiteral("btnMemo")); }

    // The body labels that are not hidden.
    QStringList shownLabels() const
    {
        // isHidden is used rather than isVisible because it reports only an explicit hide, so this
        // works before the window is shown; the result keeps the order of BodyLabels, so expected
        // lists must be written top to bottom.
        QStringList shown;
        for (const char* name : BodyLabels) {
            if (!label(name)->isHidden()) {
                shown.append(QString::fromUtf8(name));
            }
        }
        return shown;
    }

    void showActive()
    {
        // Tests that click or move the keyboard focus call this first; an ASSERT in a void helper
        // only leaves the helper, so the test goes on after a failed wait.
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Declared before panel and other: members are built in declaration order, so the window
    // exists when they are created as its children, and its destructor deletes them.
    QWidget window;
    ComputerInfoPanel* panel = new ComputerInfoPanel(&window);
    QLineEdit* other = new QLineEdit(&window);
};

// Any startTime makes the panel treat the row as in a session ("该机正在计费状态"); without one it shows
// the computer as idle.
ComputerEntry entry(const char* name, ComputerState state, bool inSession)
{
    ComputerEntry row;
    row.name = QString::fromUtf8(name);
    row.state = state;
    if (inSession) {
        row.startTime = QStringLiteral("09:00:00");
    }
    return row;
}

// Turns UTF-8 literals into a QStringList so expected lists compare directly with shownLabels.
QStringList names(std::initializer_list<const char*> items)
{
    QStringList result;
    for (const char* item : items) {
        result.append(QString::fromUtf8(item));
    }
    return result;
}

} // namespace

TEST_F(ComputerInfoPanelTest, TheFormKeepsTheControlNames)
{
    EXPECT_EQ(panel->objectName(), QStringLiteral("pnlLeft"));
    EXPECT_EQ(panel->minimumWidth(), 218);
    EXPECT_EQ(panel->maximumWidth(), 218);
    for (const char* name : BodyLabels) {
        EXPECT_NE(label(name), nullptr) << name;
    }
    for (const char* name : {"lblTitle", "imgInfo"}) {
        EXPECT_NE(label(name), nullptr) << name;
    }
    for (const char* name : {"pnlMemo", "pnlInfo", "pnlInfoHeader"}) {
        EXPECT_NE(panel->findChild<QFrame*>(QString::fromUtf8(name)), nullptr) << name;
    }
    ASSERT_NE(memo(), nullptr);
    ASSERT_NE(memoButton(), nullptr);
    // Compared exactly, trailing spaces included.
    EXPECT_EQ(memoButton()->text(), QStringLiteral("单击这里查看便签    ↓          "));
    EXPECT_EQ(label("imgInfo")->size(), QSize(48, 48));

    // The links' texts, as the operator reads them.
    const std::pair<const char*, const char*> links[] = {
        {"lblLink1", "单击这里刷新计算机列表"},
        {"lblLink2", "单击这里添加附加收费项目"},
        {"lblLink3", "单击这里重新启动计算机"},
        {"lblLink4", "单击这里关闭计算机"},
    };
    // The links are rich text, so the label's text is run through a QTextDocument to strip the
    // markup and compare only what the operator sees.
    for (const auto& [name, text] : links) {
        QTextDocument shown;
        shown.setHtml(label(name)->text());
        EXPECT_EQ(shown.toPlainText(), QString::fromUtf8(text)) << name;
        EXPECT_EQ(label(name)->textFormat(), Qt::RichText) << name;
        EXPECT_EQ(label(name)->cursor().shape(), Qt::PointingHandCursor) << name;
    }
}

TEST_F(ComputerInfoPanelTest, NothingSelectedShowsTheRoomsHelp)
{
    const QString intro = QStringLiteral("右边的所显示的是所有在同一个网络中并且安装了客户端的所有计算机；"
                                         "您可以通过单击列表上面的标题进行排序。您可以进行多选，单击鼠标右键可以有更多"
                                         "的操作。");
    // No rows gives the advice to install the client or press the virtual button; any other count,
    // 7 here, is put into the sentence.
    const std::pair<int, QString> cases[] = {
        {0,
         intro + QStringLiteral("现在没有计算机可以供操作,请您在要管理的计算机上安装客户端；或者请按“虚拟”按钮来虚拟几"
                                "台计算机来管理，这样不用安装客户端就可以计费操作。")},
        {7, intro + QStringLiteral("现在有7计算机可以供操作。")},
    };
    for (const auto& [rows, help] : cases) {
        // From another state, so that every label is set again.
        panel->showSeveral(2, Money::fromYuan(3));
        panel->showNoSelection(rows);
        EXPECT_EQ(label("lblTitle")->text(), QStringLiteral("机房管理界面")) << rows;
        EXPECT_EQ(label("lblHelp")->text(), help) << rows;
        EXPECT_EQ(label("lblPrompt")->text(), QStringLiteral("请选择要操作的计算机")) << rows;
        EXPECT_EQ(shownLabels(), names({"lblHelp", "lblPrompt"})) << rows;
        EXPECT_FALSE(label("imgInfo")->pixmap().isNull()) << rows;
    }
}

TEST_F(ComputerInfoPanelTest, OneComputerShowsItsStateSessionAndLinks)
{
    struct Case
    {
        ComputerEntry row;
        const char* detail;
        const char* state;
        const char* session;
        QStringList shown;
    };
    // The shown labels follow from state and session: Unreachable adds lblLink1, a session adds
    // lblLink2 and lblDetail, Locked adds neither link, and pc04 has both an Unreachable state and
    // a session.
    const Case cases[] = {
        {entry("pc01", ComputerState::Unreachable, false), "",
         "无法连通该机,请检查他是否已经被关闭,请试着刷新一下计算机列表,看是否能找到.", "该机正在待机状态",
         names({"lblState", "lblLink1", "lblSession"})},
        {entry("pc02", ComputerState::Normal, true), "开始时间：09:00:00\n会员卡号：1001", "该机工作正常",
         "该机正在计费状态", names({"lblState", "lblSession", "lblLink2", "lblDetail"})},
        {entry("pc03", ComputerState::Locked, false), "", "计算机已经被锁定", "该机正在待机状态",
         names({"lblState", "lblSession"})},
        {entry("pc04", ComputerState::Unreachable, true), "会员卡号：1002",
         "无法连通该机,请检查他是否已经被关闭,请试着刷新一下计算机列表,看是否能找到.", "该机正在计费状态",
         names({"lblState", "lblLink1", "lblSession", "lblLink2", "lblDetail"})},
    };
    QList<QImage> pictures;
    for (const Case& c : cases) {
        // Reset between cases so that labels left over from the previous showOne cannot make a
        // case pass.
        panel->showNoSelection(3);
        panel->showOne(c.row, QString::fromUtf8(c.detail));
        const QString pc = c.row.name;
        EXPECT_EQ(label("lblTitle")->text(), pc);
        EXPECT_EQ(label("lblState")->text(), QString::fromUtf8(c.state)) << pc.toStdString();
        EXPECT_EQ(label("lblSession")->text(), QString::fromUtf8(c.session)) << pc.toStdString();
        EXPECT_EQ(label("lblDetail")->text(), QString::fromUtf8(c.detail)) << pc.toStdString();
        EXPECT_EQ(shownLabels(), c.shown) << pc.toStdString();
        // Pixmaps are turned into QImage so they compare by their pixels.
        pictures.append(label("imgInfo")->pixmap().toImage());
    }
    // Each state has its own picture; the same state, the same picture.
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
    EXPECT_NE(pictures[0], pictures[2]);
    // pc01 and pc04 are both Unreachable, so their pictures must be equal although one is in a
    // session.
    EXPECT_EQ(pictures[0], pictures[3]);
}

TEST_F(ComputerInfoPanelTest, SeveralComputersShowWhatTheyOweTogether)
{
    // A failed sum shows its error message after "无法计算：" in place of an amount.
    const std::tuple<int, Result<Money>, const char*, const char*> cases[] = {
        {3, Money::fromYuan(20), "3个被选计算机", "3台电脑，总计20元"},
        {2, *Money::parse(QStringLiteral("6.5")), "2个被选计算机", "2台电脑，总计6.5元"},
        {4, Result<Money>::failure(QStringLiteral("pc03的费率有误")), "4个被选计算机",
         "4台电脑，总计无法计算：pc03的费率有误"},
    };
    for (const auto& [count, sum, title, detail] : cases) {
        // Starting from one computer in a session forces showSeveral to hide lblState, lblSession
        // and the first two links again.
        panel->showOne(entry("pc01", ComputerState::Unreachable, true), QStringLiteral("会员卡号：1001"));
        panel->showSeveral(count, sum);
        EXPECT_EQ(label("lblTitle")->text(), QString::fromUtf8(title));
        EXPECT_EQ(label("lblDetail")->text(), QString::fromUtf8(detail));
        EXPECT_EQ(shownLabels(), names({"lblDetail", "lblLink3", "lblLink4"})) << count;
    }
}

TEST_F(ComputerInfoPanelTest, EachLinkReportsItsOwnName)
{
    showActive();
    QSignalSpy links(panel, &ComputerInfoPanel::linkActivated);
    // Clicked with the mouse where each one is shown.
    panel->showOne(entry("pc01", ComputerState::Unreachable, true), QStringLiteral("会员卡号：1001"));
    for (const char* name : {"lblLink1", "lblLink2"}) {
        // Clicks a point 8 pixels in from the left, halfway down the label.
        QTest::mouseClick(label(name), Qt::LeftButton, {}, QPoint(8, label(name)->height() / 2));
    }
    panel->showSeveral(2, Money::fromYuan(4));
    for (const char* name : {"lblLink3", "lblLink4"}) {
        QTest::mouseClick(label(name), Qt::LeftButton, {}, QPoint(8, label(name)->height() / 2));
    }
    QStringList reported;
    // Each spy entry is the argument list of one emission; its first argument is the reported
    // name.
    for (const QList<QVariant>& call : links) {
        reported.append(call.at(0).toString());
    }
    EXPECT_EQ(reported, names({"lblLink1", "lblLink2", "lblLink3", "lblLink4"}));

    // Whatever the link's target says, the label's name is what is reported.
    links.clear();
    // Emitting the label's own signal with an unrelated target shows the panel forwards the
    // label's object name, not the link's href.
    Q_EMIT label("lblLink1")->linkActivated(QStringLiteral("btnRefresh"));
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.at(0).at(0).toString(), QStringLiteral("lblLink1"));
}

TEST_F(ComputerInfoPanelTest, TheNotePadSlidesOutAndBack)
{
    showActive();
    QSignalSpy left(panel, &ComputerInfoPanel::memoLeft);
    EXPECT_FALSE(panel->memoShown());
    EXPECT_TRUE(pad()->isHidden());
    EXPECT_EQ(pad()->maximumHeight(), 0);

    // Every step of the slide, as the pad's height after each tick.
    QList<int> heights;
    // The first QTimer among the panel's direct children, whatever its name; connecting after the
    // panel's own connection means the slot runs after the panel's tick handler, so it records the
    // height that tick set.
    auto* slideTimer = panel->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(slideTimer, nullptr);
    QObject::connect(slideTimer, &QTimer::timeout, panel, [&] { heights.append(pad()->maximumHeight()); });

    panel->setSlideStep(40);
    EXPECT_EQ(panel->slideStep(), 40);
    // The button toggles the pad; right after the click it is visible at height 0 and grows only
    // on timer ticks.
    memoButton()->click();
    EXPECT_TRUE(panel->memoShown());
    EXPECT_TRUE(pad()->isVisible());
    EXPECT_EQ(pad()->maximumHeight(), 0) << "out at once instead of sliding";
    ASSERT_TRUE(test::waitUntil([&] { return !slideTimer->isActive(); }));
    EXPECT_EQ(heights, QList<int>({40, 80, 120, 160, MemoHeight}));
    EXPECT_TRUE(pad()->isVisible());
    EXPECT_TRUE(memo()->hasFocus()) << "the pad takes the keyboard when it is out";

    // Typing marks it modified; leaving it tells the window.
    QTest::keyClicks(memo(), QStringLiteral("x"));
    EXPECT_TRUE(panel->memoModified());
    EXPECT_EQ(left.size(), 0);
    other->setFocus();
    EXPECT_EQ(left.size(), 1);

    // Back in, by the same steps.
    heights.clear();
    panel->toggleMemo();
    EXPECT_FALSE(panel->memoShown());
    ASSERT_TRUE(test::waitUntil([&] { return !slideTimer->isActive(); }));
    // Going in starts from 170 and steps down by 40; the last step is clipped at 0 instead of
    // going to -30, and the pad is then hidden.
    EXPECT_EQ(heights, QList<int>({130, 90, 50, 10, 0}));
    EXPECT_TRUE(pad()->isHidden());

    // Turned round halfway: it goes back from where it is.
    panel->setSlideStep(30);
    heights.clear();
    // Out by steps of 30 (30, 60); turned round after two ticks, it heads back down from 60 rather
    // than first reaching 170, ending at 0.
    panel->toggleMemo();
    ASSERT_TRUE(test::waitUntil([&] { return heights.size() >= 2; }));
    panel->toggleMemo();
    ASSERT_TRUE(test::waitUntil([&] { return !slideTimer->isActive(); }));
    EXPECT_EQ(heights.mid(0, 2), QList<int>({30, 60}));
    EXPECT_EQ(heights.last(), 0);
    EXPECT_FALSE(panel->memoShown());
    EXPECT_TRUE(pad()->isHidden());

    // A step of less than a pixel is a pixel.
    panel->setSlideStep(0);
    // A step of 0 is stored as 1, so the slide always moves.
    EXPECT_EQ(panel->slideStep(), 1);
}

TEST_F(ComputerInfoPanelTest, TheNotePadCanBeShownAtOnce)
{
    showActive();
    // Without the timer: the pad goes straight to its full height.
    panel->setMemoShown(true);
    EXPECT_TRUE(panel->memoShown());
    EXPECT_TRUE(pad()->isVisible());
    EXPECT_EQ(pad()->height(), MemoHeight);
    // While sliding, shown at once stops the slide where it was asked.
    panel->toggleMemo();
    panel->setMemoShown(true);
    test::pump(100);
    EXPECT_EQ(pad()->maximumHeight(), MemoHeight);
    panel->setMemoShown(false);
    EXPECT_FALSE(panel->memoShown());
    EXPECT_TRUE(pad()->isHidden());
}

// memoLeft fires only when the focus leaves the memo itself: moving from the line edit to nowhere
// else never counts, while moving from the memo to the line edit or the pad's button each count
// once.
TEST_F(ComputerInfoPanelTest, LeavingThePadIsReportedOnlyFromThePad)
{
    showActive();
    QSignalSpy left(panel, &ComputerInfoPanel::memoLeft);
    panel->setMemoShown(true);
    other->setFocus();
    EXPECT_EQ(left.size(), 0) << "the pad never had the focus";
    memo()->setFocus();
    EXPECT_EQ(left.size(), 0);
    other->setFocus();
    EXPECT_EQ(left.size(), 1);
    memo()->setFocus();
    memoButton()->setFocus();
    EXPECT_EQ(left.size(), 2);
}

TEST_F(ComputerInfoPanelTest, TheNotePadsTextAndItsModifiedMark)
{
    // Text set by the program leaves the modified mark off, and setting text again clears a mark
    // that was on, as the empty-text step below shows.
    panel->setMemoText(QStringLiteral("明天交电费\n找老王"));
    EXPECT_EQ(panel->memoText(), QStringLiteral("明天交电费\n找老王"));
    EXPECT_EQ(memo()->toPlainText(), panel->memoText());
    EXPECT_FALSE(panel->memoModified()) << "text put in by the program is not a change";

    panel->setMemoModified(true);
    EXPECT_TRUE(panel->memoModified());
    panel->setMemoText(QString());
    EXPECT_EQ(panel->memoText(), QString());
    EXPECT_FALSE(panel->memoModified());

    showActive();
    panel->setMemoShown(true);
    memo()->setFocus();
    QTest::keyClicks(memo(), QStringLiteral("paper"));
    EXPECT_EQ(panel->memoText(), QStringLiteral("paper"));
    EXPECT_TRUE(panel->memoModified());
    panel->setMemoModified(false);
    EXPECT_FALSE(panel->memoModified());
}
