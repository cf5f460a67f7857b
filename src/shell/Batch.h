#pragma once

#include "shell/CommandLine.h"

#include <QTextStream>

namespace shell {

// The command line's window-less work on the meter at `device`: --read, --save-config or
// --compare. Writes nothing to the meter. Returns the exit code: 0 done (--compare: no
// differences), 1 --compare found differences, 2 any error.
[[nodiscard]] int runBatch(const CommandLine& options, const QString& device, QTextStream& out,
                           QTextStream& err);

// A service visit without a window: --visit-begin and --visit-end on the meter at `device`,
// --visit-report from the folder alone (`device` unused). Needs a QGuiApplication for the
// report's fonts. Returns 0 when done, 2 with a message naming what is wrong.
[[nodiscard]] int runVisit(const CommandLine& options, const QString& device, QTextStream& out,
                           QTextStream& err);

} // namespace shell
