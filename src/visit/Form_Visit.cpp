/*
 * Runs the service visit window: the technician records the meter as found, works, records it as
 * left and makes the report. Meanwhile notes, alarms, Z-Tests, certificates and data logs are kept
 * in the visit's state in its folder, along with a trace of the link. Meter reads go through
 * m_flight one at a time and return through adopt, which takes the new state or shows the error;
 * showStage then sets the buttons and the status line. A LinkWatch on the link reports alarms and
 * possible meter changes. A change sets Meter::Checking, and checkMeter reads the serial, holding
 * notes until the visit's meter answers and dropping them while another meter is connected. Every
 * note from outside passes through takeNote, which applies that gate.
 */
#include "visit/Form_Visit.h"

#include "app/AppInfo.h"
#include "app/Conversation.h"
#include "app/Prompt.h"
#include "config/MeterConfig.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "tables/FileHelpers.h"
#include "ui/WindowLayout.h"
#include "ui/WindowPlaces.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace visit {

namespace {

// While the meter being checked does not answer, it is asked again this often.
constexpr auto kMeterCheckAgain = std::chrono::seconds(2);

QString readSerial(meterlink::SerialLink& link) {
    // An empty string when the meter gives no serial.
    return readMeterSerial(link).value_or(QString());
}

QString folderOf(const QLineEdit* box) {
    // The typed folder, trimmed, with forward slashes, and with redundant separators and dots
    // removed.
    return QDir::cleanPath(QDir::fromNativeSeparators(box->text().trimmed()));
}

} // namespace

Form_Visit::Form_Visit(app::Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint),
      m_services(services) {
    setObjectName(QStringLiteral("Form_Visit"));
    setWindowTitle(QStringLiteral("Service Visit"));
    buildWindow();
    showStage();
    connect(&m_watch, &LinkWatch::alarmsRead, this, &Form_Visit::noteAlarms);
    connect(&m_watch, &LinkWatch::meterMayHaveChanged, this, [this] {
        // Outside a visit that takes notes, a meter change is ignored. During one, notes are held
        // until checkMeter knows which meter answers.
        if (takingNotes()) {
            m_meter = Meter::Checking;
            showStage();
            checkMeter();
        }
    });
    // Detached again in the destructor.
    m_services.link.attach(m_watch);
    // Called on the trace's writer thread, which the destructor ends before the window goes:
    // the error only travels to this window's thread.
    m_trace.setErrorHandler([stopped = app::deliverTo<std::pair<QString, QDateTime>>(
                                 this, [this](const std::pair<QString, QDateTime>& stop) {
                                     noteTraceStopped(stop.first, stop.second);
                                 })](const QString& error) {
        // The time is taken here on the writer thread, so the gap starts when the trace failed
        // rather than when the window heard of it.
        stopped({error, QDateTime::currentDateTime()});
    });
}

Form_Visit::~Form_Visit() {
    // The watch leaves the link first; stopTrace then takes the trace from the watch and closes
    // the file.
    m_services.link.detach(m_watch);
    stopTrace();
}

void Form_Visit::startTrace() {
    // Nothing happens when a trace is already open, when no visit takes notes, or when the
    // connected meter is not the visit's. A failed open becomes a note, and the watch keeps no
    // trace.
    if (m_trace.isOpen() || !takingNotes() || m_meter != Meter::Visit) {
        return;
    }
    QString error;
    if (!openTraceFile(m_folder, m_state, m_trace, error)) {
        addNote(QStringLiteral("No trace: %1").arg(error));
        return;
    }
    m_watch.setTrace(&m_trace);
}

void Form_Visit::stopTrace() {
    // Once the watch lets go of it, nothing more reaches the file.
    m_watch.setTrace(nullptr);
    if (m_trace.isOpen()) {
        m_trace.close();
    }
}

