/*
 * Drives the three charge windows through their widgets, found by object name. FakeDialogs answers
 * message boxes, and ModalDriver runs steps on windows that open modally. TfrmAttShou builds one
 * new item from the price list. TfrmAtt edits a computer's bill in memory and writes the file only
 * on confirm. TfrmFujia edits the price list held by a ServerCore and saves it to Attach.lst only
 * when saving is clicked. Files live in a temporary folder and are compared byte for byte with
 * AnsiText-encoded expectations.
 */
#include "common/AnsiText.h"
#include "common/Clock.h"
#include "server/charges/AttachBill.h"
#include "server/charges/AttachItems.h"
#include "server/core/ServerCore.h"
#include "server/ui/TfrmAtt.h"
#include "server/ui/TfrmAttShou.h"
#include "server/ui/TfrmFujia.h"
#include "tests/fakes/FakeAutostart.h"
#include "tests/fakes/FakeDataSourceErrorReporter.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakeHostName.h"
#include "tests/fakes/FakeLauncher.h"
#include "tests/fakes/FakeSessionProgram.h"
#include "tests/fakes/FakeSoundPlayer.h"
#include "tests/fakes/TestClock.h"
#include "tests/server/CoreFakes.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

QByteArray gb(const char* text)
{
    return AnsiText::encode(QString::fromUtf8(text));
}

template <typename T> T* child(const QWidget& window, const char* name)
{
    // Searches all descendants by object name, and a missing widget adds a failure that names it.
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void click(const QWidget& window, const char* button)
{
    // A real mouse click, so the button's clicked handling runs as it does for the operator.
    QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
}

QStringList headers(const QTreeWidget& list)
{
    QStringList texts;
    for (int column = 0; column < list.columnCount(); ++column) {
        // Collects the header text of every column, left to right.
        texts.append(list.headerItem()->text(column));
    }
    return texts;
}

QStringList rowTexts(const QTreeWidget& list, int row)
{
    QStringList texts;
    for (int column = 0; column < list.columnCount(); ++column) {
        // The row must exist, because topLevelItem gives null past the end.
        texts.append(list.topLevelItem(row)->text(column));
    }
    return texts;
}

// Fills "添加收费项目" and confirms it.
test::ModalDriver::Step addItem(const char* name, const char* price, int quantity)
{
    // The step captures by value because it runs later, once the modal window opens.
    return [=](QWidget* modal) {
        // An ASSERT here returns from this step only and skips the rest of its fields.
        ASSERT_EQ(modal->objectName(), s("TfrmAttShou"));
        child<QComboBox>(*modal, "cbxSubject")->setEditText(s(name));
        child<QLineEdit>(*modal, "edtFee")->setText(s(price));
        child<QSpinBox>(*modal, "SpinEdit1")->setValue(quantity);
        click(*modal, "btnOK");
    };
}

class AttachWindowsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Every test ends by failing on any problem that FakeDialogs recorded.
        EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join(u'\n').toStdString();
    }

    // Shared by every test; entry 1 is 红牛 at 6, and several checks rely on its position.
    const AttachPriceList priceList{{s("可乐"), s("2.50")}, {s("红牛"), s("6")}, {s("打印"), s("0.5")}};
    test::TempDir dir;
    FakeDialogs dialogs;
};

} // namespace

