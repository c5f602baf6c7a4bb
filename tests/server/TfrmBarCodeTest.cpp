// The barcode dialog worked as the operator works it: what it opens with,
// the sample following each control, the spacing field, the question about
// card numbers that do not read back, and barcodes printed to a PDF,
// rasterised as a scanner sees paper and read back by a barcode reader.
#include "server/ui/TfrmBarCode.h"

#include "server/ui/THUBarcode39.h"
#include "server/ui/TPreviewForm.h"
#include "server/ui/TPrintService.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/support/FormControls.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>
#include <optional>

using namespace brenvik;

namespace {

using test::child;
using test::click;
using test::text;

// Runs a tool to its end and returns what it wrote; a missing tool or one
// that fails fails the test, naming the Debian package that brings it.
std::optional<QByteArray> runTool(const QString& program, const QStringList& arguments, const char* package,
                                  QList<int> goodExits = {0})
{
    // The program is looked up on the search path; an empty result means it is not installed.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        ADD_FAILURE() << program.toStdString() << " is missing: install the Debian package " << package
                      << " (scripts/install-deps does)";
        return std::nullopt;
    }
    QProcess process;
    // The arguments are passed as a list, so no shell quoting is involved.
    process.start(path, arguments);
    // Waits up to 60 seconds; a timeout, a crash or an exit code outside goodExits all count as
    // failure.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        !goodExits.contains(process.exitCode())) {
        // The failure names the full command and what it wrote to standard error, so a failure on
        // a build machine can be understood from the log alone.
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(u' ').toStdString() << " failed ("
                      << process.exitCode() << "): " << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    // Only standard output is returned; standard error is read only when the tool fails.
    return process.readAllStandardOutput();
}

// What a barcode reader finds on each page of the PDF: every page
// rasterised in grey at 300 dpi, then read by zbarimg (Code 39 only).
QList<QStringList> readBarcodes(const QString& pdf)
{
    // The page images are written to their own temporary directory and removed with it.
    test::TempDir pages;
    // Each page becomes page-N.png in grey at 300 dpi, which is sharp enough for the reader to
    // decode a Code 39 symbol.
    if (!runTool(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"), QStringLiteral("-png"), pdf,
                  pages.filePath(QStringLiteral("page"))},
                 "poppler-utils")) {
        // A rasterising failure has already been reported; the empty list then fails the
        // page-count checks of the caller.
        return {};
    }
    QList<QStringList> read;
    // The files are sorted by name so that the pages come out in the order of the PDF.
    const QStringList files = QDir(pages.path()).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name);
    // Each page is read on its own, so a page on which nothing is found still counts as a page
    // with no symbols.
    for (const QString& file : files) {
        // zbarimg ends with 4 when it found nothing on the page.
        const std::optional<QByteArray> found =
            runTool(QStringLiteral("zbarimg"),
                    {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                     QStringLiteral("-Scode39.enable"), pages.filePath(file)},
                    "zbar-tools", {0, 4});
        if (!found) {
            return {};
        }
        // With --raw the reader prints the data of each symbol on its own line; the trailing
        // newline leaves an empty string, which is removed.
        QStringList symbols = QString::fromUtf8(*found).split(u'\n');
        symbols.removeAll(QString());
        read.append(symbols);
    }
    return read;
}

// The symbols of a page, sorted, one text.
std::string symbolsText(QStringList symbols)
{
    // The list is taken by value and sorted, so the order in which the reader reports symbols on a
    // page does not affect the comparison.
    symbols.sort();
    return symbols.join(QStringLiteral(" | ")).toStdString();
}

class TfrmBarCodeTest : public ::testing::Test
{
protected:
    // Prints to a PDF on A4 with 10 mm margins on every side, which leaves a printable height of
    // 277 mm.
    TfrmBarCodeTest()
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                          QPageLayout::Millimeter));
    }

    ~TfrmBarCodeTest() override
    {
        // Every test also fails if the fake dialogs were used in a way they did not expect, for
        // example a message box with no answer queued.
        EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join(u'\n').toStdString();
    }

    QComboBox* combo(const char* name) { return child<QComboBox>(&dialog, name); }
    QLineEdit* edit(const char* name) { return child<QLineEdit>(&dialog, name); }
    void check(const char* name, bool checked) { child<QAbstractButton>(&dialog, name)->setChecked(checked); }
    // setText alone does not emit editingFinished, so it is emitted by hand for the dialog to
    // apply its rule for empty or zero input.
    void setSpacing(const QString& spacing)
    {
        edit("edtJian")->setText(spacing);
        Q_EMIT edit("edtJian")->editingFinished();
    }

    test::TempDir out;
    // Declared after out because it uses out's path, and members are initialised in the order they
    // are declared.
    const QString pdf = out.filePath(QStringLiteral("barcodes.pdf"));
    FakeDialogs dialogs;
    QPrinter printer{QPrinter::HighResolution};
    // The dialog is declared after the printer and the fake dialogs it is given, so both exist
    // before it is built and still exist while it is destroyed.
    TfrmBarCode dialog{BarCodeContext{dialogs, &printer}};
};

} // namespace

