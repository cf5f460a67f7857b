// The Z-Test history window against the software meter: opened from the Z-Test window and from
// the log viewer, a log added from another laptop, the connected meter's limit, the exports,
// and a large log read without holding up the window.

#include "../shell/MeterFixture.h"
#include "ZTestHistoryControls.h"

#include "validation/Form_ZCHK.h"
#include "validation/Form_ZCHK_History.h"
#include "validation/ValidationLog.h"

#include <QAbstractItemModel>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QXYSeries>

#include <algorithm>

using validation::Form_ZCHK_History;

class ZTestHistoryWindowTest : public QObject {
    Q_OBJECT
private slots:
    void opensFromTheZTestWindowWithTheMetersLimit();
    void addLogExportsAndTheLogViewer();
    void largeLogKeepsTheWindowAnswering();
};

namespace {

const QString kMeter = QStringLiteral("KR-004217"); // the software meter's serial number

QStringList record(const QString& serial, const QDate& date, double value,
                   const QString& verdict = QStringLiteral("Z-Test PASS "),
                   const QString& comments = QStringLiteral(" ")) {
    return {serial,
            QLocale::c().toString(date, QStringLiteral("MMMM dd yyyy")),
            QStringLiteral("10:15:00"),
            QString::number(value, 'f', 2),
            verdict,
            QStringLiteral(" 21.3 C"),
            QStringLiteral("QA"),
            QStringLiteral("FT-101"),
            comments};
}

// The software meter drifting +0.15 a year from 0.1 over four years, and another meter.
bool writeLog(const QString& path) {
    bool ok = true;
    for (int i = 0; i < 5; ++i) {
        ok = ok && validation::appendRecord(
                       path, record(kMeter, QDate(2020, 6, 1).addYears(i), 0.1 + 0.15 * i));
    }
    return ok && validation::appendRecord(
                     path, record("B7000", QDate(2021, 2, 3), -0.9, "Z-Test WARNING "));
}

struct OpenHistory {
    explicit OpenHistory(const QString& logPath) {
        QSettings().setValue("Z-Test/Filename", logPath);
    }
    // Opens the Z-Test window and presses History…; the window once its logs are read and the
    // meter's limit is known.
    Form_ZCHK_History* open() {
        zTest = f.startUp() ? f.openZTest() : nullptr;
        if (zTest == nullptr) {
            return nullptr;
        }
        historyButton(zTest)->click();
        Form_ZCHK_History* w = zTest->historyWindow();
        if (w == nullptr) {
            return nullptr;
        }
        QSignalSpy meterRead(w, &Form_ZCHK_History::meterRead);
        QSignalSpy loaded(w, &Form_ZCHK_History::loaded);
        if ((w->reading() && !loaded.wait(10000)) ||
            (meterRead.isEmpty() && !meterRead.wait(10000))) {
            return nullptr;
        }
        // The chart of the meter shown is drawn again once its limit is known.
        QCoreApplication::sendPostedEvents(w, QEvent::MetaCall);
        return w;
    }

    MeterFixture f;
    validation::Form_ZCHK* zTest = nullptr;
};

// The rows of one of the window's tables, and a cell of it as text.
int rowCount(const QTableView* table) {
    return table->model()->rowCount();
}

QString cell(const QTableView* table, int row, int column) {
    return ZTestHistoryControls::cell(table, row, column);
}

QByteArray head(const QString& path, int n) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

} // namespace