void Form_Visit::noteTraceStopped(const QString& error, const QDateTime& at) {
    // The first stop marks where the trace's gap begins; a later one adds nothing.
    if (error.isEmpty() || !takingNotes() || m_state.traceStopped) {
        return;
    }
    m_state.traceStopped = TraceStop{at, error};
    addNote(QStringLiteral("Trace stopped: %1").arg(error));
    saveState();
    showStage();
}

void Form_Visit::checkMeter() {
    // Each check takes a new number, and a reply or retry carrying an older number is dropped.
    // After two changes in quick succession, the first reply carries 1 while m_meterChecks is 2,
    // so only the second reply decides.
    const int check = ++m_meterChecks;
    auto& link = m_services.link;
    m_services.conversations.run(
        this, [&link] { return readMeterSerial(link); },
        [this, check](const std::optional<QString>& serial) {
            if (check != m_meterChecks || !takingNotes()) {
                return;
            }
            if (!serial) {
                // No answer yet (a meter still starting up): asked again shortly.
                QTimer::singleShot(kMeterCheckAgain, this, [this, check] {
                    if (check == m_meterChecks && m_meter == Meter::Checking) {
                        checkMeter();
                    }
                });
                return;
            }
            const QString other = otherMeter(serial, m_state);
            // The queued notes are taken out before either branch. They run once the visit's meter
            // is confirmed and are dropped for another meter; the queue is left empty either way.
            std::vector<std::function<void()>> waiting;
            waiting.swap(m_waitingNotes);
            if (other.isEmpty()) {
                // This is said only when another meter had been seen in between.
                if (m_meter == Meter::Checking && !m_otherMeter.isEmpty()) {
                    addNote(QStringLiteral("The visit's meter %1 is connected again")
                                .arg(m_state.serial));
                }
                m_meter = Meter::Visit;
                m_otherMeter.clear();
                m_watch.release(true);
                startTrace();
                // Held notes run after the trace has restarted, in the order they were taken.
                for (const auto& note : waiting) {
                    note();
                }
            } else {
                m_meter = Meter::Other;
                // The same text for another meter is noted once, not on every answer.
                if (m_otherMeter != other) {
                    addNote(other + QStringLiteral(" Nothing is noted for the visit meanwhile."));
                }
                m_otherMeter = other;
                m_watch.release(false);
                // No trace is kept while another meter is connected; startTrace reopens it when
                // the visit's meter returns.
                stopTrace();
            }
            showStage();
        });
}

void Form_Visit::takeNote(std::function<void()> note) {
    // Notes arrive from other windows. When no visit takes notes they are dropped.
    if (!takingNotes()) {
        return;
    }
    switch (m_meter) {
    case Meter::Visit:
        note();
        break;
    case Meter::Checking:
        // Held until checkMeter settles which meter is connected.
        m_waitingNotes.push_back(std::move(note));
        break;
    case Meter::Other:
        break; // another meter's work is no part of this visit
    }
}

void Form_Visit::buildWindow() {
    const auto box = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    m_technician = box("txtTechnician");
    // The technician defaults to the Windows user name.
    m_technician->setText(app::WindowsUserName());
    m_site = box("txtSite");
    m_folderBox = box("txtVisitFolder");
    m_folderBox->setMinimumWidth(ui::twips(6000));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Technician:"), m_technician);
    form->addRow(QStringLiteral("Site or tag:"), m_site);
    form->addRow(QStringLiteral("Folder:"), m_folderBox);

    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    m_asFound = button("Check_as_found", QStringLiteral("Record As Found"));
    m_asLeft = button("Check_as_left", QStringLiteral("Record As Left"));
    m_report = button("Check_report", QStringLiteral("Make Report"));
    m_finish = button("Check_finish_without_meter", QStringLiteral("Finish without the meter"));
    m_finish->setToolTip(QStringLiteral("Ends the visit of the folder named, recorded as left on "
                                        "site, and makes its report: no meter needed"));
    connect(m_asFound, &QPushButton::clicked, this, &Form_Visit::Check_as_found_Click);
    connect(m_asLeft, &QPushButton::clicked, this, &Form_Visit::Check_as_left_Click);
    connect(m_report, &QPushButton::clicked, this, &Form_Visit::Check_report_Click);
    connect(m_finish, &QPushButton::clicked, this, &Form_Visit::Check_finish_Click);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_asFound);
    buttons->addWidget(m_asLeft);
    buttons->addWidget(m_report);
    buttons->addWidget(m_finish);

    m_stage = new QLabel(this);
    m_stage->setObjectName(QStringLiteral("lblVisitStage"));
    m_stage->setWordWrap(true);
    m_notes = new QListWidget(this);
    m_notes->setObjectName(QStringLiteral("lstVisitNotes"));
    m_notes->setMinimumHeight(ui::twips(2400));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(m_stage);
    layout->addWidget(m_notes, 1);
}

