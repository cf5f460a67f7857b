#include "shell/Batch.h"

#include "app/AppInfo.h"
#include "app/Prompt.h"
#include "config/ConfigTransfer.h"
#include "config/MeterConfig.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "link/TraceFile.h"
#include "shell/PortTrouble.h"
#include "visit/Report.h"
#include "visit/VisitFiles.h"
#include "visit/VisitRun.h"

#include <QDir>
#include <QSettings>

#include <mutex>

namespace shell {

namespace {

// No one to ask: messages go to the error stream, questions get their default answer.
class ConsolePrompt : public app::Prompt {
public:
    explicit ConsolePrompt(QTextStream& err) : m_err(err) {}
    void show(app::PromptRequest request, std::function<void(app::PromptAnswer)> done) override {
        {
            std::lock_guard lock(m_mutex);
            m_err << "kr420-view: " << QString(request.text).replace(u'\r', u' ') << Qt::endl;
        }
        done({});
    }
    void dismissOpen() override {}
    void dismissOpen(const QObject* /*owner*/) override {}
    void closeAll() override {}

private:
    std::mutex m_mutex;
    QTextStream& m_err;
};

// The port would not open: why, and what to do, each on a line of its own.
void reportOpenFailure(const QString& device, const QString& error, QTextStream& err) {
    QSettings settings;
    const auto ports = meterlink::PortCatalog::discover(settings, {device});
    const meterlink::Diagnosis why = openDiagnosis(device, error, ports);
    err << "kr420-view: cannot open " << device << Qt::endl
        << "kr420-view: " << why.cause << Qt::endl;
    if (!why.remedy.isEmpty()) {
        err << "kr420-view: " << why.remedy << Qt::endl;
    }
}

// A meter session without a window: the link, the trace the options ask for, and a console
// for the link's questions.
struct MeterSession {
    explicit MeterSession(QTextStream& err) : prompt(err), params(link, app::userDialogs(prompt)) {}

    // Starts the trace and opens the port; false after saying why on `err`.
    [[nodiscard]] bool open(const CommandLine& options, const QString& device, QTextStream& err) {
        if (!startTrace(options, link, trace, err)) {
            return false;
        }
        // A meter set up to answer without checksums is talked to as the window talks to it.
        link.setChecksumDisabled(storedChecksumDisabled());
        QString error;
        if (!link.openPort(device, &error)) {
            reportOpenFailure(device, error, err);
            return false;
        }
        return true;
    }

    // The exit code of the run: a trace of --trace that stopped makes any run an error.
    [[nodiscard]] int finish(int rc, QTextStream& err) {
        // The link reports an exchange just after its caller has the reply: it ends first, so
        // the last exchange is in the trace too.
        link.shutdown();
        link.detach(trace);
        trace.close(); // the rows still waiting are written, or fail, first
        return traceComplete(trace, err) ? rc : 2;
    }

