// The application-wide handler: a data-source error that no code catches is
// reported once and the operation abandoned; nothing else is reported.
#include "common/db/DataSourceErrorReporter.h"
#include "tests/fakes/FakeDataSourceErrorReporter.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace brenvik {
namespace {

TEST(GuardDataSource, ADataSourceErrorIsReportedOnceAndTheWorkAbandoned)
{
    // Several diagnostics, one of them not Latin, so the check shows that the whole list reaches
    // the reporter unchanged.
    const QStringList diagnostics = {QStringLiteral("[unixODBC][Driver Manager]Data source name not found"),
                                     QStringLiteral("[IM002]"), QStringLiteral("打开数据源 vexaria")};
    FakeDataSourceErrorReporter reporter;
    QStringList done;
    // guardDataSource returns false when the work throws EDataSourceError, after passing its
    // diagnostics to the reporter. The throw ends the lambda, so "after" is never appended.
    EXPECT_FALSE(guardDataSource(reporter, [&] {
        done.append(QStringLiteral("before"));
        throw EDataSourceError(diagnostics);
        done.append(QStringLiteral("after"));
    }));
    EXPECT_EQ(done, QStringList{QStringLiteral("before")});
    // reports() keeps one diagnostics list per report, and the test compares it whole.
    EXPECT_EQ(reporter.reports(), QList<QStringList>{diagnostics});

    // The program carries on: the next operation runs and reports nothing.
    EXPECT_TRUE(guardDataSource(reporter, [&] { done.append(QStringLiteral("next")); }));
    EXPECT_EQ(done, (QStringList{QStringLiteral("before"), QStringLiteral("next")}));
    EXPECT_EQ(reporter.reports().size(), 1);
}

TEST(GuardDataSource, WorkWithoutErrorsReportsNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(DataSourceErrorReporter&)> work;
    };
    // Each case gets a fresh reporter and its own guard. A true result with no report means no
    // EDataSourceError reached the guard.
    const Case cases[] = {
        {"nothing to do",
         [](DataSourceErrorReporter&) {
         }},
        // The code catches its own error: nothing reaches the handler.
        {"an error caught inside",
         [](DataSourceErrorReporter&) {
             try {
                 throw EDataSourceError({QStringLiteral("no such table: userlist")});
             } catch (const EDataSourceError&) {
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDataSourceErrorReporter reporter;
        EXPECT_TRUE(guardDataSource(reporter, [&] { c.work(reporter); }));
        EXPECT_TRUE(reporter.reports().isEmpty());
    }
}

TEST(GuardDataSource, AnInnerGuardReportsAndTheOuterOperationCarriesOn)
{
    FakeDataSourceErrorReporter reporter;
    bool innerResult = true;
    EXPECT_TRUE(guardDataSource(reporter, [&] {
        // The inner guard catches and reports the error itself, so the outer guard sees a normal
        // return and gives true. The list holds one report, not two.
        innerResult = guardDataSource(reporter, [] { throw EDataSourceError({QStringLiteral("locked")}); });
    }));
    EXPECT_FALSE(innerResult);
    EXPECT_EQ(reporter.reports(), QList<QStringList>{QStringList{QStringLiteral("locked")}});
}

TEST(GuardDataSource, OtherErrorsPassThroughUnreported)
{
    FakeDataSourceErrorReporter reporter;
    // Only EDataSourceError is caught. Any other exception goes unreported and reaches the caller
    // of guardDataSource.
    EXPECT_THROW(guardDataSource(reporter, [] { throw std::runtime_error("printer"); }), std::runtime_error);
    EXPECT_TRUE(reporter.reports().isEmpty());
}

} // namespace
} // namespace brenvik
