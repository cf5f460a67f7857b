/*
 * Turns the program's argument list into one CommandLine that names a single action, and holds the
 * helpers that open and check the --trace file and read the stored checksum setting.
 * parseCommandLine registers every option on a QCommandLineParser and then decides in a fixed
 * order: parse errors, stray positional arguments, help, version, the history mode (handed to
 * historyOptions), empty names, the port, options that only go with another, and then a count of
 * the window-less modes, of which at most one may run. No failure throws: each one returns
 * Action::Error with its text in message. startTrace is called before a run and traceComplete
 * after it, and both report on `err`.
 */
#include "shell/CommandLine.h"

#include "app/AppInfo.h"
#include "link/PortCatalog.h"
#include "link/SerialLink.h"
#include "link/TraceFile.h"
#include "tables/NumberFormat.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QSettings>

#include <initializer_list>
#include <utility>

namespace shell {

namespace {

// --ztest-history LOG... [--serial S]: the logs alone, no meter and no other window-less mode.
CommandLine historyOptions(const QCommandLineParser& parser, const QCommandLineOption& logs,
                           const QCommandLineOption& serial,
                           std::initializer_list<QCommandLineOption> others) {
    // The result starts as an error so that every early return carries one; only the last step
    // sets ZTestHistory.
    CommandLine result;
    result.action = CommandLine::Action::Error;
    // The caller also comes here when only --serial is set, so this is where --serial on its own
    // is refused.
    if (!parser.isSet(logs)) {
        result.message = QStringLiteral("--serial goes with --ztest-history.");
        return result;
    }
    // The first conflicting option in the list's order is named: --ztest-history a.log --read
    // gives "Use --ztest-history without --read."
    for (const QCommandLineOption& other : others) {
        if (parser.isSet(other)) {
            result.message =
                QStringLiteral("Use --ztest-history without --%1.").arg(other.names().first());
            return result;
        }
    }
    // The option's values come first, then the positional arguments: --ztest-history a.log b.log
    // gives historyLogs [a.log, b.log]. One blank entry refuses the whole line. The names are kept
    // as typed, untrimmed.
    for (const QString& log : parser.values(logs) + parser.positionalArguments()) {
        if (log.trimmed().isEmpty()) {
            result.message = QStringLiteral("--ztest-history needs a file name.");
            return result;
        }
        result.historyLogs << log;
    }
    // An empty --serial is refused here; otherwise it would quietly turn into the list of all
    // meters.
    if (parser.isSet(serial) && parser.value(serial).trimmed().isEmpty()) {
        result.message = QStringLiteral("--serial needs a serial number.");
        return result;
    }
    result.historySerial = parser.value(serial).trimmed();
    result.action = CommandLine::Action::ZTestHistory;
    return result;
}

} // namespace

// QCommandLineParser takes the first entry of `arguments` as the program's name, not as an option.
CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Service and viewing tool for the KR420 thermal mass flow meter."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Serial port of the meter: COM3 as the port "
                                                 "window and --list-ports number it, or a device "
                                                 "by name (ttyUSB0) or path; it is listed and "
                                                 "probed first."),
                                  QStringLiteral("PORT"));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Run on a built-in software meter."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption read(
        QStringLiteral("read"),
        QStringLiteral("Without a window: print the meter's value of each parameter named after "
                       "the options, one a line (--read 0 12 106); passwords show as ****."));
    const QCommandLineOption saveConfig(
        QStringLiteral("save-config"),
        QStringLiteral("Without a window: save the meter's configuration to FILE."),
        QStringLiteral("FILE"));
    const QCommandLineOption compare(
        QStringLiteral("compare"),
        QStringLiteral("Without a window: print the settings that differ from FILE; exit code 0 "
                       "when none do, 1 when some do, 2 on an error."),
        QStringLiteral("FILE"));
    const QCommandLineOption checkInstall(
        QStringLiteral("check-install"),
        QStringLiteral("Without a window or a meter: print where the certificate template and "
                       "LibreOffice are found; exit code 0 when both are, 2 when one is missing."));
    const QCommandLineOption visitBegin(
        QStringLiteral("visit-begin"),
        QStringLiteral("Without a window: begin a service visit in the folder DIR (made when "
                       "missing): the meter as found."),
        QStringLiteral("DIR"));
    const QCommandLineOption visitEnd(
        QStringLiteral("visit-end"),
        QStringLiteral("Without a window: end the service visit of DIR: the meter as left, the "
                       "changes and the report."),
        QStringLiteral("DIR"));
    const QCommandLineOption visitReport(
        QStringLiteral("visit-report"),
        QStringLiteral("Without a window or a meter: make the report of the finished visit of DIR "
                       "again, after checking its files."),
        QStringLiteral("DIR"));
    const QCommandLineOption finish(
        QStringLiteral("finish"),
        QStringLiteral("With --visit-report: first end the visit of DIR if it was recorded as "
                       "left, without the meter, keeping the as left recorded on site."));
    const QCommandLineOption technician(
        QStringLiteral("technician"),
        QStringLiteral("The technician named by --visit-begin (default: the logged-on user)."),
        QStringLiteral("NAME"));
    const QCommandLineOption site(QStringLiteral("site"),
                                  QStringLiteral("The site or tag named by --visit-begin."),
                                  QStringLiteral("TEXT"));
    const QCommandLineOption trace(
        QStringLiteral("trace"),
        QStringLiteral("Write every exchange with the meter to FILE as it happens, one line each "
                       "(time, request, reply, attempts, duration, result; passwords masked), "
                       "with or without a window."),
        QStringLiteral("FILE"));
    const QCommandLineOption listPorts(
        QStringLiteral("list-ports"),
        QStringLiteral("Without a window: print each serial port as the program numbers it (COM "
                       "number, device, adapter, whether it can be opened or why not, who holds "
                       "it)."));
    const QCommandLineOption probe(
        QStringLiteral("probe"),
        QStringLiteral("With --list-ports: also ask each port for a meter and say where one "
                       "answered."));
    const QCommandLineOption ztestHistory(
        QStringLiteral("ztest-history"),
        QStringLiteral("Without a window or a meter: read the validation logs LOG (more may follow "
                       "the option) and print their meters as CSV (serial, runs, last date), or "
                       "with --serial the runs of that meter as CSV and its trend line."),
        QStringLiteral("LOG"));
    const QCommandLineOption serial(QStringLiteral("serial"),
                                    QStringLiteral("The meter whose runs --ztest-history prints."),
                                    QStringLiteral("S"));
    parser.addOptions({port, demo, read, saveConfig, compare, checkInstall, visitBegin, visitEnd,
                       visitReport, finish, technician, site, trace, listPorts, probe, ztestHistory,
                       serial, help, version});
    // The positional arguments are shared: they are parameter numbers for --read and more logs for
    // --ztest-history.
    parser.addPositionalArgument(QStringLiteral("PARAMETER"),
                                 QStringLiteral("Parameter numbers for --read."),
                                 QStringLiteral("[PARAMETER...]"));

    CommandLine result;
    // This fails on an unknown option or on an option whose value is missing; the parser's own
    // text becomes the message.
    if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::Error;
        result.message = parser.errorText();
        return result;
    }
    // This check comes before help, so "--help 5" is an error rather than the help text.
    if (!parser.positionalArguments().isEmpty() && !parser.isSet(read) &&
        !parser.isSet(ztestHistory)) {
        result.action = CommandLine::Action::Error;
        result.message =
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
        return result;
    }
    // Help is checked before version, so with both set only the help is shown.
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Help;
        // The parser names the program from the running application, which does not exist yet.
        result.message = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                   QStringLiteral("kr420-view"));
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
        result.message = app::AppTitle();
        return result;
    }
    // Either option leads here. --port, --demo and --trace are not in the list of refused options,
    // so they pass without a word in this mode.
    if (parser.isSet(ztestHistory) || parser.isSet(serial)) {
        return historyOptions(parser, ztestHistory, serial,
                              {read, saveConfig, compare, checkInstall, listPorts, visitBegin,
                               visitEnd, visitReport});
    }
    result.demo = parser.isSet(demo);
    // The lambda sets the error and returns a copy of the result, so fields already filled in,
    // such as demo or trace, travel with it under Action::Error.
    const auto error = [&result](const QString& text) {
        result.action = CommandLine::Action::Error;
        result.message = text;
        return result;
    };
    // An empty name would name nothing: no trace, no visit folder or no file, without a word.
    using Named = std::pair<const QCommandLineOption*, const char*>;
    // Returns the message for the first option in the list that is set but blank, or an empty
    // string when there is none. For example, --trace "  " gives "--trace needs a file name."
    const auto emptyName = [&parser](std::initializer_list<Named> options) {
        for (const auto& [option, what] : options) {
            if (parser.isSet(*option) && parser.value(*option).trimmed().isEmpty()) {
                return QStringLiteral("--%1 needs %2.")
                    .arg(option->names().first(), QLatin1String(what));
            }
        }
        return QString();
    };
    if (const QString why = emptyName({{&trace, "a file name"},
                                       {&visitBegin, "a folder"},
                                       {&visitEnd, "a folder"},
                                       {&visitReport, "a folder"}});
        !why.isEmpty()) {
        return error(why);
    }
    // The path is made absolute against the working directory at parse time, so a later change of
    // directory does not move the trace.
    if (parser.isSet(trace)) {
        result.trace = QFileInfo(parser.value(trace)).absoluteFilePath();
    }
    // When comPortNumber gives 0, the text is taken as a device name or path instead. Only one of
    // port and portNumber is ever set.
    if (parser.isSet(port)) {
        // COM3 is known only from the port list, which the program makes once it runs.
        result.portNumber = meterlink::comPortNumber(parser.value(port));
        if (result.portNumber == 0) {
            result.port = meterlink::deviceOfPortName(parser.value(port));
        }
    }
    if (parser.isSet(probe) && !parser.isSet(listPorts)) {
        return error(QStringLiteral("--probe goes with --list-ports."));
    }
    if ((parser.isSet(technician) || parser.isSet(site)) && !parser.isSet(visitBegin)) {
        return error(QStringLiteral("--technician and --site go with --visit-begin."));
    }
    if (parser.isSet(finish) && !parser.isSet(visitReport)) {
        return error(QStringLiteral("--finish goes with --visit-report."));
    }
    // The visit steps are counted inside `batch`, so a visit excludes the other window-less modes:
    // --read with --visit-end gives 2 and is refused.
    const int visits = (parser.isSet(visitBegin) ? 1 : 0) + (parser.isSet(visitEnd) ? 1 : 0) +
                       (parser.isSet(visitReport) ? 1 : 0);
    const int batch = (parser.isSet(read) ? 1 : 0) + (parser.isSet(saveConfig) ? 1 : 0) +
                      (parser.isSet(compare) ? 1 : 0) + (parser.isSet(checkInstall) ? 1 : 0) +
                      (parser.isSet(listPorts) ? 1 : 0) + visits;
    // No window-less mode was asked for: the result is Run, carrying port, demo and trace as they
    // were read.
    if (batch == 0) {
        return result;
    }
    if (batch > 1) {
        return error(QStringLiteral(
            "Use one of --read, --save-config, --compare, --check-install, --list-ports, "
            "--visit-begin, --visit-end and --visit-report at a time."));
    }
    // --list-ports and --check-install return before the port check below, so neither needs
    // --port.
    if (parser.isSet(listPorts)) {
        result.action = CommandLine::Action::ListPorts;
        result.probe = parser.isSet(probe);
        return result;
    }
    if (parser.isSet(checkInstall)) {
        result.action = CommandLine::Action::CheckInstall;
        return result;
    }
    // Exactly one visit option is set here. The folder comes from that option, and technician and
    // site stay empty unless given; they were already refused above without --visit-begin.
    if (visits == 1) {
        result.visitStep = parser.isSet(visitBegin) ? CommandLine::VisitStep::Begin
                           : parser.isSet(visitEnd) ? CommandLine::VisitStep::End
                                                    : CommandLine::VisitStep::Report;
        const QString folder = parser.value(parser.isSet(visitBegin) ? visitBegin
                                            : parser.isSet(visitEnd) ? visitEnd
                                                                     : visitReport);
        result.visitFolder = QFileInfo(folder).absoluteFilePath();
        result.technician = parser.value(technician);
        result.site = parser.value(site);
        result.finish = parser.isSet(finish);
        result.action = CommandLine::Action::Visit;
        // The report returns before the port check; only begin and end need a meter.
        if (result.visitStep == CommandLine::VisitStep::Report) {
            return result; // from the folder's files alone
        }
    }
    // Begin, end and the batch reads all need a meter: a named device, a COM number, or --demo.
    if (result.port.isEmpty() && result.portNumber == 0 && !result.demo) {
        return error(QStringLiteral("Name the meter's port with --port PORT (or use --demo)."));
    }
    if (visits == 1) {
        return result;
    }
    // Only --read, --save-config or --compare can be left here, and exactly one of them, since
    // batch is 1.
    result.action = CommandLine::Action::Batch;
    if (parser.isSet(read)) {
        if (parser.positionalArguments().isEmpty()) {
            return error(QStringLiteral("--read needs parameter numbers."));
        }
        for (const QString& text : parser.positionalArguments()) {
            bool ok = false;
            const int parameter = text.toInt(&ok);
            // toInt fails on text such as "12a" or "1.5". Numbers outside 0 to 800, such as "801",
            // are refused, and the first bad argument stops the parse.
            if (!ok || parameter < 0 || parameter > 800) {
                return error(
                    QStringLiteral("'%1' is not a parameter number (0 to 800).").arg(text));
            }
            result.reads << parameter;
        }
    }
    // These are copied before the blank check. On an error they ride along in the result, but the
    // action is Error.
    result.saveConfig = parser.value(saveConfig);
    result.compare = parser.value(compare);
    if (const QString why = emptyName({{&saveConfig, "a file name"}, {&compare, "a file name"}});
        !why.isEmpty()) {
        return error(why);
    }
    return result;
}

// When no trace is named, the link is left as it is and true is returned. When the file will not
// open, nothing is attached to the link.
bool startTrace(const CommandLine& options, meterlink::SerialLink& link, meterlink::TraceFile& file,
                QTextStream& err) {
    if (options.trace.isEmpty()) {
        return true;
    }
    QString error;
    if (!file.open(options.trace, &error)) {
        err << "kr420-view: cannot write the trace " << options.trace << ": " << error << Qt::endl;
        return false;
    }
    link.attach(file);
    return true;
}

// Reads the file's error after the run; an empty error counts as a complete trace.
bool traceComplete(const meterlink::TraceFile& file, QTextStream& err) {
    const QString error = file.error();
    if (error.isEmpty()) {
        return true;
    }
    err << "kr420-view: the trace stopped: " << error << Qt::endl;
    return false;
}

// A missing key reads as "0", so checksums stay on unless the stored text starts with a number
// other than 0.
bool storedChecksumDisabled() {
    const QString disabled =
        QSettings()
            .value(QStringLiteral("Comm Settings/checksum_disabled"), QStringLiteral("0"))
            .toString();
    return tables::LeadingNumber(disabled) != 0;
}

} // namespace shell
