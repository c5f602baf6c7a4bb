// The real CommandRunner: starts the program with QProcess and blocks until
// it ends or the timeout passes.
#pragma once

#include "common/platform/CommandRunner.h"

namespace brenvik {

class ProcessCommandRunner final : public CommandRunner
{
public:
    CommandResult run(const QString& program, const QStringList& arguments, int timeoutMs) override;
};

} // namespace brenvik