TEST_F(AttachWindowsTest, TheNewItemWindowShowsThePriceListAndItsControls)
{
    TfrmAttShou window(priceList, dialogs);
    EXPECT_EQ(window.windowTitle(), s("添加收费项目"));
    auto* subject = child<QComboBox>(window, "cbxSubject");
    ASSERT_EQ(subject->count(), 3);
    EXPECT_EQ(subject->itemText(1), s("红牛"));
    EXPECT_TRUE(subject->isEditable());
    EXPECT_TRUE(subject->currentText().isEmpty());
    auto* quantity = child<QSpinBox>(window, "SpinEdit1");
    EXPECT_EQ(quantity->value(), 1);
    EXPECT_EQ(quantity->minimum(), 1);
    EXPECT_EQ(quantity->maximum(), 9999);
    EXPECT_EQ(child<QLabel>(window, "lblHint")->text(),
              s("提示：收费项目您可以在“机房管理”菜单中的“附加项目收费”中添加、删除或修改。"));
    EXPECT_EQ(child<QPushButton>(window, "btnOK")->text(), s("确认(&O)"));
    EXPECT_EQ(child<QPushButton>(window, "btnCancel")->text(), s("放弃(&C)"));

    // A name of the list, chosen or typed, brings its price; any other name leaves the price alone.
    auto* fee = child<QLineEdit>(window, "edtFee");
    subject->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, so the signal is emitted here as a user's
    // choice would emit it.
    Q_EMIT subject->activated(1);
    EXPECT_EQ(fee->text(), s("6"));
    // Typing a listed name fills in its price, while typing a name that is not listed leaves the
    // last price.
    subject->setEditText(s("打印"));
    EXPECT_EQ(fee->text(), s("0.5"));
    subject->setEditText(s("打印纸"));
    EXPECT_EQ(fee->text(), s("0.5"));
    EXPECT_EQ(subject->count(), 3) << "typed names do not join the list";

    // The price takes digits and one point.
    fee->clear();
    fee->setFocus();
    // Keys the field does not accept are dropped, so typing 1a2.5.0 leaves 12.50, without the
    // letter or the second point.
    QTest::keyClicks(fee, QStringLiteral("1a2.5.0"));
    EXPECT_EQ(fee->text(), s("12.50"));
}