TEST_F(TfrmBarCodeTest, OpensOnTheSelectedMembersCardWithTheDesignedLook)
{
    // The driver runs this check once the dialog opens modally, and it ends by closing the dialog,
    // so open() returns.
    test::ModalDriver driver({[](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("打印条形码"));
        const THUBarcode39* bar = child<THUBarcode39>(w, "bcBar");
        EXPECT_EQ(bar->barStr(), QStringLiteral("C080"));
        EXPECT_EQ(bar->barcodeHeight(), 2);
        EXPECT_EQ(bar->printRate(), 1);
        EXPECT_TRUE(bar->showBarStr());
        EXPECT_FALSE(bar->checkWord());
        EXPECT_EQ(child<QGroupBox>(w, "gbSample")->title(), QStringLiteral("条形码示范:"));
        const std::pair<const char*, const char*> captions[] = {
            {"lblSign", "上标文:"},    {"lblHeadHeight", "上标文高度:"}, {"lblBarHeight", "条码高度:"},
            {"lblRate", "打印比例:"},  {"lblJian", "条码间距:"},         {"cbBarText", "显示条码字符"},
            {"cbCheck", "显示检查码"}, {"r1", "打印所有会员"},           {"r2", "打印选中的会员"},
            {"btnPrint", "打印(&P)"},  {"btnClose", "关闭(&C)"},         {"edtJian", "260"},
        };
        for (const auto& [name, caption] : captions) {
            EXPECT_EQ(text(w, name), QString::fromUtf8(caption)) << name;
        }
        // Each of the three combo boxes offers five choices.
        const std::pair<const char*, const char*> choices[] = {{"cbx1", "1"}, {"cbx2", "2"}, {"cbx3", "1"}};
        for (const auto& [name, current] : choices) {
            QComboBox* box = child<QComboBox>(w, name);
            EXPECT_EQ(box->count(), 5) << name;
            EXPECT_EQ(box->currentText(), QString::fromUtf8(current)) << name;
        }
        // The caption-height box stays disabled while the caption is empty.
        EXPECT_FALSE(child<QComboBox>(w, "cbx1")->isEnabled()) << "an empty caption";
        EXPECT_TRUE(child<QCheckBox>(w, "cbBarText")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(w, "cbCheck")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(w, "r1")->isChecked());
        click(w, "btnClose");
    }});
    // The second argument selects the card that the sample shows.
    EXPECT_EQ(dialog.open({QStringLiteral("C079"), QStringLiteral("C080")}, QStringLiteral("C080")), QDialog::Rejected);
    EXPECT_TRUE(driver.finished());
    EXPECT_TRUE(driver.leftOpen().isEmpty());
    // Closing prints nothing.
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(TfrmBarCodeTest, TheSampleFollowsEveryControlAtOnce)
{
    dialog.setCards({}, QStringLiteral("C080"));
    dialog.show();
    // A reference to the dialog's own sample widget, so every change made to the controls can be
    // read from it at once.
    const THUBarcode39& bar = dialog.sample();
    const int plain = bar.height();

    QTest::keyClicks(edit("edtSign"), QStringLiteral("VIP"));
    EXPECT_EQ(bar.headStr(), QStringLiteral("VIP"));
    EXPECT_TRUE(combo("cbx1")->isEnabled());
    // The height that one line of the caption adds, found by typing the caption.
    const int line = bar.height() - plain;
    EXPECT_GT(line, 0);
    combo("cbx1")->setCurrentIndex(2);
    // The third choice gives a caption three lines high, adding three times the one-line height.
    EXPECT_EQ(bar.headStrHeight(), 3);
    EXPECT_EQ(bar.height(), plain + 3 * line);
    combo("cbx2")->setCurrentIndex(4);
    EXPECT_EQ(bar.barPixels(), 60);
    // Growing by 36 as the bars become 60 pixels tall means they were 24 pixels before.
    EXPECT_EQ(bar.height(), plain + 3 * line + 36);
    combo("cbx3")->setCurrentIndex(3);
    EXPECT_EQ(bar.printRate(), 4);
    check("cbCheck", true);
    EXPECT_TRUE(bar.checkWord());
    // Turning on the check character adds K between C080 and the stop asterisk, seven symbols in
    // all, which is the factor of 7 in the expected width.
    EXPECT_EQ(bar.symbol(), QStringLiteral("*C080K*"));
    EXPECT_EQ(bar.width(), 7 * 23 + 7);
    check("cbBarText", false);
    EXPECT_FALSE(bar.showBarStr());
    EXPECT_EQ(bar.height(), 60 + 10);

    edit("edtSign")->clear();
    // Clearing the caption disables its height again and empties the sample's caption.
    EXPECT_FALSE(combo("cbx1")->isEnabled()) << "an empty caption";
    EXPECT_TRUE(bar.headStr().isEmpty());
}

