#pragma once

#include "app/Alarms.h"
#include "app/Async.h"
#include "app/Services.h"
#include "link/TraceFile.h"
#include "validation/CertificateRun.h"
#include "validation/ZTestRun.h"
#include "visit/LinkWatch.h"
#include "visit/VisitRun.h"
#include "visit/VisitState.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace visit {

// The service visit window: who visits which site, the visit's folder, and the three steps (as
// found, as left, report). The window lives as long as the main window, so a visit goes on
// taking notes of Z-Tests, certificates, workbooks and alarms while it is closed. A visit
// belongs to one meter: once another meter is found on the link (after a change of port, or a
// link that answers again after it went silent) it takes no notes and keeps no
// trace until its own meter is back.
class Form_Visit : public QWidget {
    Q_OBJECT
public:
    explicit Form_Visit(app::Services& services, QWidget* parent = nullptr);
    ~Form_Visit() override;

    // Shows the window over `over`; without an open visit, the default folder is named after
    // the meter's serial number and the time.
    void load(QWidget* over);
    // Looks for an unfinished visit of the connected meter and offers to continue it.
    void offerUnfinished(QWidget* over);
    // Takes up a visit from its folder, as the state file left it.
    void continueVisit(const QString& folder, const VisitState& state);

    [[nodiscard]] bool visitOpen() const { return !m_folder.isEmpty(); }
    // Open and not yet ended: a visit whose report failed after it ended takes no more notes.
    [[nodiscard]] bool takingNotes() const {
        return visitOpen() && m_state.stage != Stage::Finished;
    }
    // The meter connected now is the visit's, as far as the visit knows.
    [[nodiscard]] bool onVisitMeter() const { return m_meter == Meter::Visit; }
    [[nodiscard]] QString folder() const { return m_folder; }
    [[nodiscard]] const VisitState& state() const { return m_state; }

    // What other windows made while the visit is open; nothing when none is.
    void noteZTest(const validation::ZTestOutcome& outcome);
    void noteCertificate(const validation::CertificateOutcome& outcome);
    void noteWorkbookSaved(bool ok, const QString& fileName);

signals:
    void loaded();
    // A step ended; ok says whether it did what it should.
    void asFoundRecorded(bool ok);
    void asLeftRecorded(bool ok);
    void reportMade(bool ok);
    // The question of an unfinished visit was answered (or there was none to ask).
    void offerEnded(bool continued);
    // The state file was written again after a note.
    void noted();

private:
    void buildWindow();
    void Check_as_found_Click();
    void Check_as_left_Click();
    void Check_report_Click();
    // Ends the visit of the folder named, recorded as left, without reading the meter.
    void Check_finish_Click();
    // The alarms of any reply to the alarm word, whichever window asked for it.
    void noteAlarms(const QStringList& alarms, const QDateTime& at);
    // A note is taken when the connected meter is the visit's; while that is being checked it
    // waits, and another meter's is dropped.
    void takeNote(std::function<void()> note);
    // Asks the meter on a new port, or one that answers again, for its serial number.
    void checkMeter();
    // Reads the meter on a conversation thread; `then` gets the record on this window's thread.
    void readMeter(std::function<void(const MeterRecord&)> then);
    void adopt(const StepResult& result, const QString& done);
    void saveState();
    void addNote(const QString& text);
    void showStage();
    // The visit's exchanges go to trace.txt in its folder from as found to the report.
    void startTrace();
    void stopTrace();
    // The trace's first write error, kept in the state and shown until the visit ends.
    void noteTraceStopped(const QString& error, const QDateTime& at);

    app::Services& m_services;
    QLineEdit* m_technician = nullptr;
    QLineEdit* m_site = nullptr;
    QLineEdit* m_folderBox = nullptr;
    QLabel* m_stage = nullptr;
    QListWidget* m_notes = nullptr;
    QPushButton* m_asFound = nullptr;
    QPushButton* m_asLeft = nullptr;
    QPushButton* m_report = nullptr;
    QPushButton* m_finish = nullptr;
    app::SingleFlight m_flight{m_services.conversations, this}; // reading the meter
    enum class Meter { Visit, Checking, Other };
    Meter m_meter = Meter::Visit;
    QString m_otherMeter;  // why the connected meter is not the visit's
    int m_meterChecks = 0; // a later check makes an earlier one's answer stale
    std::vector<std::function<void()>> m_waitingNotes;
    QString m_folder; // the open visit's folder; empty when none is open
    VisitState m_state;
    meterlink::TraceFile m_trace; // fed by m_watch while open
    LinkWatch m_watch;            // attached to the link as long as the window lives
};

} // namespace visit