TEST_F(AttachWindowsTest, ConfirmingTheNewItem)
{
    struct Case
    {
        const char* label;
        const char* name;
        const char* price;
        int quantity;
        const char* message; // null: accepted
        Dialogs::Icon icon;
        AttachItem item;
    };
    // A blank name of two spaces counts as no name, and the four refusals about names or a missing
    // price are warnings while a price of only a point is an error. Accepted cases show the total:
    // 2.50 × 3 = 7.5, and the trimmed typed name at 0.0001 × 9999 = 0.9999.
    const Case cases[] = {
        {"no name", "  ", "2", 1, "请输入或选择收费项目", Dialogs::Icon::Warning, {}},
        {"no price", "可乐", "", 1, "请输入单价", Dialogs::Icon::Warning, {}},
        {"a line break in the name", "可\n乐", "2", 1, "换行", Dialogs::Icon::Warning, {}},
        {"the mark of moved fees", "PC02的上机费{F}", "2", 1, "{F}", Dialogs::Icon::Warning, {}},
        {"a price that is only a point", "可乐", ".", 1, "不是有效的单价", Dialogs::Icon::Error, {}},
        {"2.50 × 3", "可乐", "2.50", 3, nullptr, Dialogs::Icon::None, {s("可乐"), s("2.50"), s("3"), s("7.5")}},
        {"a typed item, largest quantity",
         " 网费补差 ",
         "0.0001",
         9999,
         nullptr,
         Dialogs::Icon::None,
         {s("网费补差"), s("0.0001"), s("9999"), s("0.9999")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // One FakeDialogs spans the loop, so its record and answers are cleared for each case.
        dialogs.clear();
        TfrmAttShou window(priceList, dialogs);
        // Shown, so that isVisible can tell whether the window stayed open after a refusal.
        window.show();
        child<QComboBox>(window, "cbxSubject")->setEditText(s(c.name));
        child<QLineEdit>(window, "edtFee")->setText(s(c.price));
        child<QSpinBox>(window, "SpinEdit1")->setValue(c.quantity);
        if (c.message != nullptr) {
            // An Ok answer is queued only where a message box is expected.
            dialogs.answerMessage(Dialogs::Button::Ok);
        }
        click(window, "btnOK");
        if (c.message == nullptr) {
            EXPECT_EQ(window.result(), QDialog::Accepted);
            EXPECT_EQ(window.item(), c.item);
            EXPECT_TRUE(dialogs.shown().isEmpty());
            continue;
        }
        EXPECT_TRUE(window.isVisible()) << "the window stays for a correction";
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_TRUE(dialogs.shown().at(0).text.contains(s(c.message))) << dialogs.shown().at(0).text.toStdString();
        EXPECT_EQ(dialogs.shown().at(0).icon, c.icon);
        // Only warnings have their title checked.
        if (c.icon == Dialogs::Icon::Warning) {
            EXPECT_EQ(dialogs.shown().at(0).title, s("提示"));
        }
    }
}

TEST_F(AttachWindowsTest, TheBillWindowOfAComputerWithoutChargesConfirmsToAnEmptyFile)
{
    // PC05 has no bill, so the list is empty and the delete button stays disabled with nothing
    // selected.
    TfrmAtt window(dir.path(), s("PC05"), priceList, dialogs);
    EXPECT_EQ(window.windowTitle(), s("附加费用"));
    EXPECT_EQ(child<QLabel>(window, "Label1")->text(), s("PC05"));
    auto* list = child<QTreeWidget>(window, "lvList");
    EXPECT_EQ(headers(*list), (QStringList{s("附加费用项目名称"), s("单价"), s("数量"), s("总计")}));
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(child<QPushButton>(window, "btnAdd")->text(), s("添加一个附加收费项目"));
    EXPECT_EQ(child<QPushButton>(window, "btnDel")->text(), s("删除当前收费项目"));
    EXPECT_FALSE(child<QPushButton>(window, "btnDel")->isEnabled());
    window.show();
    click(window, "btnOK");
    EXPECT_EQ(window.result(), QDialog::Accepted);
    // Confirming with no items still leaves an empty bill file.
    EXPECT_TRUE(QFile::exists(AttachBill::filePath(dir.path(), s("PC05"))));
    EXPECT_TRUE(dir.read(s("PC05.att")).isEmpty());
}

TEST_F(AttachWindowsTest, ItemsAddedAreWrittenOnConfirmAndDroppedOnCancel)
{
    // A bill that holds one moved fee and must survive both passes.
    const QByteArray before = gb("PC02的上机费{F}\r\n6.5\r\n1\r\n6.5\r\n");
    // Cancelled first, then confirmed; the bill is rewritten before each pass, so both passes
    // start alike.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        dir.write(s("PC01.att"), before);
        TfrmAtt window(dir.path(), s("PC01"), priceList, dialogs);
        auto* list = child<QTreeWidget>(window, "lvList");
        ASSERT_EQ(list->topLevelItemCount(), 1);
        EXPECT_EQ(rowTexts(*list, 0), (QStringList{s("PC02的上机费{F}"), s("6.5"), s("1"), s("6.5")}));
        window.show();

        {
            // Each driver lives in its own scope, so its steps are checked as finished before the
            // next click.
            test::ModalDriver driver({addItem("可乐", "2.50", 3)});
            click(window, "btnAdd");
            EXPECT_TRUE(driver.finished());
        }
        {
            // An add that is given up adds nothing.
            test::ModalDriver giveUp({[](QWidget* modal) {
                click(*modal, "btnCancel");
            }});
            click(window, "btnAdd");
            EXPECT_TRUE(giveUp.finished());
        }
        ASSERT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(rowTexts(*list, 1), (QStringList{s("可乐"), s("2.50"), s("3"), s("7.5")}));
        // Nothing is written before the bill is confirmed.
        EXPECT_EQ(dir.read(s("PC01.att")), before);

        // Confirming writes the old bytes plus the new item, giving a total of 6.5 + 7.5 = 14 with
        // 6.5 of it moved. Cancelling leaves the file as it was.
        click(window, confirm ? "btnOK" : "btnCancel");
        EXPECT_FALSE(window.isVisible());
        if (confirm) {
            EXPECT_EQ(dir.read(s("PC01.att")), before + gb("可乐\r\n2.50\r\n3\r\n7.5\r\n"));
            EXPECT_EQ(AttachTotal(dir.path(), s("PC01")).valueOr(Money()), *Money::parse(s("14")));
            EXPECT_EQ(TransferredTotal(dir.path(), s("PC01")).valueOr(Money()), *Money::parse(s("6.5")));
        } else {
            EXPECT_EQ(dir.read(s("PC01.att")), before);
        }
    }
}

TEST_F(AttachWindowsTest, DeletingAnItemAsksFirst)
{
    const QByteArray before = gb("可乐\r\n2\r\n1\r\n2\r\n瓜子\r\n3\r\n2\r\n6\r\n");
    dir.write(s("PC01.att"), before);
    TfrmAtt window(dir.path(), s("PC01"), priceList, dialogs);
    window.show();
    auto* list = child<QTreeWidget>(window, "lvList");
    auto* del = child<QPushButton>(window, "btnDel");
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_TRUE(del->isEnabled());

    // A No answer keeps both rows; the Yes that follows removes the selected first row.
    dialogs.answerMessage(Dialogs::Button::No);
    click(window, "btnDel");
    EXPECT_EQ(list->topLevelItemCount(), 2);
    dialogs.answerMessage(Dialogs::Button::Yes);
    click(window, "btnDel");
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown().at(1).text, s("是否真要删除选定的收费项目？"));
    EXPECT_EQ(dialogs.shown().at(1).title, s("询问"));
    EXPECT_EQ(dialogs.shown().at(1).buttons, Dialogs::Buttons::YesNo);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), s("瓜子"));
    EXPECT_EQ(dir.read(s("PC01.att")), before) << "the file changes only on confirm";

    click(window, "btnOK");
    // After confirming, the file holds only the item that remains.
    EXPECT_EQ(dir.read(s("PC01.att")), gb("瓜子\r\n3\r\n2\r\n6\r\n"));
}

