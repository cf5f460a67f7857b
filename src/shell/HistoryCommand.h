#pragma once

#include "shell/CommandLine.h"

#include <QTextStream>

namespace shell {

// --ztest-history LOG... [--serial S]: the meters found in the logs as CSV, or that meter's runs
// as CSV followed by its trend line. Lines that are no record are counted on `err`. Returns 0,
// or 2 naming a log that cannot be read (nothing is printed then).
[[nodiscard]] int runZTestHistory(const CommandLine& options, QTextStream& out, QTextStream& err);

} // namespace shell