// Shows the window, centring it over `over` only when it was hidden, and emits loaded. It does so
// at once when a visit is open or a reading runs; otherwise it waits until the serial read has
// proposed a folder.
void Form_Visit::load(QWidget* over) {
    ui::setUpWindow(this, QStringLiteral("Service Visit"));
    if (!isVisible()) {
        adjustSize();
        ui::placeWindow(this, [&] { ui::centreOver(this, over); });
    }
    show();
    raise();
    activateWindow();
    if (visitOpen() || m_flight.running()) {
        emit loaded();
        return;
    }
    // The default folder: the documents folder, then the meter's serial number and the time.
    auto& link = m_services.link;
    m_services.conversations.run(
        this, [&link] { return readSerial(link); },
        [this](const QString& serial) {
            // A visit opened while the serial was being read keeps its own folder.
            if (!visitOpen()) {
                m_folderBox->setText(
                    tables::documentsFile(folderName(serial, QDateTime::currentDateTime())));
            }
            emit loaded();
        });
}

void Form_Visit::offerUnfinished(QWidget* over) {
    // The meter is asked for its serial number only when there is a visit to offer.
    if (visitOpen() || !anyOpenVisit()) {
        emit offerEnded(false);
        return;
    }
    auto& link = m_services.link;
    m_services.conversations.run(
        this, [&link] { return readSerial(link); },
        [this, over = QPointer<QWidget>(over)](const QString& serial) {
            const auto found =
                serial.isEmpty() || visitOpen() ? std::nullopt : unfinishedVisit(serial);
            if (!found) {
                emit offerEnded(false);
                return;
            }
            const auto& [folder, state] = *found;
            const QString text =
                QStringLiteral("An unfinished service visit of meter %1 was found:\r%2\rbegun %3 "
                               "by %4.\r\rContinue it?")
                    .arg(state.serial, QDir::toNativeSeparators(folder), timeText(state.started),
                         state.technician);
            m_services.prompt.show(
                {app::PromptRequest::Kind::YesNo, text, {}, app::PromptIcon::Question, {}},
                app::deliverTo<app::PromptAnswer>(
                    this, [this, folder, state, over](const app::PromptAnswer& a) {
                        // The visit is continued only if none was opened while the question stood.
                        if (a.accepted && !visitOpen()) {
                            continueVisit(folder, state);
                            load(over);
                        }
                        emit offerEnded(a.accepted);
                    }));
        });
}

void Form_Visit::continueVisit(const QString& folder, const VisitState& state) {
    m_folder = folder;
    m_state = state;
    m_meter = Meter::Visit; // offered for the meter connected now
    m_otherMeter.clear();
    // Notes held for an earlier visit's meter do not carry over.
    m_waitingNotes.clear();
    m_technician->setText(state.technician);
    m_site->setText(state.site);
    m_folderBox->setText(QDir::toNativeSeparators(folder));
    addNote(QStringLiteral("Visit continued from %1").arg(QDir::toNativeSeparators(folder)));
    startTrace();
    showStage();
}