TEST_F(TfrmBarCodeTest, TheSpacingTakesDigitsAndIs260WhenLeftEmptyOrZero)
{
    dialog.show();
    QLineEdit* spacing = edit("edtJian");
    spacing->clear();
    // The field takes only digits: the letter, the minus sign and the space are dropped as they
    // are typed, leaving 123.
    QTest::keyClicks(spacing, QStringLiteral("1a2-3 "));
    EXPECT_EQ(spacing->text(), QStringLiteral("123"));
    EXPECT_EQ(dialog.spacing(), 123);
    // Empty or all-zero input becomes 260 once editing finishes; any other number is kept as
    // typed, leading zeros included.
    const std::pair<const char*, const char*> left[] = {{"", "260"}, {"0", "260"}, {"000", "260"}, {"007", "007"}};
    for (const auto& [typed, kept] : left) {
        setSpacing(QString::fromUtf8(typed));
        EXPECT_EQ(spacing->text(), QString::fromUtf8(kept)) << typed;
    }
    // Leading zeros are kept in the field but not in the number, so 007 gives a spacing of 7.
    EXPECT_EQ(dialog.spacing(), 7);
}

TEST_F(TfrmBarCodeTest, CardsThatDoNotReadBackAreNamedInOneQuestion)
{
    // Lower case, an empty number, an underscore and # cannot be printed as they stand; C080 can.
    dialog.setCards(
        {QStringLiteral("C080"), QStringLiteral("c081"), QString(), QStringLiteral("VIP_7"), QStringLiteral("A#1")},
        QStringLiteral("C080"));
    dialogs.answerMessage(Dialogs::Button::No);
    // Answering No prints nothing, and print() reports that.
    EXPECT_FALSE(dialog.print());
    EXPECT_FALSE(QFile::exists(pdf)) << "nothing printed";
    ASSERT_EQ(dialogs.shown().size(), 1);
    const FakeDialogs::ShownBox& box = dialogs.shown()[0];
    EXPECT_EQ(box.title, QStringLiteral("Mimbo问问你"));
    EXPECT_EQ(box.buttons, Dialogs::Buttons::YesNo);
    // The numbers are joined with 、 on a line of their own, in list order; the empty number is not
    // named among them.
    EXPECT_TRUE(box.text.contains(QStringLiteral("\nc081、VIP_7、A#1\n"))) << box.text.toStdString();
    EXPECT_FALSE(box.text.contains(QStringLiteral("C080")));

    // The selected member's card reads back: no question.
    check("r2", true);
    // Only the selected card is printed, and it reads back, so no further question is asked.
    EXPECT_TRUE(dialog.print());
    EXPECT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(QFile::exists(pdf));

    // Many are counted after the first twenty.
    QStringList many;
    // 25 lower-case numbers, none of which read back as typed.
    for (int i = 0; i < 25; ++i) {
        many.append(QStringLiteral("a%1").arg(i));
    }
    dialog.setCards(many, QString());
    check("r1", true);
    dialogs.answerMessage(Dialogs::Button::No);
    EXPECT_FALSE(dialog.print());
    ASSERT_EQ(dialogs.shown().size(), 2);
    const QString named = dialogs.shown()[1].text;
    EXPECT_TRUE(named.contains(QStringLiteral("a0、a1、"))) << named.toStdString();
    // The twentieth name, a19, is followed by the total count of 25.
    EXPECT_TRUE(named.contains(QStringLiteral("a19等25个\n"))) << named.toStdString();
    EXPECT_FALSE(named.contains(QStringLiteral("a20"))) << named.toStdString();
}

