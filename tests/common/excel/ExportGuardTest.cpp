// What an export shows when the Excel export fails, and that nothing else is
// caught or shown.
#include "common/excel/ExportGuard.h"

#include "common/excel/EExcelError.h"
#include "tests/common/dialogs/DialogsPrinters.h"
#include "tests/fakes/FakeDialogs.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace brenvik {
namespace {

// Runs guardExport with a FakeDialogs and a step function, and checks its return value and the
// recorded boxes. An EExcelError, even one with an empty message, is expected to stop the step at
// once and make guardExport return false. It should also raise exactly one error box, whose text
// does not depend on the exception's message. The carriedOn flag proves that the step stops at the
// throw. A step that finishes returns true and shows nothing. Any other exception type escapes
// guardExport and shows nothing.
TEST(ExportGuard, AnExcelErrorShowsTheExportMessageAndAbandonsTheExport)
{
    struct Case
    {
        const char* name;
        std::function<void()> fail;
    };
    const Case cases[] = {
        {"at the first step",
         [] {
             throw EExcelError(QStringLiteral("无法保存工作簿"));
         }},
        {"with an empty message",
         [] {
             throw EExcelError(QString());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDialogs dialogs;
        bool carriedOn = false;
        EXPECT_FALSE(guardExport(dialogs, [&] {
            c.fail();
            carriedOn = true;
        }));
        EXPECT_FALSE(carriedOn);
        ASSERT_EQ(dialogs.shown().size(), 1);
        const FakeDialogs::ShownBox& box = dialogs.shown().front();
        EXPECT_EQ(box.kind, FakeDialogs::Kind::Message);
        EXPECT_EQ(box.text, QStringLiteral("无法导出，可能是因为您没有安装 Excel"));
        EXPECT_EQ(box.title, QStringLiteral("导出错误"));
        EXPECT_EQ(box.icon, Dialogs::Icon::Error);
        EXPECT_EQ(box.buttons, Dialogs::Buttons::Ok);
    }
}

TEST(ExportGuard, AFinishedExportShowsNothing)
{
    FakeDialogs dialogs;
    int steps = 0;
    EXPECT_TRUE(guardExport(dialogs, [&] { ++steps; }));
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST(ExportGuard, OtherErrorsPassThroughUnshown)
{
    FakeDialogs dialogs;
    EXPECT_THROW(guardExport(dialogs, [] { throw std::runtime_error("disk"); }), std::runtime_error);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

} // namespace
} // namespace brenvik