void Form_Visit::Check_as_found_Click() {
    // Ignored while a reading runs or a visit is open; showStage disables the button in the same
    // cases.
    if (m_flight.running() || visitOpen()) {
        return;
    }
    const QString technician = m_technician->text().trimmed();
    const QString site = m_site->text().trimmed();
    const QString folder = folderOf(m_folderBox);
    // Both the technician and the folder are required; the site may be empty.
    if (technician.isEmpty() || m_folderBox->text().trimmed().isEmpty()) {
        const app::PromptOwner owner(this);
        m_services.prompt.notify(
            QStringLiteral("Enter the technician's name and the visit's folder first."),
            app::PromptIcon::Warning);
        return;
    }
    // The texts are taken at the click, so edits made while the meter is read do not reach the
    // record.
    readMeter([this, folder, technician, site](const MeterRecord& record) {
        const StepResult result = beginVisit(folder, record, technician, site);
        // On failure the earlier state is kept and adopt shows the error; asFoundRecorded still
        // reports the result.
        if (result.ok) {
            // Stored absolute so the visit's files resolve the same way whatever the working
            // directory.
            m_folder = QFileInfo(folder).absoluteFilePath();
            m_meter = Meter::Visit; // the meter just recorded
            m_otherMeter.clear();
            m_waitingNotes.clear();
        }
        adopt(result, QStringLiteral("As found recorded: %1 and %2")
                          .arg(QLatin1String(kAsFoundFile), QLatin1String(kAsFoundReadingsFile)));
        // The trace starts only after the state is adopted, because startTrace needs a visit
        // taking notes and the visit's meter.
        startTrace();
        emit asFoundRecorded(result.ok);
    });
}

void Form_Visit::Check_as_left_Click() {
    // As left needs a visit that takes notes.
    if (m_flight.running() || !takingNotes()) {
        return;
    }
    readMeter([this](const MeterRecord& record) {
        // The state as it is now: notes taken while the meter was read are kept.
        const StepResult result = recordAsLeft(m_folder, m_state, record);
        adopt(result, QStringLiteral("As left recorded: %1 and %2")
                          .arg(QLatin1String(kAsLeftFile), QLatin1String(kChangesFile)));
        emit asLeftRecorded(result.ok);
    });
}

void Form_Visit::readMeter(std::function<void(const MeterRecord&)> then) {
    auto& params = m_services.params;
    (void)m_flight.run([&params] { return readMeterRecord(params); }, std::move(then));
    showStage(); // the buttons wait for the reading
}

void Form_Visit::Check_report_Click() {
    if (m_flight.running() || !visitOpen()) {
        return;
    }
    setCursor(Qt::WaitCursor);
    // The trace ends before its digest is taken; an error still on its way to this thread is
    // noted now, so the report names it.
    stopTrace();
    noteTraceStopped(m_trace.error(), QDateTime::currentDateTime());
    // finishVisit works from the state as noted now, including any trace stop.
    const StepResult result = finishVisit(m_folder, m_state);
    unsetCursor();
    const QString report =
        QDir::toNativeSeparators(QDir(m_folder).filePath(QLatin1String(kReportFile)));
    // Success ends the visit. A Finished state with a failed report is kept so the report can be
    // tried again. Any other failure reopens the trace.
    if (result.ok) {
        m_folder.clear(); // the visit is over: nothing more is noted
    } else if (result.state.stage == Stage::Finished) {
        // The visit ended on disk and only its report failed: the trace keeps the digest the
        // state gave it, and the report can be made again from the folder.
        m_state = result.state;
    } else {
        startTrace(); // the visit goes on
    }
    adopt(result, QStringLiteral("Report made: %1").arg(report));
    emit reportMade(result.ok);
}

