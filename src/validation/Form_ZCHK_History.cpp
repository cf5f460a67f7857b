/*
 * Builds and drives the Z-Test history window. open() and addLog() keep a list of distinct log
 * paths, and readLogs() reads and indexes them in one background conversation. A generation count
 * lets only the newest reading reach showHistory(), which fills the meter list and picks a meter
 * for showMeter() to show. showMeter() gathers that meter's runs, failure limit and trend, then
 * queues the chart. In parallel, readConnectedMeter() asks the meter on the link for its serial
 * and limit and stores the limit in QSettings for later openings, and the export buttons ask for a
 * file name before calling the matching write method.
 */
#include "validation/Form_ZCHK_History.h"

#include "app/AppInfo.h"
#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/Prompt.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "tables/FileHelpers.h"
#include "ui/WindowLayout.h"
#include "validation/HistoryModels.h"
#include "validation/ZTest.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

namespace validation {

namespace {

QPushButton* button(const char* name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The tables are read-only and select one whole row at a time; each row is as tall as the font
// plus 6 pixels, so the text never touches the grid.
QTableView* tableView(const char* name, QWidget* parent) {
    auto* t = new QTableView(parent);
    t->setObjectName(QLatin1String(name));
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    t->horizontalHeader()->setHighlightSections(false);
    return t;
}

} // namespace

// Qt::Window makes this a top-level window even with a parent, and WA_DeleteOnClose destroys it on
// close, so a QPointer holding it becomes null then.
Form_ZCHK_History::Form_ZCHK_History(app::Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window), m_services(services) {
    setObjectName(QStringLiteral("Form_ZCHK_History"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
}

Form_ZCHK_History::~Form_ZCHK_History() = default;

void Form_ZCHK_History::buildWindow() {
    auto* top = new QHBoxLayout;
    m_logsLabel = new QLabel(this);
    m_logsLabel->setObjectName(QStringLiteral("Label_logs"));
    m_logsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_logsLabel->setWordWrap(true);
    m_addLog = button("Check_Add_Log", QStringLiteral("Add Log…"), this);
    connect(m_addLog, &QPushButton::clicked, this, &Form_ZCHK_History::Check_Add_Log_Click);
    top->addWidget(m_logsLabel, 1);
    top->addWidget(m_addLog);

    m_metersModel = new HistoryMetersModel(this);
    m_meterTable = tableView("Table_meters", this);
    m_meterTable->setModel(m_metersModel);
    m_meterTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Choosing a row is what shows a meter; a row the model has no meter for (such as -1 when the
    // selection clears) shows nothing.
    connect(m_meterTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (const MeterSummary* m = m_metersModel->meter(current.row())) {
                    showMeter(m->serial);
                }
            });

    m_chart = new QChart;
    m_chart->setObjectName(QStringLiteral("Chart_history"));
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_timeAxis = new QDateTimeAxis(m_chart);
    m_timeAxis->setFormat(QStringLiteral("yyyy-MM-dd"));
    m_timeAxis->setTitleText(QStringLiteral("Date"));
    m_valueAxis = new QValueAxis(m_chart);
    m_valueAxis->setTitleText(QStringLiteral("Z-Test value"));
    // The ticks, and the scale of a meter whose runs stay inside the band, from the start: the
    // labels of a meter's chart then take the room of the empty chart's, and the chart is not
    // laid out again when the first one is drawn.
    m_timeAxis->setTickCount(6);
    m_valueAxis->setTickCount(9);
    m_valueAxis->setRange(-1.0, 1.0);
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(m_valueAxis, Qt::AlignLeft);
    m_chartView = new QChartView(m_chart, this);
    m_chartView->setObjectName(QStringLiteral("ChartView_history"));
    m_chartView->setRenderHint(QPainter::Antialiasing);

    m_trendLabel = new QLabel(this);
    m_trendLabel->setObjectName(QStringLiteral("Label_trend"));
    m_trendLabel->setWordWrap(true);
    m_trendLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_runsModel = new HistoryRunsModel(this);
    m_runTable = tableView("Table_runs", this);
    m_runTable->setModel(m_runsModel);
    m_runTable->horizontalHeader()->setStretchLastSection(true);
    // Fitting columns to their contents looks at about 40 rows rather than every run, which keeps
    // it quick for a meter with hundreds of runs.
    m_runTable->horizontalHeader()->setResizeContentsPrecision(40);

    auto* right = new QWidget(this);
    right->setObjectName(QStringLiteral("Frame_meter_history"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Vertical, right);
    split->setObjectName(QStringLiteral("Splitter_chart_runs"));
    split->addWidget(m_chartView);
    split->addWidget(m_runTable);
    // The chart takes most of the height; the table keeps room for a few rows and scrolls.
    m_chartView->setMinimumHeight(260);
    m_runTable->setMinimumHeight(120);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({360, 200});
    rightLayout->addWidget(m_trendLabel);
    rightLayout->addWidget(split, 1);

    auto* middle = new QSplitter(Qt::Horizontal, this);
    middle->setObjectName(QStringLiteral("Splitter_meters"));
    middle->addWidget(m_meterTable);
    middle->addWidget(right);
    middle->setStretchFactor(1, 1);
    middle->setSizes({300, 860});

    auto* bottom = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("Label_status"));
    m_unread = new QLabel(this);
    m_unread->setObjectName(QStringLiteral("Label_unread"));
    m_unread->setWordWrap(true);
    m_unread->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bottom->addWidget(m_status);
    bottom->addWidget(m_unread, 1);
    // Each button's lambda copies the title, suffix, filter and member pointer, so they stay valid
    // after buildWindow returns; m_exports collects the buttons so showMeter can enable them only
    // when there are runs to export.
    const auto exportButton = [&](const char* name, const QString& text, const QString& title,
                                  const QString& suffix, const QString& filter,
                                  bool (Form_ZCHK_History::*write)(const QString&)) {
        QPushButton* b = button(name, text, this);
        connect(b, &QPushButton::clicked, this,
                [=, this] { exportTo(title, suffix, filter, write); });
        bottom->addWidget(b);
        m_exports << b;
    };
    exportButton("Check_Export_CSV", QStringLiteral("Export CSV…"),
                 QStringLiteral("Export the runs as CSV"), QStringLiteral(".csv"),
                 QStringLiteral("CSV files (*.csv)"), &Form_ZCHK_History::exportCsv);
    exportButton("Check_Export_PNG", QStringLiteral("Export PNG…"),
                 QStringLiteral("Export the chart as PNG"), QStringLiteral(".png"),
                 QStringLiteral("PNG images (*.png)"), &Form_ZCHK_History::exportPng);
    exportButton("Check_Export_PDF", QStringLiteral("Export PDF…"),
                 QStringLiteral("Export the chart as PDF"), QStringLiteral(".pdf"),
                 QStringLiteral("PDF files (*.pdf)"), &Form_ZCHK_History::exportPdf);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(middle, 1);
    layout->addLayout(bottom);
    // Room for a year of runs and the chart, and still well inside a 1366 x 768 laptop screen.
    resize(1180, 660);
    setMinimumSize(720, 480);
}

// Empty paths and repeats are dropped, keeping the first occurrence, so ["a", "", "a", "b"]
// becomes ["a", "b"].
void Form_ZCHK_History::open(const QStringList& logs, const QWidget* over) {
    setWindowTitle(app::AppTitle() + QStringLiteral(" - Z-Test history"));
    m_logs.clear();
    for (const QString& log : logs) {
        if (!log.isEmpty() && !m_logs.contains(log)) {
            m_logs << log;
        }
    }
    // A smaller screen than a laptop's gets a smaller window; its layout takes the rest.
    if (const QScreen* screen = over != nullptr ? over->screen() : this->screen()) {
        resize(
            size().boundedTo(screen->availableGeometry().size().shrunkBy(ui::frameMargins(this))));
    }
    ui::centreOver(this, over);
    show();
    raise();
    activateWindow();
    // Both reads run in the background and may finish in either order; readConnectedMeter's reply
    // redraws the shown meter only when no log reading is still under way.
    readConnectedMeter();
    readLogs();
}

// An empty or already listed path changes nothing and starts no new reading.
void Form_ZCHK_History::addLog(const QString& path) {
    if (path.isEmpty() || m_logs.contains(path)) {
        return;
    }
    m_logs << path;
    readLogs();
}

void Form_ZCHK_History::readLogs() {
    m_logsLabel->setText(QStringLiteral("Logs: ") + m_logs.join(QStringLiteral("; ")));
    m_status->setText(QStringLiteral("Reading…"));
    // Add Log stays disabled until showHistory, so no new log is added while a reading is under
    // way.
    m_reading = true;
    m_addLog->setEnabled(false);
    // Each reading takes a new number, and only the reply carrying the latest one is shown: if a
    // second reading starts as number 2 while number 1 is still running, number 1's result is
    // dropped when it arrives.
    const int generation = ++m_generation;
    // The paths and month names are copied into the worker, which touches no member of the window
    // while it runs.
    const QStringList paths = m_logs;
    MonthNames months = MonthNames::usual();
    // A log of many thousand records takes a moment: read off the UI thread, so the window
    // keeps drawing and answering meanwhile.
    // The meters are listed there too, with where each one's records lie, so this thread never
    // goes over all the records. Shared, so handing them over copies no records.
    struct Read {
        std::shared_ptr<const History> history;
        std::shared_ptr<const MeterIndex> index;
    };
    m_services.conversations.run(
        this,
        [paths, months] {
            auto history = std::make_shared<const History>(readHistory(paths, months));
            auto index = std::make_shared<const MeterIndex>(indexMeters(*history));
            return Read{std::move(history), std::move(index)};
        },
        [this, generation](const Read& read) {
            if (generation == m_generation) {
                showHistory(read.history, read.index);
            }
        });
}

void Form_ZCHK_History::showHistory(std::shared_ptr<const History> history,
                                    std::shared_ptr<const MeterIndex> index) {
    m_reading = false;
    m_addLog->setEnabled(true);
    // The runs table lets go of m_runs before it is cleared, so it never looks at a vector being
    // changed.
    m_runsModel->setRuns(nullptr);
    m_runs.clear();
    m_history = std::move(history);
    m_index = std::move(index);
    std::vector<MeterSummary> list = m_index->meters;
    m_status->setText(
        QStringLiteral("%1 runs of %2 meters")
            .arg(QLocale().toString(static_cast<qlonglong>(m_history->records.size())),
                 QLocale().toString(static_cast<qlonglong>(list.size()))));
    QStringList problems;
    for (const QString& file : m_history->unreadableFiles()) {
        problems << QStringLiteral("%1 cannot be read").arg(QDir::toNativeSeparators(file));
    }
    if (m_history->unreadLines() > 0) {
        problems << m_history->unreadText();
    }
    m_unread->setText(problems.join(QStringLiteral("; ")));
    // The meter shown before is kept when it is still in the logs.
    const QString keep = m_serial;
    m_metersModel->setMeters(std::move(list));
    int row = m_metersModel->rowOf(keep);
    if (row < 0) {
        // First the meter on the link, else the one tested last.
        row = m_metersModel->rowOf(m_connectedSerial);
    }
    // With neither the previous nor the connected meter in the list, the meter with the latest
    // last run is chosen; the strict comparison keeps the earlier row on a tie.
    if (row < 0 && m_metersModel->rowCount() > 0) {
        // By the date and time as written: comparing local date-times asks the time zone rules
        // for every meter.
        const auto written = [this](int i) {
            const QDateTime& last = m_metersModel->meter(i)->last;
            return std::pair(last.date(), last.time());
        };
        row = 0;
        for (int i = 1; i < m_metersModel->rowCount(); ++i) {
            if (written(i) > written(row)) {
                row = i;
            }
        }
    }
    if (row >= 0) {
        // setCurrentIndex only calls showMeter through the row-change signal when the row differs.
        // If the same row stays chosen, the count is unchanged, so showMeter is called here to
        // show that meter's runs from the new history.
        const int shows = m_meterShows;
        m_meterTable->setCurrentIndex(m_metersModel->index(row, 0));
        if (m_meterShows == shows) { // the row stayed the same: its runs are new all the same
            showMeter(m_metersModel->meter(row)->serial);
        }
    } else {
        // With no meters at all, an empty serial clears the runs, the label and the chart.
        showMeter(QString());
    }
    emit loaded();
}

// If setCurrentIndex changed the row, the signal has already shown the meter and m_serial matches,
// so it is not shown a second time.
bool Form_ZCHK_History::selectMeter(const QString& serial) {
    const int row = m_metersModel->rowOf(serial);
    if (row < 0) {
        return false;
    }
    m_meterTable->setCurrentIndex(m_metersModel->index(row, 0));
    if (m_serial != serial) {
        showMeter(serial);
    }
    return true;
}

std::optional<double> Form_ZCHK_History::knownLimit(const QString& serial) const {
    // A limit just read from the meter on the link comes before the one stored for that serial in
    // QSettings.
    if (!m_connectedSerial.isEmpty() && serial == m_connectedSerial && m_connectedLimit) {
        return m_connectedLimit;
    }
    QSettings settings;
    return storedLimit(settings, serial);
}

void Form_ZCHK_History::showMeter(const QString& serial) {
    ++m_meterShows;
    m_serial = serial;
    // The model is emptied first, as in showHistory, because m_runs is about to be replaced.
    m_runsModel->setRuns(nullptr); // the table lets go of the runs before they change
    const int row = m_metersModel->rowOf(serial);
    // An unlisted or empty serial gives row -1 and no runs; otherwise the list's row is used as
    // the position in m_index->records.
    m_runs = row < 0 ? std::vector<HistoryRecord>()
                     : runsAt(*m_history, m_index->records.at(static_cast<std::size_t>(row)));
    // The limit is only looked up for a meter that has runs; the trend is worked out with the
    // limit or without one.
    m_limit = m_runs.empty() ? std::nullopt : knownLimit(serial);
    m_trend = trendOf(m_runs, m_limit);
    m_runsModel->setRuns(&m_runs);
    QString text;
    if (!m_runs.empty()) {
        // The serial and the trend text are HTML-escaped because the label shows rich text.
        text = QStringLiteral("<b>Meter %1</b>: %2. ")
                   .arg(serialText(serial).toHtmlEscaped(),
                        m_limit ? QStringLiteral("failure limit %1")
                                      .arg(QLocale().toString(*m_limit, 'f', 2))
                                : QStringLiteral("failure limit not known"));
        text += m_trend.text().toHtmlEscaped();
    }
    m_trendLabel->setText(text);
    for (QPushButton* b : m_exports) {
        b->setEnabled(!m_runs.empty());
    }
    // The chart is queued rather than drawn now, so several meters chosen in a row draw it once.
    scheduleChart();
    emit meterShown();
}

void Form_ZCHK_History::readConnectedMeter() {
    // With no meter connected, meterRead is emitted at once, so anything waiting for it is not
    // left waiting.
    if (!m_services.state.MeterConnected) {
        emit meterRead();
        return;
    }
    auto& link = m_services.link;
    struct Read {
        QString serial;
        std::optional<double> limit;
    };
    m_services.conversations.run(
        this,
        [&link] {
            Read read;
            const QString serialReply =
                link.replyTo(meterlink::readRequest(meterlink::Parameter::SerialNumber));
            // A serial is only taken from a reply longer than five characters, since the value is
            // read from its sixth character on.
            if (serialReply.size() > 5) {
                read.serial = meterlink::valueAtSixth(serialReply).trimmed();
            }
            double limit = 0;
            // The limit is only asked for when a serial was read, and only a finite, positive
            // number is kept.
            if (!read.serial.isEmpty() &&
                replyNumber(
                    link.replyTo(meterlink::readRequest(meterlink::Parameter::zroMaxDiff)),
                    limit) &&
                std::isfinite(limit) && limit > 0) {
                read.limit = limit;
            }
            return read;
        },
        [this](const Read& read) {
            m_connectedSerial = read.serial;
            m_connectedLimit = read.limit;
            if (read.limit) {
                // The limit is stored under the serial, so a later opening without the meter
                // connected still knows it.
                QSettings settings;
                storeLimit(settings, read.serial, *read.limit);
            }
            // The meter shown is the one on the link: its limit is known now.
            if (!m_reading && !m_runs.empty() && m_serial == read.serial) {
                showMeter(m_serial);
            }
            emit meterRead();
        });
}

void Form_ZCHK_History::Check_Add_Log_Click() {
    auto& prompt = m_services.prompt;
    // The file dialog starts at the first log; a cancelled or empty choice adds nothing.
    const QString preset = m_logs.isEmpty() ? QString() : m_logs.first();
    m_services.conversations.run(
        this,
        [&prompt, preset] {
            return prompt.openFile(preset, QStringLiteral("Add a Z-Test log"),
                                   {QStringLiteral("Z-Test logs (*.txt)")});
        },
        [this](const std::optional<QString>& chosen) {
            if (chosen && !chosen->isEmpty()) {
                addLog(*chosen);
            }
        });
}

void Form_ZCHK_History::exportTo(const QString& title, const QString& suffix, const QString& filter,
                                 bool (Form_ZCHK_History::*write)(const QString&)) {
    auto& prompt = m_services.prompt;
    // The suggested name is in the documents folder: the serial made fit for a file name, then
    // "_Z-Test_history" and the suffix, e.g. ".csv".
    const QString preset = tables::documentsFile(tables::fileNamePart(serialText(m_serial)) +
                                                 QStringLiteral("_Z-Test_history") + suffix);
    m_services.conversations.run(
        this, [&prompt, preset, title, filter] { return prompt.saveFile(preset, title, {filter}); },
        [this, write](const std::optional<QString>& chosen) {
            // The write method's result is not used here; it reports a failure itself.
            if (chosen && !chosen->isEmpty()) {
                (void)(this->*write)(*chosen);
            }
        });
}

} // namespace validation
