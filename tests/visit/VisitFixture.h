#pragma once

// What the service visit's window tests share: the window opened as a technician opens it, its
// steps pressed, the command line run as a script runs it, and the folder read back.

#include "../logger/LoggerControls.h"
#include "../shell/MeterFixture.h"
#include "../validation/ZTestControls.h"
#include "VisitControls.h"

#include "shell/Batch.h"
#include "visit/Form_Visit.h"
#include "visit/VisitRun.h"
#include "visit/VisitState.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>

#include <functional>
#include <map>

inline QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString sha256(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly)
               ? QString::fromLatin1(
                     QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex())
               : QString();
}

inline QString fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The visit window opened from the main window's entry, as a technician does.
inline visit::Form_Visit* openVisit(MeterFixture& f) {
    auto* window = f.main->visitWindow();
    QSignalSpy loaded(window, &visit::Form_Visit::loaded);
    f.controls().visit()->click();
    return loaded.wait(5000) && window->isVisible() ? window : nullptr;
}

// Presses a step's button and waits for the step's signal; its ok, or false when it never came.
template <typename Signal> bool step(visit::Form_Visit* window, const char* button, Signal signal) {
    QSignalSpy done(window, signal);
    VisitControls{window}.step(button)->click();
    return (!done.isEmpty() || done.wait(20000)) && done.first().first().toBool();
}

// A visit begun in `folder`: the window opened and the meter recorded as found; null when a step
// failed.
inline visit::Form_Visit* visitFoundIn(MeterFixture& f, const QString& folder) {
    auto* window = openVisit(f);
    if (window == nullptr) {
        return nullptr;
    }
    VisitControls{window}.folder()->setText(folder);
    return step(window, "Check_as_found", &visit::Form_Visit::asFoundRecorded) ? window : nullptr;
}

// The window-less visit, as a script runs it, against `device`; the error stream in `err`.
inline int runCli(const QString& device, const QStringList& options, QString& err) {
    QString out;
    QTextStream o(&out);
    QTextStream e(&err);
    err.clear();
    const shell::CommandLine line = shell::parseCommandLine(QStringList{"kr420-view"} + options);
    if (line.action != shell::CommandLine::Action::Visit) {
        err = line.message;
        return -1;
    }
    const int rc = shell::runVisit(line, device, o, e);
    e.flush();
    return rc;
}

// A software meter for the command line, and the settings store the visits are listed in.
struct CliMeter {
    CliMeter() {
        app::useSettingsName(QStringLiteral("KR420-View-tests"));
        QSettings().clear();
        started = meter.start();
    }
    int run(const QStringList& options) { return runCli(meter.devicePath(), options, err); }
    int begin(const QString& folder) {
        return run({"--port", meter.devicePath(), "--visit-begin", folder, "--technician", "Bo",
                    "--site", "T-1"});
    }
    int end(const QString& folder) {
        return run({"--port", meter.devicePath(), "--visit-end", folder});
    }
    // The meter recorded as left, and the visit left open: the technician leaves the site.
    bool recordAsLeft(const QString& folder) {
        meterlink::SerialLink link;
        app::ScriptedPrompt prompt;
        meterlink::ParameterAccess params(link, app::userDialogs(prompt));
        QString error;
        const auto state = visit::readState(folder, error);
        const bool ok = link.openPort(meter.devicePath()) && state &&
                        visit::recordAsLeft(folder, *state, visit::readMeterRecord(params)).ok;
        link.shutdown();
        return ok;
    }

    virtualmeter::VirtualMeter meter{{QStringLiteral("5093"), QStringLiteral("8651")}};
    bool started = false;
    QString err;
};

// Every file under `folder` with its digest: what a refused step must leave as it was.
inline std::map<QString, QString> filesUnder(const QString& folder) {
    std::map<QString, QString> files;
    const QDir d(folder);
    for (const QString& name : d.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        files[name] = sha256(d.filePath(name));
    }
    return files;
}

// Rewrites the state file through `edit`, as a person with a text editor might.
inline bool editState(const QString& folder, const std::function<void(QJsonObject&)>& edit) {
    QFile f(QDir(folder).filePath("visit.json"));
    if (!f.open(QIODevice::ReadOnly)) {
        return false;
    }
    QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    edit(root);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(QJsonDocument(root).toJson()) > 0;
}

// Chooses the port the status line offers once the link's port is lost: the search finds the
// one meter that answers, and OK takes it.
inline bool choosePortAfterLoss(MeterFixture& f) {
    if (!QTest::qWaitFor([&f] { return f.controls().choosePort()->isVisible(); }, 5000)) {
        return false;
    }
    auto* portWindow = f.main->portWindow();
    QSignalSpy probed(portWindow, &shell::Form_com_select::probeFinished);
    f.controls().choosePort()->click();
    if (!probed.wait(10000)) {
        return false;
    }
    PortControls{portWindow}.ok()->click();
    return QTest::qWaitFor([portWindow] { return portWindow->isHidden(); }, 5000);
}

inline bool runZTest(MeterFixture& f) {
    auto* z = f.openZTest();
    if (z == nullptr) {
        return false;
    }
    QSignalSpy ended(z, &validation::Form_ZCHK::runEnded);
    ZTestControls{z}.start()->click();
    return ended.wait(20000);
}