void ZTestHistoryWindowTest::opensFromTheZTestWindowWithTheMetersLimit() {
    QTemporaryDir dir;
    const QString log = dir.filePath("Z-Test_log.txt");
    QVERIFY(writeLog(log));
    OpenHistory h(log);
    Form_ZCHK_History* w = h.open();
    const ZTestHistoryControls controls{w};
    QVERIFY(w != nullptr);
    QVERIFY(w->isVisible());

    // The meters, and the one on the link chosen, with its limit read from the meter.
    QCOMPARE(rowCount(controls.meters()), 2);
    QCOMPARE(cell(controls.meters(), 0, 0), QString("B7000")); // by serial
    QCOMPARE(cell(controls.meters(), 1, 0), kMeter);
    QCOMPARE(cell(controls.meters(), 1, 1), QString("5"));
    QCOMPARE(cell(controls.meters(), 1, 2), QString("2024-06-01"));
    QCOMPARE(controls.meters()->currentIndex().row(), 1);
    QCOMPARE(w->serial(), kMeter);
    QVERIFY(w->limit() == 2.0);
    QCOMPARE(rowCount(controls.runs()), 5);
    QCOMPARE(cell(controls.runs(), 0, 0), QString("2024-06-01 10:15:00"));
    QCOMPARE(cell(controls.runs(), 4, 0), QString("2020-06-01 10:15:00"));
    QCOMPARE(cell(controls.runs(), 0, 2), QString("Z-Test PASS"));
    const QString trend = controls.trend()->text();
    // The limit is a number shown to the user: in the desktop's own decimal separator.
    const QString limit = "failure limit " + QLocale().toString(2.0, 'f', 2);
    QVERIFY2(trend.contains(limit) && trend.contains("Drift +0.150 per year") &&
                 trend.contains("reaches the warning band edge 0.8 around 2025-"),
             qPrintable(trend));
    // The chart: the band, the limit on both sides, the line, the trend and the marks.
    QChart* chart = controls.chart()->chart();
    QCOMPARE(chart->series().size(), 6);
    // Each run marked at its local date and time.
    const auto* passes = qobject_cast<QXYSeries*>(chart->series().last());
    QVERIFY(passes != nullptr && passes->name() == "Pass");
    QList<qreal> marked;
    for (const QPointF& p : passes->points()) {
        marked << p.x();
    }
    QList<qreal> local;
    for (const validation::HistoryRecord& r : w->runs()) {
        local << static_cast<qreal>(r.when().toMSecsSinceEpoch());
    }
    std::sort(marked.begin(), marked.end());
    std::sort(local.begin(), local.end());
    QCOMPARE(marked, local);

    // Another meter of the list: no limit known for it, a warning mark.
    QVERIFY(w->selectMeter("B7000"));
    QCOMPARE(rowCount(controls.runs()), 1);
    QVERIFY(!w->limit());
    QVERIFY(controls.trend()->text().contains("Not enough runs for a trend"));

    // On a laptop screen, and every control named.
    const QRect screen = w->screen()->availableGeometry();
    QVERIFY2(screen.contains(w->frameGeometry()),
             qPrintable(QString("%1,%2 %3x%4")
                            .arg(w->frameGeometry().x())
                            .arg(w->frameGeometry().y())
                            .arg(w->frameGeometry().width())
                            .arg(w->frameGeometry().height())));
    for (QWidget* c : w->findChildren<QWidget*>()) {
        if (qobject_cast<QPushButton*>(c) != nullptr || qobject_cast<QTableView*>(c) != nullptr ||
            qobject_cast<QLabel*>(c) != nullptr || qobject_cast<QChartView*>(c) != nullptr) {
            QVERIFY2(!c->objectName().isEmpty(), c->metaObject()->className());
        }
    }

    // The limit read stays known for the meter when it is not connected.
    QSettings settings;
    QVERIFY(validation::storedLimit(settings, kMeter) == 2.0);
    // History… again brings the same window to the front.
    historyButton(h.zTest)->click();
    QCOMPARE(h.zTest->historyWindow(), w);
}