void Form_Visit::Check_finish_Click() {
    // Finishing without the meter works on the folder typed, not on m_folder, and only when no
    // visit is open here.
    if (m_flight.running() || visitOpen()) {
        return;
    }
    const QString folder = folderOf(m_folderBox);
    QString error;
    const std::optional<VisitState> state = readState(folder, error);
    // The default error names the folder with readState's message; it is used when the state
    // cannot be read.
    StepResult result{false, QDir::toNativeSeparators(folder) + QStringLiteral(": ") + error, {}};
    // A visit still at Found cannot be finished here, because its as-left record needs the meter.
    if (state && state->stage == Stage::Found) {
        result.error = QStringLiteral("The visit in %1 was not recorded as left: that needs its "
                                      "meter.")
                           .arg(QDir::toNativeSeparators(folder));
    } else if (state) {
        setCursor(Qt::WaitCursor);
        result = finishVisit(folder, *state);
        unsetCursor();
    }
    adopt(result,
          QStringLiteral("Visit finished without the meter; report made: %1")
              .arg(QDir::toNativeSeparators(QDir(folder).filePath(QLatin1String(kReportFile)))));
    emit reportMade(result.ok);
}

void Form_Visit::adopt(const StepResult& result, const QString& done) {
    if (!result.ok) {
        const app::PromptOwner owner(this); // the box stands over this window
        m_services.prompt.notify(result.error, app::PromptIcon::Warning);
        showStage();
        return;
    }
    m_state = result.state;
    addNote(done);
    showStage();
}

void Form_Visit::noteZTest(const validation::ZTestOutcome& outcome) {
    using End = validation::ZTestOutcome::End;
    // A run refused before it started, or cut short by the program closing, tested nothing.
    if (outcome.end == End::Refused || outcome.end == End::Cancelled) {
        return;
    }
    takeNote([this, outcome] {
        // The run's record names the meter it tested: one swapped on the same port is no part
        // of the visit either.
        const QString tested = outcome.judged() ? outcome.fields.at(0).trimmed() : QString();
        if (!tested.isEmpty() && tested != m_state.serial) {
            addNote(QStringLiteral("Z-Test of meter %1 not noted: it is not the visit's meter")
                        .arg(tested));
            return;
        }
        ZTestNote note;
        note.time = QDateTime::currentDateTime();
        note.judged = outcome.judged();
        note.recorded = outcome.end == End::Recorded;
        note.result = outcome.resultText;
        note.logPath = outcome.logPath;
        // Fields 1 to 4 are Date, Time, Verify and PASS/FAIL; the size check keeps a shorter
        // record from being indexed past its end.
        if (outcome.judged() && outcome.fields.size() >= 5) {
            note.date = outcome.fields.at(1);
            note.clock = outcome.fields.at(2);
            note.value = outcome.fields.at(3);
            note.verdict = outcome.fields.at(4);
        }
        // Runs with and without a verdict both go into the state; note.recorded tells whether the
        // log holds the record.
        m_state.zTests.push_back(note);
        addNote(note.judged
                    ? QStringLiteral("Z-Test: %1, value %2").arg(note.verdict.trimmed(), note.value)
                    : QStringLiteral("Z-Test without a verdict: %1").arg(note.result));
        saveState();
    });
}

void Form_Visit::noteCertificate(const validation::CertificateOutcome& outcome) {
    // Only a certificate that was actually made is noted.
    if (outcome.end != validation::CertificateOutcome::End::Made) {
        return;
    }
    takeNote([this, pdf = outcome.pdfPath] {
        visit::noteCertificate(m_folder, m_state, pdf);
        const FileNote& note = m_state.certificates.back();
        addNote(note.copy.isEmpty()
                    ? QStringLiteral("Certificate %1 made; it could not be copied into the folder")
                          .arg(QDir::toNativeSeparators(note.source))
                    : QStringLiteral("Certificate copied as %1").arg(note.copy));
        saveState();
    });
}

