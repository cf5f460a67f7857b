/*
 * Runs the Z-Test window: operator texts, the meter's flow-behaviour choice, the log path, and a
 * ZTestRun polled on a conversation thread whose progress reaches the window through RunRelay
 * signals. Meter work runs through m_services.conversations, and each result is shown in a
 * callback on the window's thread. m_polling stays true from Start until the run's outcome
 * arrives. m_running covers only the span from the run's start signal to Stop or the outcome, so a
 * stopped run keeps Start disabled until its polling ends. The window also opens the log and
 * history windows and makes the certificate through makeCertificate, opening the PDF or the kept
 * workbook afterwards.
 */
#include "validation/Form_ZCHK.h"

#include "app/AppInfo.h"
#include "app/Conversation.h"
#include "app/FolderCheck.h"
#include "app/Prompt.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "tables/FileHelpers.h"
#include "tables/NumberFormat.h"
#include "ui/ChoiceList.h"
#include "ui/WindowLayout.h"
#include "ui/WindowPlaces.h"
#include "validation/Form_ZCHK_Log.h"
#include "validation/ValidationLog.h"
#include "validation/ZTest.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

#include <utility>

namespace validation {

using meterlink::Parameter;

namespace {

// The read of the flow output's behaviour during a run, as the window has always sent it.
QString flowBehaviourRequest() {
    return meterlink::readRequest(Parameter::ZTestFlowBehaviour);
}

// Carries a run's news from its conversation thread to the window. It lives on the window's
// thread; a window that is gone simply no longer listens.
class RunRelay : public QObject {
    Q_OBJECT
signals:
    void started();
    // `remaining` and `first` are the countdown now and at its start. `hasValue` tells a real zero
    // from no value yet.
    void polled(bool hasValue, double value, qlonglong remaining, qlonglong first);
};

// Builds a read-only result box that takes no focus. Its background is the window colour darkened
// slightly (darker(105)), so it reads as output rather than input.
QLineEdit* displayBox(const char* name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setAlignment(Qt::AlignCenter);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Inactive, QPalette::Window).darker(105));
    box->setPalette(pal);
    return box;
}

// Builds a named frame with no border, used to group controls.
QFrame* frame(const char* name, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

} // namespace

