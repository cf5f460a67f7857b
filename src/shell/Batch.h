#pragma once

#include "shell/CommandLine.h"

#include <QTextStream>

namespace shell {

// The command line's window-less work on the meter at `device`: --read, --save-config or
// --compare. Writes nothing to the meter. Returns the exit code: 0 done (--compare: no
// differences), 1 --compare found differences, 2 any error.
[[nodiscard]] int runBatch(const CommandLine& options, const QString& device, QTextStream& out,
                           QTextStream& err);

} // namespace shell