TEST_F(AttachWindowsTest, ABrokenBillOpensAndCanBeRepaired)
{
    // The first item's total is not money, so AttachTotal fails, yet the window loads both items
    // without a load error.
    dir.write(s("PC01.att"), gb("可乐\r\n2\r\n1\r\n两元\r\n瓜子\r\n3\r\n1\r\n3\r\n"));
    ASSERT_FALSE(AttachTotal(dir.path(), s("PC01")).ok());
    TfrmAtt window(dir.path(), s("PC01"), priceList, dialogs);
    EXPECT_TRUE(window.loadError().isEmpty());
    window.show();
    auto* list = child<QTreeWidget>(window, "lvList");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    list->setCurrentItem(list->topLevelItem(0));
    dialogs.answerMessage(Dialogs::Button::Yes);
    click(window, "btnDel");
    click(window, "btnOK");
    const Result<Money> total = AttachTotal(dir.path(), s("PC01"));
    ASSERT_TRUE(total.ok()) << total.error().toStdString();
    // With the broken item deleted and the bill confirmed, only 瓜子 at 3 remains.
    EXPECT_EQ(*total, Money::fromYuan(3));
}

TEST_F(AttachWindowsTest, OpeningTheBillOfANameThatCannotBeAFileSaysSoAndOpensNothing)
{
    // The answer for the error box, which names the refused computer.
    dialogs.answerMessage(Dialogs::Button::Ok);
    EXPECT_FALSE(TfrmAtt::openBill(dir.path(), s("a/b"), priceList, dialogs));
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().at(0).icon, Dialogs::Icon::Error);
    EXPECT_TRUE(dialogs.shown().at(0).text.contains(s("a/b")));
}

TEST_F(AttachWindowsTest, OpenBillRunsTheWindowModallyForOneComputer)
{
    // The first step runs on TfrmAtt and clicks add, which opens TfrmAttShou for the second step;
    // once that step confirms, the first step goes on to click OK.
    test::ModalDriver driver({[](QWidget* modal) {
                                  EXPECT_EQ(modal->objectName(), s("TfrmAtt"));
                                  EXPECT_EQ(child<QLabel>(*modal, "Label1")->text(), s("PC03"));
                                  click(*modal, "btnAdd");
                                  click(*modal, "btnOK");
                              },
                              addItem("红牛", "6", 2)});
    // openBill returns true after the confirm, and the bill holds 6 × 2 = 12.
    EXPECT_TRUE(TfrmAtt::openBill(dir.path(), s("PC03"), priceList, dialogs));
    EXPECT_TRUE(driver.finished());
    // No modal window is left open once openBill returns.
    EXPECT_TRUE(driver.leftOpen().isEmpty());
    EXPECT_EQ(dir.read(s("PC03.att")), gb("红牛\r\n6\r\n2\r\n12\r\n"));
}