Form_ZCHK::Form_ZCHK(app::Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      m_services(services) {
    setObjectName(QStringLiteral("Form_ZCHK"));
    setWindowTitle(QStringLiteral("Z-Test"));
    buildWindow();
    // The template is looked up once here. A template added later is not seen until the window is
    // made again.
    m_certificateTemplate = findCertificateTemplate();
    // The PDF opens in the desktop's PDF viewer, a workbook in its spreadsheet program.
    m_openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

Form_ZCHK::~Form_ZCHK() {
    // The program is closing: a run still polling ends at its next poll, without a record.
    if (m_run) {
        m_run->cancel();
    }
    // Both windows are created without a parent, so this window deletes them itself.
    delete m_logWindow;
    delete m_historyWindow;
}

void Form_ZCHK::buildWindow() {
    ui::setUpFixedWhiteWindow(this, 8190, 5325);
    const auto label = [](const QString& text, QWidget* parent, int x, int y, int w) {
        auto* l = new QLabel(text, parent);
        ui::placeTwips(l, x, y, w, 300);
        return l;
    };
    const auto textBox = [](const char* name, QWidget* parent, int x, int y, int w) {
        auto* box = new QLineEdit(parent);
        box->setObjectName(QLatin1String(name));
        ui::placeTwips(box, x, y, w, 330);
        return box;
    };

    QFrame* settings = frame("Frame_Z_CHK_Settings", this);
    ui::placeTwips(settings, 120, 120, 7950, 1740);
    ui::placeTwips(ui::boldLabel(QStringLiteral("Z-Test Settings"), settings), 0, 0, 3000, 300);
    label(QStringLiteral("Performed By"), settings, 0, 420, 1260);
    m_performedBy = textBox("Text_performed_by", settings, 1320, 390, 2520);
    label(QStringLiteral("Meter TAG"), settings, 0, 870, 1260);
    m_meterTag = textBox("Text_meter_tag", settings, 1320, 840, 2520);
    label(QStringLiteral("Comments"), settings, 4080, 420, 1020);
    m_comments = textBox("Text_comments", settings, 5160, 390, 2790);
    // A run records the texts as they are when its polling ends: it follows every change.
    for (QLineEdit* box : {m_performedBy, m_meterTag, m_comments}) {
        connect(box, &QLineEdit::textChanged, this, [this] {
            if (m_run) {
                m_run->setRecordTexts(recordTexts());
            }
        });
    }
    label(QStringLiteral("Test Type"), settings, 4080, 870, 1020);
    m_flowOption = new ui::ChoiceList(settings);
    m_flowOption->setObjectName(QStringLiteral("Combo_flow_option"));
    // The item data 0 and 1 match the behaviour index the meter reports. showFlowOption selects by
    // index, so item order must match.
    m_flowOption->addItem(QStringLiteral("Flow goes to zero"), 0);
    m_flowOption->addItem(QStringLiteral("Hold last flow value"), 1);
    ui::placeTwips(m_flowOption, 5160, 825, 2790, 360);
    // activated fires only on a user's choice, not on setCurrentIndex. Showing the meter's value
    // in showFlowOption therefore never writes it back.
    connect(m_flowOption, &QComboBox::activated, this, &Form_ZCHK::flowOptionChosen);
    label(QStringLiteral("Log File"), settings, 0, 1335, 900);
    m_logFile = textBox("Text_log_filename", settings, 960, 1305, 5280);
    // Every change, including the setText in load and resolvedLogPath, is saved to the settings
    // straight away.
    connect(m_logFile, &QLineEdit::textChanged, this, [this](const QString& path) {
        m_logFile->setToolTip(path);
        QSettings settings;
        storeValidationLogPath(settings, path);
    });
    auto* browse =
        ui::mainButton("Check_Browse", QStringLiteral("Browse File"), "#656565", settings);
    ui::placeTwips(browse, 6360, 1260, 1590, 420);
    connect(browse, &QPushButton::clicked, this, &Form_ZCHK::Check_Browse_Click);

    QFrame* results = frame("Frame_Results", this);
    ui::placeTwips(results, 120, 2040, 7950, 3165);
    ui::placeTwips(ui::boldLabel(QStringLiteral("Test"), results), 0, 0, 3000, 300);
    label(QStringLiteral("Z-Test Value"), results, 0, 420, 1560);
    m_value = displayBox("Text_Z_CHK_Value", results);
    ui::placeTwips(m_value, 1620, 390, 2220, 330);
    label(QStringLiteral("Time Remaining"), results, 0, 870, 1560);
    m_timeRemaining = displayBox("Text_Time_Remaining", results);
    ui::placeTwips(m_timeRemaining, 1620, 840, 2220, 330);
    // Readable from across the room: how much of the meter's countdown has gone by.
    m_progress = new QProgressBar(results);
    m_progress->setObjectName(QStringLiteral("ProgressBar_ZTest"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(true);
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setFormat(QStringLiteral("%p %"));
    QFont big = m_progress->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.8);
    m_progress->setFont(big);
    ui::placeTwips(m_progress, 4080, 390, 3870, 780);
    label(QStringLiteral("Result"), results, 0, 1365, 1560);
    m_result = displayBox("Text_Result", results);
    ui::placeTwips(m_result, 1620, 1305, 6330, 420);

    m_start =
        ui::mainButton("Check_Start_ZCHK", QStringLiteral("Perform Z-Test"), "#123456", results);
    ui::placeTwips(m_start, 0, 2160, 3360, 600);
    connect(m_start, &QPushButton::clicked, this, &Form_ZCHK::Check_Start_ZCHK_Click);
    m_stop = ui::mainButton("Check_Stop_ZCHK", QStringLiteral("Stop Z-Test"), "#123456", results);
    // Start and Stop share one place. Only one of them is shown at a time.
    ui::placeTwips(m_stop, 0, 2160, 3360, 600);
    m_stop->setEnabled(false);
    m_stop->hide();
    connect(m_stop, &QPushButton::clicked, this, &Form_ZCHK::Check_Stop_ZCHK_Click);
    m_log = ui::mainButton("Check_Log", QStringLiteral("View Z-Test Log"), "#656565", results);
    ui::placeTwips(m_log, 3480, 2160, 2160, 600);
    connect(m_log, &QPushButton::clicked, this, &Form_ZCHK::Check_Log_Click);
    m_certificate =
        ui::mainButton("Check_Certificate", QStringLiteral("View Certificate"), "#656565", results);
    ui::placeTwips(m_certificate, 5790, 2160, 2160, 600);
    connect(m_certificate, &QPushButton::clicked, this, &Form_ZCHK::Check_Certificate_Click);
    auto* history = new QPushButton(QStringLiteral("History…"), results);
    history->setObjectName(QStringLiteral("Check_History"));
    ui::placeTwips(history, 5790, 2820, 2160, 345);
    connect(history, &QPushButton::clicked, this, &Form_ZCHK::Check_History_Click);
    // Start's own y is recorded, because Check_Start_ZCHK_Click moves it to 0 and showReady puts
    // it back here.
    m_startHome = m_start->y();
}

QString Form_ZCHK::logPath() const {
    return m_logFile->text();
}

QString Form_ZCHK::resolvedLogPath() {
    // A log named without a folder is written in the working folder: the box says which one,
    // so the certificate made from it later goes beside it too.
    const QString typed = m_logFile->text();
    if (!typed.isEmpty() && QFileInfo(typed).isRelative()) {
        // For example, "zlog.txt" typed with the working folder /data becomes "/data/zlog.txt" in
        // the box. That also stores it in the settings through the textChanged handler.
        m_logFile->setText(QDir::toNativeSeparators(QFileInfo(typed).absoluteFilePath()));
    }
    return m_logFile->text();
}

RecordTexts Form_ZCHK::recordTexts() const {
    return {m_performedBy->text(), m_meterTag->text(), m_comments->text()};
}

void Form_ZCHK::load(QWidget* mainWindow) {
    ui::setUpWindow(this, QStringLiteral("Z-Test"));
    // The lambda gives a default place over the main window, passed to placeWindow.
    ui::placeWindow(this, [&] { ui::centreOver(this, mainWindow); });
    QSettings settings;
    m_logFile->setText(loadValidationLogPath(settings));
    show();
    raise();
    activateWindow();

    auto& link = m_services.link;
    // The flow option is read on the conversation thread. loaded is emitted only after the answer
    // is shown, so anything waiting on it sees the meter's value.
    m_services.conversations.run(
        this, [&link] { return readFlowOption(link.replyTo(flowBehaviourRequest())); },
        [this](const FlowOptionRead& read) {
            showFlowOption(read);
            emit loaded();
        });
}

Form_ZCHK::FlowOptionRead Form_ZCHK::readFlowOption(const QString& reply) {
    // Each failure returns index -1 with a short reason, which showFlowOption puts in the tooltip.
    if (reply.isEmpty()) {
        return {-1, QStringLiteral("no answer")};
    }
    // The single character at position 7 is the behaviour's index.
    const QChar c = reply.size() >= 7 ? reply.at(6) : QChar();
    if (c >= u'0' && c <= u'1') {
        return {c.digitValue(), {}};
    }
    if (meterlink::valueField(reply).contains(QLatin1String("NaN"))) {
        return {-1, QStringLiteral("NaN")};
    }
    // A digit other than 0 or 1, such as '2', is "no such choice". Anything else that is not NaN
    // is "not a number".
    return {-1, c.isDigit() ? QStringLiteral("no such choice") : QStringLiteral("not a number")};
}

void Form_ZCHK::showFlowOption(const FlowOptionRead& read) {
    // Good means the index names an item in the list. Index -1 from a failed read is never good.
    const bool good = read.index >= 0 && read.index < m_flowOption->count();
    QString toolTip;
    if (good) {
        m_flowOption->setCurrentIndex(read.index);
        m_flowOptionRead = true;
    } else if (m_flowOptionRead) {
        // The window stays alive between openings: the last value read stays, marked.
        toolTip = QStringLiteral("Not read (%1); the meter's last answer is shown").arg(read.why);
    } else {
        // Nothing read yet: no choice is shown, rather than one the meter never said.
        m_flowOption->setCurrentIndex(-1);
        toolTip = QStringLiteral("Not read (%1)").arg(read.why);
    }
    m_flowOption->setToolTip(toolTip);
    // The stale property is set on every answer, true whenever the read failed, whether or not an
    // older value is still shown.
    m_flowOption->setProperty("stale", !good);
    // Muted like a stale reading box: the colour the platform gives placeholder text.
    QPalette palette = m_flowOption->palette();
    const QPalette platform = QApplication::palette(m_flowOption);
    // Text and button text for active and inactive states are reset to the platform's colours. A
    // good read restores the normal roles, and a failed one uses the placeholder colour.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        for (const auto role : {QPalette::Text, QPalette::ButtonText}) {
            palette.setColor(group, role,
                             platform.color(group, good ? role : QPalette::PlaceholderText));
        }
    }
    m_flowOption->setPalette(palette);
}

void Form_ZCHK::flowOptionChosen(int index) {
    // The list waits for the meter's answer and read-back: a second choice (Down then Up) cannot
    // overtake the first, and the list ends showing what the meter holds. Its focus is put aside
    // rather than moved on, so a key meanwhile changes nothing else.
    const bool hadFocus = m_flowOption->hasFocus();
    if (hadFocus) {
        m_flowOption->clearFocus();
    }
    m_flowOption->setEnabled(false);
    auto& link = m_services.link;
    auto& params = m_services.params;
    m_services.conversations.run(
        this,
        [&link, &params, index] {
            bool written = false; // nothing is written when the meter already behaves so
            // The meter's current value is compared first. The setting is sent only when it
            // differs, and the reply is ignored, because the read-back below shows what the meter
            // actually holds.
            if (params.ReadNumber(meterlink::number(Parameter::ZTestFlowBehaviour)) != index) {
                QString reply;
                (void)link.SendSetting(
                    meterlink::plainSetRequest(Parameter::ZTestFlowBehaviour, index), reply);
                written = true;
            }
            return std::make_pair(written, readFlowOption(link.replyTo(flowBehaviourRequest())));
        },
        [this, hadFocus](const std::pair<bool, FlowOptionRead>& result) {
            showFlowOption(result.second);
            m_flowOption->setEnabled(true);
            if (hadFocus) {
                m_flowOption->setFocus(Qt::OtherFocusReason);
            }
            // Tells listeners whether a write was sent. False means the meter already had the
            // chosen behaviour.
            emit flowOptionChecked(result.first);
        });
}

void Form_ZCHK::Check_Start_ZCHK_Click() {
    if (m_polling) {
        return; // one run at a time, a stopped one included
    }
    m_start->setEnabled(false);
    // Start is hidden and moved out of Stop's place. showReady brings it back to m_startHome.
    m_start->hide();
    m_start->move(m_start->x(), 0);
    m_stop->show();
    m_stop->setEnabled(true);
    Zero_Check_Verify();
}

void Form_ZCHK::Zero_Check_Verify() {
    if (m_polling) {
        return;
    }
    m_polling = true;
    // The run is shared between the worker lambda and the window's m_run, so it outlives whichever
    // of the two finishes first.
    auto run = std::make_shared<ZTestRun>(m_services.link, m_services.prompt);
    run->setSilenceLimit(m_silenceLimit);
    run->setRecordTexts(recordTexts());
    m_run = run;
    // The relay is made here, on the window's thread. The custom deleter uses deleteLater, so the
    // conversation thread dropping the last reference never deletes it directly.
    std::shared_ptr<RunRelay> relay(new RunRelay, [](RunRelay* r) { r->deleteLater(); });
    // Emitted from the conversation thread, this reaches the window as a queued call, because the
    // relay and the window live on the window's thread.
    connect(relay.get(), &RunRelay::started, this, [this] {
        m_running = true;
        m_start->setEnabled(false);
        m_stop->setEnabled(true);
        m_progress->setValue(0);
        emit runStarted();
    });
    connect(relay.get(), &RunRelay::polled, this,
            [this](bool hasValue, double value, qlonglong remaining, qlonglong first) {
                showProgress({hasValue ? std::optional(value) : std::nullopt, remaining, first});
            });
    // The log path is the one checked at Start, whatever the box says later.
    const QString logPath = resolvedLogPath();
    m_services.conversations.run(
        this,
        [run, relay, logPath] {
            // The progress callbacks take the relay by reference. They are valid because they are
            // called only inside this run() call, while the lambda's copy still exists.
            return run->run(
                logPath, [&relay] { emit relay->started(); },
                [&relay](const ZTestProgress& p) {
                    emit relay->polled(p.value.has_value(), p.value.value_or(0), p.remaining,
                                       p.first);
                });
        },
        [this, run](const ZTestOutcome& outcome) {
            // m_run is cleared only when it still holds this run, so a newer run set in the
            // meantime is left alone.
            if (m_run == run) {
                m_run.reset();
            }
            showOutcome(outcome);
        });
}

void Form_ZCHK::showProgress(const ZTestProgress& p) {
    // Empty until the meter has given a value.
    m_value->setText(p.value ? tables::MaskFormat(*p.value, u"0.##") : QString());
    m_timeRemaining->setText(timeRemainingText(p.remaining));
    // A zero start value leaves the bar as it was, which avoids dividing by zero. For example,
    // first 300 and remaining 120 give done 180, which is 60 %. The clamp keeps the value between
    // 0 and 100 when remaining goes negative or above first.
    if (p.first > 0) {
        const long long done = std::clamp(p.first - p.remaining, 0LL, p.first);
        m_progress->setValue(static_cast<int>(done * 100 / p.first));
    }
    emit polled();
}

void Form_ZCHK::showOutcome(const ZTestOutcome& outcome) {
    // Cleared before showReady so that Start becomes available again.
    m_polling = false;
    if (!outcome.resultText.isEmpty()) {
        m_result->setText(outcome.resultText);
    }
    // Only a judged outcome fills the bar. Any other ending leaves the bar where polling left it.
    if (outcome.judged()) {
        m_progress->setValue(100);
        // An empty box was recorded as a single space, and shows so; typed text stays.
        for (QLineEdit* box : {m_performedBy, m_meterTag, m_comments}) {
            if (box->text().isEmpty()) {
                box->setText(QStringLiteral(" "));
            }
        }
    }
    showReady();
    emit runEnded(outcome);
}

void Form_ZCHK::showReady() {
    // Cleared so a second Stop press does nothing.
    m_running = false;
    m_log->setEnabled(true);
    m_certificate->setEnabled(true);
    m_stop->hide();
    m_start->move(m_start->x(), m_startHome);
    m_start->show();
    // A stopped run that still polls keeps Start unavailable until its polling ends.
    m_start->setEnabled(!m_polling);
}

void Form_ZCHK::Check_Stop_ZCHK_Click() {
    if (!m_running) {
        return;
    }
    auto& link = m_services.link;
    // The stop command is sent without waiting for an answer. The window updates at once, while
    // the run itself ends at its next poll.
    m_services.conversations.detach([&link] {
        QString reply;
        (void)link.SendSetting(meterlink::commandRequest(meterlink::MeterCommand::StopZTest),
                               reply);
    });
    if (m_run) {
        m_run->stop();
    }
    // m_polling is still true here, so Start is shown but disabled until showOutcome runs.
    showReady();
}

void Form_ZCHK::Check_Browse_Click() {
    auto& prompt = m_services.prompt;
    const QString preset = m_logFile->text();
    m_services.conversations.run(
        this, [&prompt, preset] { return prompt.openFile(preset); },
        [this, &prompt](const std::optional<QString>& chosen) {
            // No value means the dialog was cancelled. An empty value means the chosen path was
            // rejected.
            if (!chosen) {
                return;
            }
            if (chosen->isEmpty()) {
                prompt.notify(
                    QStringLiteral("Invalid or Write Protected Path Selected, Try Again"));
                return;
            }
            m_logFile->setText(*chosen);
            const QString name = *chosen;
            // The folder check runs as a second conversation after the box is updated. Its answer
            // is not used, and browseFinished is emitted whatever it was.
            m_services.conversations.run(
                this,
                [&prompt, name] {
                    const QString folder = tables::folderOf(name);
                    const QDir dir(folder);
                    // A folder that lists no file is offered for creation; No keeps the name.
                    return (dir.exists() && !dir.entryList(QDir::Files).isEmpty()) ||
                           app::OfferToCreateFolder(folder, name.size(), prompt) !=
                               app::FolderOffer::Failed;
                },
                [this](bool) { emit browseFinished(); });
        });
}

void Form_ZCHK::Check_Log_Click() {
    if (m_logWindow && m_logWindow->isVisible()) {
        ui::bringToFront(m_logWindow);
        return;
    }
    // A new window is made when none exists or the last one is hidden.
    m_logWindow = new Form_ZCHK_Log();
    connect(m_logWindow, &Form_ZCHK_Log::historyRequested, this, &Form_ZCHK::Check_History_Click);
    // The log window is given the box's text as typed, not the resolved path.
    m_logWindow->load(m_logFile->text());
    ui::placeWindow(m_logWindow, [this] { ui::centreOver(m_logWindow, this); });
    m_logWindow->show();
}

void Form_ZCHK::Check_History_Click() {
    // The window's own log first; logs copied from other laptops are added in the window.
    if (m_historyWindow && m_historyWindow->isVisible()) {
        ui::bringToFront(m_historyWindow);
        return;
    }
    m_historyWindow = new Form_ZCHK_History(m_services);
    // The list starts with this window's own log only.
    m_historyWindow->open({m_logFile->text()}, this);
}

void Form_ZCHK::Check_Certificate_Click() {
    if (m_makingCertificate) {
        return;
    }
    m_makingCertificate = true;
    setCursor(Qt::BusyCursor);
    auto& link = m_services.link;
    auto& params = m_services.params;
    auto& prompt = m_services.prompt;
    // The converter is copied as a shared pointer, so it stays alive for the whole worker call
    // even if the window drops its own.
    std::shared_ptr<OfficeConverter> office = m_office;
    CertificateRequest request;
    // The request is built on the window's thread, so the worker never touches the widgets.
    // Resolving the path also fixes the log box text to the folder the PDF will go beside.
    request.logPath = resolvedLogPath();
    request.templatePath = m_certificateTemplate;
    request.sheetPassword = m_services.access.certificateSheetPassword;
    m_services.conversations.run(
        this,
        [&link, &params, &prompt, office, request] {
            return makeCertificate(link, params, prompt, *office, request);
        },
        [this](const CertificateOutcome& outcome) {
            m_makingCertificate = false;
            unsetCursor();
            // The PDF is opened only when it was made. Otherwise the kept workbook is opened when
            // the operator asked for it. Every other ending opens nothing.
            if (outcome.end == CertificateOutcome::End::Made) {
                m_openFile(outcome.pdfPath);
            } else if (!outcome.workbookPath.isEmpty()) {
                m_openFile(outcome.workbookPath);
            }
            emit certificateFinished(outcome);
        });
}

void Form_ZCHK::closeEvent(QCloseEvent* event) {
    // The window only hides: a run in progress goes on and is recorded.
    event->accept();
}

} // namespace validation

#include "Form_ZCHK.moc"
