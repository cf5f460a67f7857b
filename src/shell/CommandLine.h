#pragma once

#include <QString>
#include <QStringList>

namespace shell {

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QString port; // a serial device path to list and probe first
    bool demo = false;
    QString message; // help text, version text or the error
};

// Reads the program's options: --port PATH, --demo, --help, --version.
[[nodiscard]] CommandLine parseCommandLine(const QStringList& arguments);

} // namespace shell