namespace {

// The editor on a core of its own, which holds the list.
class TfrmFujiaTest : public AttachWindowsTest, protected test::CoreFakes
{
protected:
    // The price list file as it is, read as Server reads it at start-up.
    void startCore(const AttachPriceList& items)
    {
        ASSERT_TRUE(AttachItems::save(dir.path(), items).ok());
        // Saves the list first so that loadSettings reads it into the core, as at start-up.
        core.loadSettings();
    }

    QLineEdit* field(const TfrmFujia& window, const char* name)
    {
        // Fields of rows left behind are deleted once the event loop runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto fields = window.findChildren<QLineEdit*>(QString::fromLatin1(name));
        // Exactly one field of that name should remain once the old strips are gone.
        EXPECT_EQ(fields.size(), 1) << name;
        return fields.isEmpty() ? nullptr : fields.first();
    }

    TestClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    // Declared after clock, so the core is built once the clock exists; dir, from the base class,
    // is already made.
    ServerCore core{platform(clock), {dir.path(), {}, {}, {}}};
};

} // namespace

TEST_F(TfrmFujiaTest, EditingAddingDeletingAndSavingThePriceList)
{
    startCore(priceList);
    TfrmFujia window(core, dialogs);
    EXPECT_EQ(window.windowTitle(), s("附加费用管理"));
    EXPECT_EQ(child<QLabel>(window, "lblReminder")->text(), s("做完了修改记着要保存哦！ ^_^"));
    EXPECT_EQ(child<QPushButton>(window, "btnSave")->text(), s("保存"));
    EXPECT_EQ(child<QPushButton>(window, "btnAdd")->text(), s("添加"));
    EXPECT_EQ(child<QPushButton>(window, "btnDel")->text(), s("删除"));
    auto* list = child<QTreeWidget>(window, "lvList");
    EXPECT_EQ(headers(*list), (QStringList{s("收费项目"), s("费用(元)")}));
    // The list the core read at start-up, shown as soon as the window is created.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(rowTexts(*list, 2), (QStringList{s("打印"), s("0.5")}));
    window.show();

    // The edit strip over the selected row writes every change at once.
    list->setCurrentItem(list->topLevelItem(1));
    QLineEdit* name = field(window, "edtItemName");
    QLineEdit* price = field(window, "edtItemFee");
    ASSERT_TRUE(name && price);
    EXPECT_EQ(name->text(), s("红牛"));
    // Each edit reaches core.priceList at once, before any save.
    name->setText(s("红牛(罐)"));
    price->clear();
    price->setFocus();
    // The letter and the second point are dropped, so the price becomes 6.50.
    QTest::keyClicks(price, QStringLiteral("6x.5.0"));
    EXPECT_EQ(core.priceList().at(1), (AttachPriceItem{s("红牛(罐)"), s("6.50")}));
    EXPECT_EQ(rowTexts(*list, 1), (QStringList{s("红牛(罐)"), s("6.50")}));

    // Moving to another row moves the strip.
    list->setCurrentItem(list->topLevelItem(0));
    ASSERT_NE(field(window, "edtItemName"), nullptr);
    EXPECT_EQ(field(window, "edtItemName")->text(), s("可乐"));

    // Add appends a default row with the price 0 and selects it, so the strip moves to it.
    click(window, "btnAdd");
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(rowTexts(*list, 3), (QStringList{s("新增收费项目"), s("0")}));
    EXPECT_EQ(list->currentItem(), list->topLevelItem(3));
    field(window, "edtItemName")->setText(s("瓜子"));

    list->setCurrentItem(list->topLevelItem(2));
    // No keeps all four rows; the Yes that follows deletes row 2, 打印.
    dialogs.answerMessage(Dialogs::Button::No);
    click(window, "btnDel");
    EXPECT_EQ(list->topLevelItemCount(), 4);
    dialogs.answerMessage(Dialogs::Button::Yes);
    click(window, "btnDel");
    EXPECT_EQ(dialogs.shown().at(1).text, s("您真要删除选中的项目吗？"));
    EXPECT_EQ(dialogs.shown().at(1).title, s("询问"));
    EXPECT_EQ(list->topLevelItemCount(), 3);

    // Nothing reaches the file before "保存".
    EXPECT_EQ(AttachItems::load(dir.path()).valueOr({}), priceList);
    click(window, "btnSave");
    // The file holds three pairs: the renamed entry, the first entry unchanged, and the new row
    // renamed with its price 0.
    EXPECT_EQ(dir.read(s("Attach.lst")), gb("可乐\r\n2.50\r\n红牛(罐)\r\n6.50\r\n瓜子\r\n0\r\n"));
}

