#include "fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

// UBSan stops at its first report, as ASan does, so that libFuzzer keeps the
// input; UBSAN_OPTIONS adds to this.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

namespace brenvik::fuzz {

namespace {

const char* targetName = "fuzz";

void discardMessage(QtMsgType /*type*/, const QMessageLogContext& /*context*/, const QString& /*message*/)
{}

} // namespace

void fail(const char* rule)
{
    std::fprintf(stderr, "%s: rule broken: %s\n", targetName, rule);
    std::abort();
}

void startApplication(const char* name)
{
    targetName = name;
    static char programName[64];
    std::snprintf(programName, sizeof programName, "%s", name);
    static int argc = 1;
    static char* argv[] = {programName, nullptr};
    static QCoreApplication application(argc, argv);
    qInstallMessageHandler(discardMessage);
}

} // namespace brenvik::fuzz
