// The "ODBC Error" dialog: its caption and buttons, walking the diagnostics
// with clicks, and the reporter that shows it modally.
#include "common/db/qt/OdbcErrorDialog.h"

#include "common/db/EDataSourceError.h"
#include "common/db/qt/QtDataSourceErrorReporter.h"
#include "tests/support/ModalDriver.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <ostream>

// gtest prints QString values through this overload, so failed comparisons show quoted text
// instead of gtest's default byte dump.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace brenvik {
namespace {

// Three entries, so that the middle one can be shown with both Back and Next enabled.
const QStringList threeDiagnostics = {
    QStringLiteral("[unixODBC][Driver Manager]Data source name not found and no default driver specified"),
    QStringLiteral("表 userlist 不存在"),
    QStringLiteral("[IM002]"),
};

// What the dialog shows right now.
struct Shown
{
    // The text of the read-only memMessage box and whether btnBack and btnNext are enabled. The
    // defaulted == lets one EXPECT_EQ compare all three.
    QString text;
    bool back = false;
    bool next = false;

    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& shown, std::ostream* out)
{
    *out << '"' << shown.text.toStdString() << "\" back " << (shown.back ? "on" : "off") << " next "
         << (shown.next ? "on" : "off");
}

// Looks up a push button by object name. A missing one is recorded as a non-fatal failure and null
// is returned; click checks for that null before use.
QPushButton* button(QWidget* dialog, const char* name)
{
    auto* found = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// A missing text box fails the test and yields a default Shown rather than reading through a null
// pointer.
Shown shown(QWidget* dialog)
{
    auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("memMessage"));
    EXPECT_NE(text, nullptr);
    if (text == nullptr) {
        return {};
    }
    EXPECT_TRUE(text->isReadOnly());
    return {text->toPlainText(), button(dialog, "btnBack")->isEnabled(), button(dialog, "btnNext")->isEnabled()};
}

// Clicks through QTest, so the button reacts as to a real mouse press. A missing button is
// skipped, since button() has already recorded the failure.
void click(QWidget* dialog, const char* name)
{
    if (QPushButton* found = button(dialog, name)) {
        QTest::mouseClick(found, Qt::LeftButton);
    }
}

TEST(OdbcErrorDialog, HasItsCaptionAndButtons)
{
    OdbcErrorDialog dialog{EDataSourceError(threeDiagnostics)};
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ODBC Error"));
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(button(&dialog, "btnBack")->text(), QStringLiteral("< &Back"));
    EXPECT_EQ(button(&dialog, "btnNext")->text(), QStringLiteral("Next >"));
    EXPECT_EQ(button(&dialog, "btnOK")->text(), QStringLiteral("OK"));
    EXPECT_TRUE(button(&dialog, "btnOK")->isDefault());
}

TEST(OdbcErrorDialog, BackAndNextWalkTheDiagnosticsAndStopAtTheEnds)
{
    OdbcErrorDialog dialog{EDataSourceError(threeDiagnostics)};
    dialog.show();
    EXPECT_EQ(shown(&dialog), (Shown{threeDiagnostics[0], false, true}));

    struct Step
    {
        const char* click;
        Shown expected;
    };
    // Clicks on a disabled button change nothing.
    const Step steps[] = {
        {"btnBack", {threeDiagnostics[0], false, true}}, {"btnNext", {threeDiagnostics[1], true, true}},
        {"btnNext", {threeDiagnostics[2], true, false}}, {"btnNext", {threeDiagnostics[2], true, false}},
        {"btnBack", {threeDiagnostics[1], true, true}},  {"btnBack", {threeDiagnostics[0], false, true}},
        {"btnNext", {threeDiagnostics[1], true, true}},
    };
    // The steps trace the index. Back at 0 stays at 0, Next moves 0→1→2, another Next at 2 stays
    // at 2, then Back returns 2→1→0. Each end disables only its own button.
    for (const Step& step : steps) {
        click(&dialog, step.click);
        EXPECT_EQ(shown(&dialog), step.expected) << "after " << step.click;
    }
    // Back and Next never close the dialog.
    EXPECT_TRUE(dialog.isVisible());
}

TEST(OdbcErrorDialog, ButtonsAtTheEndsOfShortLists)
{
    struct Case
    {
        QStringList diagnostics;
        Shown expected;
    };
    // An empty list shows empty text with both buttons off. A single diagnostic also disables
    // both. Two diagnostics start on the first with only Next on.
    const Case cases[] = {
        {{}, {QString(), false, false}},
        {{QStringLiteral("database is locked")}, {QStringLiteral("database is locked"), false, false}},
        {{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("a"), false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diagnostics.join(u'|').toStdString());
        OdbcErrorDialog dialog{EDataSourceError(c.diagnostics)};
        dialog.show();
        EXPECT_EQ(shown(&dialog), c.expected);
    }
}

TEST(OdbcErrorDialog, TheReporterShowsTheDialogModallyUntilOK)
{
    QWidget window;
    window.show();
    QtDataSourceErrorReporter reporter(&window);
    // ModalDriver runs this step inside the modal loop that report() enters, so report() returns
    // only after the step clicks OK. finished() confirms the step ran, and leftOpen() must be
    // empty afterwards.
    test::ModalDriver driver({[&](QWidget* modal) {
        EXPECT_NE(qobject_cast<OdbcErrorDialog*>(modal), nullptr) << modal->metaObject()->className();
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("ODBC Error"));
        // A reporter built with a window shows the dialog as that window's child.
        EXPECT_EQ(modal->parentWidget(), &window);
        EXPECT_EQ(shown(modal), (Shown{threeDiagnostics[0], false, true}));
        click(modal, "btnNext");
        click(modal, "btnNext");
        EXPECT_EQ(shown(modal), (Shown{threeDiagnostics[2], true, false}));
        click(modal, "btnOK");
    }});
    reporter.report(EDataSourceError(threeDiagnostics));
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(driver.leftOpen(), QStringList());
}

TEST(OdbcErrorDialog, EscapeClosesItLikeOK)
{
    // A reporter with no window still shows the dialog. Escape closes it as OK does, which lets
    // report() return.
    QtDataSourceErrorReporter reporter;
    test::ModalDriver driver({[](QWidget* modal) {
        QTest::keyClick(modal, Qt::Key_Escape);
    }});
    reporter.report(EDataSourceError({QStringLiteral("database is locked")}));
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(driver.leftOpen(), QStringList());
}

} // namespace
} // namespace brenvik