TEST_F(TfrmFujiaTest, ChangesNotSavedAreGoneTheNextTimeItShows)
{
    startCore(priceList);
    TfrmFujia window(core, dialogs);
    window.show();
    click(window, "btnAdd");
    // The added row is in the core's list at once, though nothing has been saved.
    EXPECT_EQ(core.priceList().size(), 4);
    window.hide();
    // Until it shows again, the list is as the operator left it.
    EXPECT_EQ(core.priceList().size(), 4);

    // Changed on disk meanwhile: the window shows the file.
    ASSERT_TRUE(AttachItems::save(dir.path(), {{s("矿泉水"), s("1.5")}}).ok());
    // Showing again reloads the file, so the unsaved row is gone and the new file content replaces
    // it.
    window.show();
    EXPECT_EQ(core.priceList(), (AttachPriceList{{s("矿泉水"), s("1.5")}}));
    // Pending deletions run first, so editors from before are not counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChildren<QLineEdit*>().size(), 0) << "no edit strip without a selection";
}

TEST_F(TfrmFujiaTest, ANameWithALineBreakIsNotSaved)
{
    startCore(priceList);
    const QByteArray before = dir.read(s("Attach.lst"));
    TfrmFujia window(core, dialogs);
    window.show();
    auto* list = child<QTreeWidget>(window, "lvList");
    for (const char* bad : {"可\n乐", "可乐{F}", " "}) {
        SCOPED_TRACE(bad);
        // Selecting another row and then row 0 puts a fresh strip over row 0, and moving away
        // again leaves the bad name in the list.
        list->setCurrentItem(list->topLevelItem(2));
        list->setCurrentItem(list->topLevelItem(0));
        field(window, "edtItemName")->setText(s(bad));
        list->setCurrentItem(list->topLevelItem(2));
        dialogs.clear();
        dialogs.answerMessage(Dialogs::Button::Ok);
        click(window, "btnSave");
        ASSERT_EQ(dialogs.shown().size(), 1);
        // The message numbers the items from 1, and the whitespace-only name is refused like the
        // other two.
        EXPECT_TRUE(dialogs.shown().at(0).text.startsWith(s("第 1 个收费项目无法保存")))
            << dialogs.shown().at(0).text.toStdString();
        EXPECT_EQ(dialogs.shown().at(0).icon, Dialogs::Icon::Warning);
        // The offending item is selected for the operator to correct.
        EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
        EXPECT_EQ(dir.read(s("Attach.lst")), before);
    }
}

TEST_F(TfrmFujiaTest, TheBillWindowsOfferTheListAsTheEditorHoldsIt)
{
    // There is no price list file, so the core's list starts empty and the added row is its only
    // entry.
    core.loadSettings(); // no price list file
    TfrmFujia editor(core, dialogs);
    editor.show();
    click(editor, "btnAdd");
    editor.hide();
    // Built from the core's list as the editor left it, the unsaved row included.
    TfrmAttShou add(core.priceList(), dialogs);
    auto* subject = child<QComboBox>(add, "cbxSubject");
    ASSERT_EQ(subject->count(), 1);
    subject->setEditText(s("新增收费项目"));
    // Typing the added row's name brings its price, 0.
    EXPECT_EQ(child<QLineEdit>(add, "edtFee")->text(), s("0"));
}
