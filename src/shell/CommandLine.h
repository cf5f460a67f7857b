#pragma once

#include <QString>
#include <QStringList>

namespace shell {

struct CommandLine {
    // Batch: no window, reads only (--read, --save-config, --compare). CheckInstall: no window,
    // no meter; reports what the installed program finds.
    enum class Action { Run, Batch, CheckInstall, Help, Version, Error };
    Action action = Action::Run;
    QString port; // a serial device path to list and probe first
    bool demo = false;
    QList<int> reads;   // --read: parameters to print
    QString saveConfig; // --save-config FILE
    QString compare;    // --compare FILE
    QString message;    // help text, version text or the error
};

// Reads the program's options: --port PATH, --demo, --read N..., --save-config FILE,
// --compare FILE, --check-install, --help, --version.
[[nodiscard]] CommandLine parseCommandLine(const QStringList& arguments);

} // namespace shell
