#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace meterlink {
class SerialLink;
class TraceFile;
} // namespace meterlink

namespace shell {

struct CommandLine {
    // Batch: no window, reads only (--read, --save-config, --compare). CheckInstall: no window,
    // no meter; reports what the installed program finds. Visit: no window; a service visit's
    // as found, its end, or its report made again (the last needs no meter).
    // ListPorts: no window; the ports as the program numbers them (--list-ports [--probe]).
    enum class Action {
        Run,
        Batch,
        CheckInstall,
        Visit,
        ListPorts,
        ZTestHistory,
        Help,
        Version,
        Error
    };
    Action action = Action::Run;
    QString port;       // the serial device to list and probe first, as the system names it
    int portNumber = 0; // --port COM3 on a system whose devices have names of their own
    bool probe = false; // --list-ports --probe
    bool demo = false;
    QList<int> reads;   // --read: parameters to print
    QString saveConfig; // --save-config FILE
    QString compare;    // --compare FILE
    enum class VisitStep { Begin, End, Report };
    VisitStep visitStep = VisitStep::Begin;
    QString visitFolder; // --visit-begin, --visit-end or --visit-report DIR
    QString technician;  // --technician NAME (default: the logged-on user)
    QString site;        // --site TEXT
    bool finish = false; // --finish with --visit-report: end a visit recorded as left first
    QString trace;       // --trace FILE: every exchange with the meter, in any mode
    QString message;     // help text, version text or the error

    // ZTestHistory: --ztest-history LOG... (validation logs, read without a meter) and --serial S
    // (that meter's runs instead of the list of meters).
    QStringList historyLogs;
    QString historySerial;
};

// Reads the program's options: --port PORT, --demo, --read N..., --save-config FILE,
// --compare FILE, --check-install, --visit-begin DIR, --visit-end DIR, --visit-report DIR,
// --finish, --technician NAME, --site TEXT, --trace FILE, --list-ports, --probe, --help,
// --version.
[[nodiscard]] CommandLine parseCommandLine(const QStringList& arguments);

// Writes the link's trace to the file of --trace, if one is named. False, after saying why on
// `err`, when the file cannot be written: a trace asked for is not silently missing.
[[nodiscard]] bool startTrace(const CommandLine& options, meterlink::SerialLink& link,
                              meterlink::TraceFile& file, QTextStream& err);
// The trace of --trace that stopped on a write error says so on `err`; false then. A trace
// that was asked for and is missing rows is an error of the run, whatever else went well.
[[nodiscard]] bool traceComplete(const meterlink::TraceFile& file, QTextStream& err);

// The stored setting `checksum_disabled` ("Comm Settings"): any whole number but 0 turns the
// checksums off. The port window and the window-less modes apply it alike.
[[nodiscard]] bool storedChecksumDisabled();

} // namespace shell
