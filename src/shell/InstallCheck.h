#pragma once

#include <QString>
#include <QTextStream>

namespace shell {

// What the installed program needs beside itself for the Z-Test certificate: the template
// installed with it and LibreOffice. Prints where each is found, or that it is missing and what
// to do, looking from the program folder given. Returns the exit code: 0 when both are found,
// 2 when one is missing.
[[nodiscard]] int checkInstall(const QString& programFolder, QTextStream& out);

} // namespace shell
