#include "shell/Batch.h"

#include "app/AppInfo.h"
#include "app/Prompt.h"
#include "config/ConfigTransfer.h"
#include "config/MeterConfig.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "link/TraceFile.h"
#include "visit/Report.h"
#include "visit/VisitRun.h"

#include <QDir>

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
        if (!link.openPort(device)) {
            err << "kr420-view: cannot open " << device << Qt::endl;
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
    if (options.visitStep == CommandLine::VisitStep::Report) {
        const visit::ReportOutcome report = visit::makeReport(folder);
        if (!report.ok) {
            for (const QString& problem : report.problems) {
                (void)fail(folder + QStringLiteral(": ") + problem);
            }
            return 2;
        }
        out << QDir::toNativeSeparators(report.pdfPath) << Qt::endl;
        return 0;
    }
    // An unfinished visit is checked before the meter is asked anything.
    std::optional<visit::VisitState> state;
    if (options.visitStep == CommandLine::VisitStep::End) {
        QString error;
        state = visit::readState(folder, error);
        if (!state) {
            return fail(folder + QStringLiteral(": ") + error);
        }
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
    int rc = 0;
    if (options.visitStep == CommandLine::VisitStep::Begin) {
        const visit::StepResult begun = visit::beginVisit(
            folder, visit::readMeterRecord(params),
            options.technician.isEmpty() ? app::WindowsUserName() : options.technician,
            options.site);
        rc = begun.ok ? 0 : fail(begun.error);
        if (begun.ok) {
            visit::VisitState begunState = begun.state;
            traceVisit(begunState);
            visit::closeTrace(visitTrace, link);
        }
    } else {
        visit::StepResult step{false, {}, *state};
        if (state->stage == visit::Stage::Finished) {
            step.error = QStringLiteral("%1: the visit is finished already; --visit-report makes "
                                        "its report again.")
                             .arg(folder);
        } else {
            traceVisit(*state);
            step = visit::recordAsLeft(folder, *state, visit::readMeterRecord(params));
            visit::closeTrace(visitTrace, link);
        }
        if (step.ok) {
            step = visit::finishVisit(folder, step.state);
        }
        if (step.ok) {
            out << QDir::toNativeSeparators(
                       QDir(folder).filePath(QLatin1String(visit::kReportFile)))
                << Qt::endl;
        }
        rc = step.ok ? 0 : fail(step.error);
    }
    // The visit's trace.txt is one of its records: one with a hole fails the step.
    if (!visitTrace.error().isEmpty()) {
        rc = fail(QStringLiteral("the visit's trace stopped: ") + visitTrace.error());
    }
    return session.finish(rc, err);
}

} // namespace shell