void ZTestHistoryWindowTest::addLogExportsAndTheLogViewer() {
    QTemporaryDir dir;
    const QString log = dir.filePath("Z-Test_log.txt");
    QVERIFY(writeLog(log));
    // Another laptop's log: a copy of one record, a run of its own with a comment that a
    // spreadsheet would run, and a line that is no record.
    const QString other = dir.filePath("laptop-b.txt");
    QVERIFY(validation::appendRecord(other, record(kMeter, QDate(2020, 6, 1), 0.1)));
    QVERIFY(validation::appendRecord(
        other, record(kMeter, QDate(2024, 12, 1), 0.85, "Z-Test WARNING ", "=1+2")));
    QVERIFY(validation::appendRecord(
        other, {kMeter, "Smarch 01 2024", "10:15:00", "0.1", "x", "", "", "", ""}));
    OpenHistory h(log);
    Form_ZCHK_History* w = h.open();
    const ZTestHistoryControls controls{w};
    QVERIFY(w != nullptr);

    h.f.prompt.push({true, other});
    QSignalSpy loaded(w, &Form_ZCHK_History::loaded);
    QTest::mouseClick(controls.addLog(), Qt::LeftButton);
    QVERIFY(loaded.wait(10000));
    QCOMPARE(w->logs(), (QStringList{log, other}));
    QCOMPARE(w->history().duplicates, 1);
    QCOMPARE(rowCount(controls.runs()), 6);
    QCOMPARE(cell(controls.runs(), 0, 2), QString("Z-Test WARNING"));
    QCOMPARE(controls.unread()->text(), QString("1 line could not be read: laptop-b.txt line 6"));

    // The exports, each through the file dialog.
    const struct {
        const char* button;
        const char* file;
        QByteArray start;
    } exports[] = {
        {"Check_Export_CSV", "history.csv", "Serial,Date,Time,Z-Test value,Verdict"},
        {"Check_Export_PNG", "history.png", "\x89PNG"},
        {"Check_Export_PDF", "history.pdf", "%PDF"},
    };
    for (const auto& e : exports) {
        const QString path = dir.filePath(e.file);
        h.f.prompt.push({true, path});
        QSignalSpy exported(w, &Form_ZCHK_History::exported);
        controls.exportButton(e.button)->click();
        QVERIFY2(exported.wait(10000), e.button);
        QCOMPARE(exported.first().at(1).toBool(), true);
        QCOMPARE(head(path, static_cast<int>(e.start.size())), e.start);
    }
    QFile csv(dir.filePath("history.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = csv.readAll().split('\n');
    QCOMPARE(rows.at(1), QByteArray("KR-004217,2024-12-01,10:15:00,0.85,Z-Test WARNING,21.3 C,QA,"
                                    "FT-101,\"'=1+2\"\r"));

    // From the log viewer: the same window comes to the front.
    ZTestControls{h.zTest}.log()->click();
    QTRY_VERIFY(h.zTest->logWindow() != nullptr && h.zTest->logWindow()->isVisible());
    w->close();
    QTRY_VERIFY(h.zTest->historyWindow() == nullptr);
    historyButton(h.zTest->logWindow())->click();
    Form_ZCHK_History* again = h.zTest->historyWindow();
    QVERIFY(again != nullptr);
    QTRY_VERIFY(!again->reading());
    QCOMPARE(again->logs(), QStringList{log});
}

void ZTestHistoryWindowTest::largeLogKeepsTheWindowAnswering() {
    QTemporaryDir dir;
    const QString log = dir.filePath("big.txt");
    {
        // 100,000 records of 200 meters, written as a run writes them.
        QFile f(log);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray bytes = validation::toWindows1252(
            validation::scramble(validation::headerText() + QStringLiteral("\r\n")));
        for (int i = 0; i < 100000; ++i) {
            const QStringList r = record(QStringLiteral("M%1").arg(i % 200),
                                         QDate(2015, 1, 1).addDays(i / 40), (i % 160) / 100.0);
            bytes += validation::toWindows1252(validation::scramble(r.join('\t'))) + "\r\n";
        }
        QVERIFY(f.write(bytes) == bytes.size());
    }
    OpenHistory h(log);
    h.zTest = h.f.startUp() ? h.f.openZTest() : nullptr;
    QVERIFY(h.zTest != nullptr);
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(5);
    historyButton(h.zTest)->click();
    Form_ZCHK_History* w = h.zTest->historyWindow();
    const ZTestHistoryControls controls{w};
    QVERIFY(w != nullptr);
    // The click returned before the log was read; the event loop kept running meanwhile.
    QVERIFY(w->reading());
    QSignalSpy loaded(w, &Form_ZCHK_History::loaded);
    QVERIFY(loaded.wait(60000));
    QVERIFY(ticks > 0);
    QCOMPARE(rowCount(controls.meters()), 200);
    // The meter on the link is not in the log: the one tested last is shown, the first of the
    // list among those tested at the same time.
    QCOMPARE(w->serial(), QString("M160"));
    QCOMPARE(rowCount(controls.runs()), 500);
}

QTEST_MAIN(ZTestHistoryWindowTest)
#include "ZTestHistoryWindowTest.moc"