    meterlink::TraceFile trace; // the trace files outlive the link that writes to them
    meterlink::TraceFile visitTrace;
    meterlink::SerialLink link;
    ConsolePrompt prompt;
    meterlink::ParameterAccess params;
};

} // namespace

int runBatch(const CommandLine& options, const QString& device, QTextStream& out,
             QTextStream& err) {
    MeterSession session(err);
    if (!session.open(options, device, err)) {
        return 2;
    }
    auto& link = session.link;
    auto& params = session.params;
    int rc = 0;
    if (!options.reads.isEmpty()) {
        for (const int parameter : options.reads) {
            QString reply;
            if (link.SendCommand(meterlink::readRequest(parameter), reply)) {
                // Passwords are masked here as in a trace: a terminal and its history are no
                // place for them.
                out << (meterlink::isSecretParameter(parameter) ? QStringLiteral("****")
                                                                : meterlink::valueField(reply))
                    << Qt::endl;
            } else {
                out << Qt::endl;
                err << "kr420-view: no answer for parameter " << parameter << Qt::endl;
                rc = 2;
            }
        }
    } else if (!options.saveConfig.isEmpty()) {
        QString error;
        const auto config = config::readMeterConfig(params, error);
        if (!config) {
            err << "kr420-view: " << error << Qt::endl;
            rc = 2;
        } else if (!config::writeConfigFile(options.saveConfig, *config)) {
            err << "kr420-view: cannot write " << options.saveConfig << Qt::endl;
            rc = 2;
        }
    } else if (!options.compare.isEmpty()) {
        QString error;
        const auto file = config::readConfigFile(options.compare, error);
        const auto meter = file ? config::readMeterConfig(params, error) : std::nullopt;
        if (!file || !meter) {
            err << "kr420-view: " << options.compare << ": " << error << Qt::endl;
            rc = 2;
        } else {
            for (const config::Difference& d : config::compareConfigs(*file, *meter)) {
                if (d.parameter == config::kPasswordParameter) {
                    err << "kr420-view: " << d.name << ": " << config::notComparedText()
                        << Qt::endl;
                } else if (d.differs) {
                    out << d.parameter << '\t' << d.name << "\tfile: " << d.left
                        << "\tmeter: " << d.right << Qt::endl;
                    rc = 1;
                }
            }
        }
    }
    return session.finish(rc, err);
}

int runVisit(const CommandLine& options, const QString& device, QTextStream& out,
             QTextStream& err) {
    const QString& folder = options.visitFolder;
    const auto fail = [&err](const QString& text) {
        err << "kr420-view: " << text << Qt::endl;
        return 2;
    };
    const auto failAll = [&](const QStringList& problems) {
        for (const QString& problem : problems) {
            (void)fail(folder + QStringLiteral(": ") + problem);
        }
        return 2;
    };
    const QString report =
        QDir::toNativeSeparators(QDir(folder).filePath(QLatin1String(visit::kReportFile)));
    // The state file and the files it names are checked before the meter is asked anything.
    std::optional<visit::VisitState> state;
    if (options.visitStep == CommandLine::VisitStep::End ||
        (options.visitStep == CommandLine::VisitStep::Report && options.finish)) {
        QString error;
        state = visit::readState(folder, error);
        if (!state) {
            return fail(folder + QStringLiteral(": ") + error);
        }
    }
    if (options.visitStep == CommandLine::VisitStep::Report) {
        if (state && state->stage == visit::Stage::Found) {
            return fail(folder + QStringLiteral(": the visit was not recorded as left; "
                                                "--visit-end on its meter ends it."));
        }
        if (state && state->stage == visit::Stage::Left) {
            // Away from the meter: the as left recorded on site is what the report says.
            const visit::StepResult finished = visit::finishVisit(folder, *state);
            if (!finished.ok) {
                return failAll(finished.error.split(u'\n'));
            }
        } else if (const visit::ReportOutcome made = visit::makeReport(folder); !made.ok) {
            return failAll(made.problems);
        }
        out << report << Qt::endl;
        return 0;
    }
    if (options.visitStep == CommandLine::VisitStep::End) {
        if (state->stage == visit::Stage::Finished) {
            return fail(QStringLiteral("%1: the visit is finished already; --visit-report makes "
                                       "its report again.")
                            .arg(folder));
        }
        if (const visit::FolderCheck check = visit::checkFiles(folder, *state);
            !check.problems.isEmpty()) {
            return failAll(check.problems);
        }
    } else if (const QString problem = visit::newFolderProblem(folder); !problem.isEmpty()) {
        return fail(problem);
    }
    MeterSession session(err);
    if (!session.open(options, device, err)) {
        return 2;
    }
    auto& link = session.link;
    auto& params = session.params;
    auto& visitTrace = session.visitTrace;
    // The visit's own trace.txt: begun after as found, taken up again for as left. A trace
    // that cannot be written is said, and the visit goes on without it.
    const auto traceVisit = [&](visit::VisitState& visitState) {
        QString error;
        if (!visit::openTrace(folder, visitState, visitTrace, link, error)) {
            err << "kr420-view: no trace: " << error << Qt::endl;
        }
    };
    // The visit's trace.txt is one of its records: one with a hole fails the step.
    const auto done = [&](int rc) {
        if (!visitTrace.error().isEmpty()) {
            rc = fail(QStringLiteral("the visit's trace stopped: ") + visitTrace.error());
        }
        return session.finish(rc, err);
    };
    if (options.visitStep == CommandLine::VisitStep::Begin) {
        const visit::StepResult begun = visit::beginVisit(
            folder, visit::readMeterRecord(params),
            options.technician.isEmpty() ? app::WindowsUserName() : options.technician,
            options.site);
        if (!begun.ok) {
            return done(fail(begun.error));
        }
        visit::VisitState begunState = begun.state;
        traceVisit(begunState);
        visit::closeTrace(visitTrace, link);
        return done(0);
    }
    // Another meter's exchanges never reach the visit's trace: its serial number is read first.
    if (const QString other = visit::otherMeter(visit::readMeterSerial(link), *state);
        !other.isEmpty()) {
        return done(fail(folder + QStringLiteral(": ") + other));
    }
    traceVisit(*state);
    visit::StepResult step = visit::recordAsLeft(folder, *state, visit::readMeterRecord(params));
    visit::closeTrace(visitTrace, link);
    if (step.ok) {
        step = visit::finishVisit(folder, step.state);
    }
    if (!step.ok) {
        return done(fail(step.error));
    }
    out << report << Qt::endl;
    return done(0);
}

} // namespace shell