void Form_Visit::noteWorkbookSaved(bool ok, const QString& fileName) {
    // A failed save leaves nothing to note.
    if (!ok) {
        return;
    }
    takeNote([this, fileName] {
        const FileNote& note = visit::noteWorkbook(m_folder, m_state, fileName);
        addNote(note.copy.isEmpty()
                    ? QStringLiteral("Data log %1; it could not be copied into the folder")
                          .arg(QDir::toNativeSeparators(fileName))
                    : QStringLiteral("Data log %1 copied as %2")
                          .arg(QDir::toNativeSeparators(fileName), note.copy));
        saveState();
    });
}

void Form_Visit::noteAlarms(const QStringList& alarms, const QDateTime& at) {
    if (alarms.isEmpty()) {
        return;
    }
    takeNote([this, alarms, at] {
        // visit::noteAlarms decides whether these alarms go into the state; only then is a note
        // added and the state saved.
        if (visit::noteAlarms(m_state, alarms, at)) {
            addNote(QStringLiteral("Alarm seen: %1").arg(alarms.join(QStringLiteral(", "))));
            saveState();
        }
    });
}

void Form_Visit::saveState() {
    // A failed write becomes a note, and noted is emitted either way.
    if (!writeState(m_folder, m_state)) {
        addNote(QStringLiteral("%1 could not be written").arg(QLatin1String(kStateFile)));
    }
    emit noted();
}

void Form_Visit::addNote(const QString& text) {
    // Each note starts with the time of day it was added.
    m_notes->addItem(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss ")) + text);
    m_notes->scrollToBottom();
}

void Form_Visit::showStage() {
    // Everything is recomputed from scratch after each change. The status line is chosen in this
    // order: another meter, a pending check, a finished visit without its report, an open visit, a
    // finished one, none.
    const bool open = visitOpen();
    m_technician->setReadOnly(open);
    m_site->setReadOnly(open);
    m_folderBox->setReadOnly(open);
    // As found and finish without the meter need no open visit. As left needs a visit taking notes
    // and not another meter. The report needs the as-left step done.
    m_asFound->setEnabled(!m_flight.running() && !open);
    m_asLeft->setEnabled(!m_flight.running() && takingNotes() && m_meter != Meter::Other);
    m_report->setEnabled(!m_flight.running() && open && m_state.stage != Stage::Found);
    m_finish->setEnabled(!m_flight.running() && !open);
    QString text;
    if (takingNotes() && m_meter == Meter::Other) {
        text = m_otherMeter + QStringLiteral(" The visit takes no notes and keeps no trace until "
                                             "its meter is connected again.");
    } else if (takingNotes() && m_meter == Meter::Checking) {
        text = QStringLiteral("The port changed or the meter answers again: asking whether it is "
                              "the visit's meter %1. Notes wait until it answers.")
                   .arg(m_state.serial);
    } else if (open && m_state.stage == Stage::Finished) {
        text = QStringLiteral("Visit ended %1, but its report was not made. Make the report again.")
                   .arg(timeText(m_state.ended));
    } else if (open) {
        text = m_state.stage == Stage::Found
                   ? QStringLiteral("As found recorded %1. Record the meter as left when the work "
                                    "is done.")
                         .arg(timeText(m_state.started))
                   : QStringLiteral("As left recorded %1. Make the report to end the visit.")
                         .arg(timeText(m_state.asLeft));
    } else if (m_state.stage == Stage::Finished) {
        text = QStringLiteral("Visit finished %1.").arg(timeText(m_state.ended));
    } else {
        text = QStringLiteral("No visit open. Record the meter as found to begin one.");
    }
    // A trace stop kept in the state is added under whichever status applies.
    if (m_state.traceStopped) {
        text += QStringLiteral("\nTrace stopped: %1").arg(m_state.traceStopped->error);
    }
    m_stage->setText(text);
}

} // namespace visit