// Six cards, three to a page, with every character of the set; module
// widths on a 1200 dpi printer at print scale 1 (one device pixel would be
// far too thin to read).
TEST_F(TfrmBarCodeTest, EveryCardReadsBackFromPaperWithAndWithoutTheCheckCharacter)
{
    const QStringList cards = {
        QStringLiteral("C080"),          QStringLiteral("0123456789"),   QStringLiteral("ABCDEFGHIJKLM"),
        QStringLiteral("NOPQRSTUVWXYZ"), QStringLiteral("A-B.C D/E+F%"), QStringLiteral("c081"),
    };
    struct Run
    {
        bool checkWord;
        QList<QStringList> pages;
    };
    const Run runs[] = {
        {false,
         {{QStringLiteral("C080"), QStringLiteral("0123456789"), QStringLiteral("ABCDEFGHIJKLM")},
          {QStringLiteral("NOPQRSTUVWXYZ"), QStringLiteral("A-B.C D/E+F%"), QStringLiteral("C081")}}},
        {true,
         {{QStringLiteral("C080K"), QStringLiteral("01234567892"), QStringLiteral("ABCDEFGHIJKLM-")},
          {QStringLiteral("NOPQRSTUVWXYZX"), QStringLiteral("A-B.C D/E+F%8"), QStringLiteral("C081L")}}},
    };
    dialog.setCards(cards, QStringLiteral("C080"));
    // 277 mm at 1200 dpi is about 13,087 pixels; three spacings of 4,000 fit on a page and a
    // fourth does not, so six cards fill two pages.
    setSpacing(QStringLiteral("4000")); // 277 mm at 1200 dpi: three a page
    for (const Run& run : runs) {
        SCOPED_TRACE(run.checkWord ? "with the check character" : "without");
        const QString file = out.filePath(run.checkWord ? QStringLiteral("checked.pdf") : QStringLiteral("plain.pdf"));
        // Each run writes to its own file, so the two runs are read back separately.
        printer.setOutputFileName(file);
        check("cbCheck", run.checkWord);
        // The Yes lets c081 print in upper case.
        dialogs.answerMessage(Dialogs::Button::Yes); // "c081" prints as "C081"
        ASSERT_TRUE(dialog.print());
        const QList<QStringList> read = readBarcodes(file);
        // One list of symbols per page of the file.
        ASSERT_EQ(read.size(), run.pages.size());
        for (qsizetype page = 0; page < read.size(); ++page) {
            EXPECT_EQ(symbolsText(read[page]), symbolsText(run.pages[page])) << "page " << page + 1;
        }
    }
    // One question per run, both about c081.
    EXPECT_EQ(dialogs.shown().size(), 2);
}

TEST_F(TfrmBarCodeTest, TheSelectedMemberPrintsAloneOnOnePage)
{
    // The selection is given in lower case while the list holds C080; the page must still show
    // only that card.
    dialog.setCards({QStringLiteral("C079"), QStringLiteral("C080"), QStringLiteral("C081")}, QStringLiteral("c080"));
    check("r2", true);
    combo("cbx3")->setCurrentIndex(4);
    dialogs.answerMessage(Dialogs::Button::Yes);
    // A Yes is queued before printing.
    ASSERT_TRUE(dialog.print());
    const QList<QStringList> read = readBarcodes(pdf);
    ASSERT_EQ(read.size(), 1);
    // The other two cards in the list do not appear on the page.
    EXPECT_EQ(symbolsText(read[0]), "C080");
}

TEST_F(TfrmBarCodeTest, WithoutAPrinterTheBarcodesGoToThePreview)
{
    // With no printer in the context, print() fills a preview instead of printing.
    TfrmBarCode previewing(BarCodeContext{dialogs});
    previewing.setCards({QStringLiteral("C079"), QStringLiteral("C080")}, QStringLiteral("C080"));
    EXPECT_TRUE(previewing.print());
    TPrintService& service = previewing.printService();
    TPreviewForm* preview = service.previewForm();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("条形码打印预览"));
    // Both cards fit on one page of the preview.
    EXPECT_EQ(service.PageCount(), 1);
    // "立即打印" prints what the preview shows.
    const QString pdf = out.filePath(QStringLiteral("preview.pdf"));
    // The preview's own printer is pointed at a PDF, so its print button produces a file that can
    // be read back.
    service.printer().setOutputFormat(QPrinter::PdfFormat);
    service.printer().setOutputFileName(pdf);
    test::click(preview, "btnPrint");
    const QList<QStringList> read = readBarcodes(pdf);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(symbolsText(read[0]), "C079 | C080");
    // The preview is closed here, before the test ends.
    preview->close();
}
