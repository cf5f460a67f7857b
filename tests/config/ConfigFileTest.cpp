// Saving, comparing and restoring a meter's configuration against the software meter, from
// the configuration window and from the command line.

#include "../shell/MeterFixture.h"
#include "../ui/TextFits.h"
#include "ConfigControls.h"

#include "config/Form_Config_Compare.h"
#include "config/Form_Configure.h"
#include "shell/Batch.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

// QtTest runs each private slot as one case; a slot ending in _data fills a table of rows for the
// slot of the same name, which then runs once per row and reads the row's columns with QFETCH.
class ConfigFileTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void refusalsAreReported();
    void busTypeGovernsItsSettings();
    void windowShowsTheMeterAfterARestore();
    void newPassword_data();
    void newPassword();
    void meterSilencedHalfwayStops();
    void meterSilencedInTheCheckStopsIt();
    void unansweredWriteIsNotWritten();
    void closingStopsTheRestore();
    void exitStopsTheRestoreBeforeTheGoodbye();
    void badFilesWriteNothing_data();
    void badFilesWriteNothing();
    void commandLine();
};

namespace {

// Test fixture that holds the meter fixture, the configuration window it opened and a temporary
// directory whose site.json is the default file; open() must succeed before any other member is
// used, since they all go through `config`.
struct OpenConfig {
    [[nodiscard]] ConfigureControls ui() const { return {config}; }

    // Fails when the fixture does not start or no configuration window comes back, so a caller's
    // QVERIFY stops the test at once.
    bool open() {
        if (!f.startUp()) {
            return false;
        }
        config = f.openConfig();
        return config != nullptr;
    }
    // Presses a file button with `file` as the dialog's answer and waits for it to end.
    bool press(const char* button, const QString& file) {
        // The dialog's answer is queued before the click, so the dialog the click raises takes
        // `file` as if the user had picked it.
        f.prompt.push({true, file});
        // The spy exists before the click, so a finish signalled during click() is still counted.
        QSignalSpy finished(config, &config::Form_Configure::editorFinished);
        ui().button(button)->click();
        // False after 20 s without editorFinished.
        return finished.wait(20000);
    }
    config::Form_Config_Compare* openFile(const char* button, const QString& file) {
        // configFileOpened carries the opened window as its first argument; a refused file ends
        // the editor without emitting it.
        QSignalSpy opened(config, &config::Form_Configure::configFileOpened);
        if (!press(button, file) || opened.isEmpty()) {
            return nullptr;
        }
        // first() is the first emission and its first() the window argument; qobject_cast yields
        // null if it is not a compare window.
        return qobject_cast<config::Form_Config_Compare*>(opened.first().first().value<QWidget*>());
    }
    // Setting writes start with "S " (as in "S 029 0.5") and reads with "R ", so this keeps only
    // the writes, in the order the meter got them.
    QStringList writes() const { return f.meter.requests().filter(QRegularExpression("^S ")); }
    // A restore of six changed settings, started and at its first write; nothing when it
    // does not get there.
    QPointer<config::Form_Config_Compare> restoreOfSixWriting() {
        // Six settings changed from what the meter holds, so the restore has six writes to make
        // and can be caught between them.
        if (!saveEdited(
                {{29, "0.9"}, {102, "900"}, {103, "1"}, {104, "180"}, {105, "1"}, {54, "3"}})) {
            return nullptr;
        }
        // QPointer, so callers can see the window go null once it is deleted after a close.
        QPointer<config::Form_Config_Compare> restore = openFile("Check_restore_config", path);
        if (restore == nullptr) {
            return nullptr;
        }
        // The log is cleared here so the count of one below counts only this restore's writes.
        f.meter.clearLog();
        CompareControls{restore}.write()->click();
        // Returns the window once exactly one write has been logged, that is while the restore is
        // still writing; null after 10 s otherwise.
        return QTest::qWaitFor([this] { return writes().size() == 1; }, 10000) ? restore : nullptr;
    }
    // Saves the meter's configuration to `path` and changes it there as `edits` say.
    bool saveEdited(const QList<std::pair<int, QString>>& edits) {
        // The file starts as the meter's own configuration, so only `edits` differ from the meter.
        if (!press("Check_save_config", path)) {
            return false;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonArray settings = root.value("settings").toArray();
        // Each edit goes to every entry whose "parameter" matches; an edit for a parameter the
        // file lacks changes nothing. Values are stored as JSON strings.
        for (const auto& [parameter, value] : edits) {
            for (qsizetype i = 0; i < settings.size(); ++i) {
                QJsonObject s = settings.at(i).toObject();
                if (s.value("parameter").toInt() == parameter) {
                    s.insert("value", value);
                    // at() hands back a copy of the entry, so the change only lands through
                    // replace(); the same holds for the array, put back into `root` below.
                    settings.replace(i, s);
                }
            }
        }
        root.insert("settings", settings);
        // Truncate replaces the whole file; true only if the reopen works and some bytes were
        // written.
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(QJsonDocument(root).toJson()) > 0;
    }
    // Opens the restore of `path`, presses Write and waits for the end; null when it fails.
    config::Form_Config_Compare* restore(const QString& path) {
        // Uses the `path` it is given, which may differ from the member of the same name.
        auto* window = openFile("Check_restore_config", path);
        if (window == nullptr) {
            return nullptr;
        }
        // Cleared so writes() afterwards lists only this restore's writes.
        f.meter.clearLog();
        QSignalSpy restored(window, &config::Form_Config_Compare::restoreFinished);
        CompareControls{window}.write()->click();
        // Null when restoreFinished does not come within 30 s.
        return restored.wait(30000) ? window : nullptr;
    }

    // `dir` is declared before `path` because `path` is built from it; members initialise in
    // declaration order.
    MeterFixture f;
    config::Form_Configure* config = nullptr;
    QTemporaryDir dir;
    const QString path = dir.filePath("site.json");
};

// The outcome of the restore's row for `parameter`; nothing when it has no row.
std::optional<config::RestoreRow> rowOf(const config::Form_Config_Compare* window, int parameter) {
    // Linear search over the restore's results; the first row with that parameter wins.
    for (const config::RestoreRow& row : window->results().rows) {
        if (row.parameter == parameter) {
            return row;
        }
    }
    return std::nullopt;
}

// A close as the window system delivers it (the title bar's close button).
void closeFromWindowSystem(QWidget* window) {
    // The close is sent to the widget's window handle rather than to the widget, so it takes the
    // route a title-bar close takes.
    QCloseEvent close;
    QApplication::sendEvent(window->windowHandle(), &close);
}

// Parameters of the compare rows marked as differing, kept in the rows' order, which the tests
// compare against as a list.
QList<int> differing(const config::Form_Config_Compare* window) {
    QList<int> parameters;
    for (const config::Difference& d : window->rows()) {
        if (d.differs) {
            parameters << d.parameter;
        }
    }
    return parameters;
}

// Rewrites a saved file by byte replacement; a failed QVERIFY here returns from this helper and
// marks the test failed.
void editFile(const QString& path, const QByteArray& from, const QByteArray& to) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray json = file.readAll();
    file.close();
    // Requires `from` to be present, so a data row whose pattern does not match fails instead of
    // restoring an untouched file.
    QVERIFY(json.contains(from));
    // QByteArray::replace changes every occurrence of `from`, not just the first.
    json.replace(from, to);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
}

} // namespace

// Save, drift, compare, export the differences, restore, then compare again and expect no
// differences left.
void ConfigFileTest::roundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath("as-found.json");
    OpenConfig c;
    QVERIFY(c.open());
    QCOMPARE(clippedTexts(c.config), QStringList());
    QCOMPARE(c.ui().saveConfig()->text(), QString("Save Configuration…"));
    QVERIFY(c.press("Check_save_config", path));
    // A file over 1000 bytes is taken as one that holds the settings, not an empty shell.
    QVERIFY(QFileInfo(path).size() > 1000);
    // The file dialog and the box that tells where the file went stand over this window.
    const std::vector<app::PromptRequest> asked = c.f.prompt.asked();
    // The last two prompts are the save dialog and then the message naming the file.
    QVERIFY(asked.size() >= 2);
    QCOMPARE(asked.at(asked.size() - 2).kind, app::PromptRequest::Kind::SaveFile);
    QCOMPARE(asked.back().text, "The meter's configuration is saved in " + path);
    for (const app::PromptRequest& box : {asked.at(asked.size() - 2), asked.back()}) {
        // Both prompts must be owned by the configuration window, so they stand over it.
        QCOMPARE(box.owner.data(), static_cast<QObject*>(c.config));
    }
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The quotes match the password only as a JSON string value.
    QVERIFY(!saved.readAll().contains("\"1234\"")); // the meter password is not in the file

    // Two settings drift.
    c.f.meter.setValue(29, "0.75");
    c.f.meter.setValue(54, "4");
    auto* compare = c.openFile("Check_compare_config", path);
    QVERIFY(compare != nullptr);
    QCOMPARE(differing(compare), QList<int>({29, 54}));
    QCOMPARE(clippedTexts(compare), QStringList());
    const QString csv = dir.filePath("diff.csv");
    QSignalSpy csvSaved(compare, &config::Form_Config_Compare::csvSaved);
    c.f.prompt.push({true, csv});
    CompareControls{compare}.saveCsv()->click();
    QVERIFY(csvSaved.wait(5000));
    QFile csvFile(csv);
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    // The CSV row is parameter, name, file value, meter value, differs: the file holds 0.5 and the
    // meter 0.75.
    QVERIFY(csvFile.readAll().contains("29,Low-flow cutoff,0.5,0.75,yes"));
    compare->close();

    // Restore writes exactly those two, in the safe order, and reads each back.
    auto* restore = c.openFile("Check_restore_config", path);
    QVERIFY(restore != nullptr);
    // The restore lists only the differing settings: 29 and 54.
    QCOMPARE(CompareControls{restore}.grid()->rowCount(), 2);
    c.f.meter.clearLog();
    QSignalSpy restored(restore, &config::Form_Config_Compare::restoreFinished);
    CompareControls{restore}.write()->click();
    QVERIFY(restored.wait(10000));
    // Parameter numbers are written with three digits; the file's values 0.5 and 0 go back, 29
    // before 54.
    QCOMPARE(c.writes(), QStringList({"S 029 0.5", "S 054 0"}));
    QCOMPARE(restore->results().rows.size(), size_t(2));
    QCOMPARE(restore->results().count(config::RestoreOutcome::Restored), 2);
    QCOMPARE(CompareControls{restore}.summary()->text(),
             QString("2 written: 2 restored, 0 refused; 0 not tried. The meter now holds every "
                     "setting of the file."));
    QCOMPARE(clippedTexts(restore), QStringList());
    restore->close();

    // A fresh compare against the same file now finds nothing that differs.
    compare = c.openFile("Check_compare_config", path);
    QVERIFY(compare != nullptr);
    QCOMPARE(differing(compare), QList<int>());
    compare->close();
}

void ConfigFileTest::refusalsAreReported() {
    OpenConfig c;
    QVERIFY(c.open());
    // Flow unit 13 is not offered by the meter: the cutoff, in that unit, must not go in.
    QVERIFY(c.saveEdited({{22, "13"}, {29, "0.9"}, {104, "9999"}}));
    c.f.meter.refuseOutside(104, {-40, 500});
    auto* restore = c.restore(c.path);
    QVERIFY(restore != nullptr);
    // 29 is never written: its unit write was refused, so the cutoff is skipped instead of landing
    // in the wrong unit.
    QCOMPARE(c.writes(), QStringList({"S 022 13", "S 104 9999"}));
    QCOMPARE(rowOf(restore, 22)->outcome, config::RestoreOutcome::Refused);
    // `held` is what the meter kept after the refusal, here unit 0.
    QCOMPARE(rowOf(restore, 22)->held, QString("0"));
    QCOMPARE(rowOf(restore, 29)->outcome, config::RestoreOutcome::NotTried);
    QCOMPARE(rowOf(restore, 29)->note, QString("Flow unit does not hold the file's value"));
    QCOMPARE(rowOf(restore, 104)->outcome, config::RestoreOutcome::Refused);
    // Two writes, both refused, one skipped; all three settings still differ from the file.
    QCOMPARE(CompareControls{restore}.summary()->text(),
             QString("2 written: 0 restored, 2 refused; 1 not tried. The meter still differs "
                     "from the file in 3 setting(s)."));
    const auto* grid = CompareControls{restore}.grid();
    // Column 4 is the outcome column; row 1 is parameter 29, whose outcome text carries its note.
    QCOMPARE(grid->item(1, 4)->text(), QString("not tried: Flow unit does not hold the file's "
                                               "value"));
    restore->close();
}

void ConfigFileTest::busTypeGovernsItsSettings() {
    OpenConfig c;
    QVERIFY(c.open());
    // Each bus type keeps its own baud rate: BACnet's is 19200 (code 0), Modbus's 9600 (1).
    QString reply;
    // After these four writes the bus type is 1 and its baud code is 1, and that is what the file
    // is saved with.
    for (const char* request : {"S 125 5\r", "S 121 0\r", "S 125 1\r", "S 121 1\r"}) {
        QVERIFY(c.f.link.SendSetting(request, reply));
    }
    // The file: BACnet at 9600.
    QVERIFY(c.saveEdited({{125, "5"}}));
    auto* restore = c.restore(c.path);
    QVERIFY(restore != nullptr);
    // Writing bus type 5 leaves the meter at that type's own baud (code 0), so 121 differs again
    // and is written as 1 after the type.
    QCOMPARE(c.writes(), QStringList({"S 125 5", "S 121 1"}));
    QCOMPARE(c.f.meter.value(125), QString("5"));
    QCOMPARE(rowOf(restore, 121)->outcome, config::RestoreOutcome::Restored);
    // Read back after its write, 121 holds the file's 1.
    QCOMPARE(rowOf(restore, 121)->held, QString("1"));
    QCOMPARE(restore->results().count(config::RestoreOutcome::Restored), 2);
    restore->close();
}

void ConfigFileTest::windowShowsTheMeterAfterARestore() {
    OpenConfig c;
    QVERIFY(c.open());
    QVERIFY(c.saveEdited({{22, "1"}, {29, "0.9"}}));
    // Spied before the restore so a refresh emitted while it runs is counted.
    QSignalSpy refreshed(c.config, &config::Form_Configure::screenUpdated);
    auto* restore = c.restore(c.path);
    QVERIFY(restore != nullptr);
    QCOMPARE(restore->results().count(config::RestoreOutcome::Restored), 2);
    QVERIFY(refreshed.wait(10000));
    // Unit 1 from the file is shown as SCFH in the list, in the cutoff's text and in the fixture's
    // units.
    QCOMPARE(c.ui().flowUnit()->currentText(), QString("SCFH"));
    // The decimal point comes from the locale, so the check also holds where it is a comma.
    QCOMPARE(c.ui().cutoff()->text(), "0" + QLocale().decimalPoint() + "9 SCFH");
    QCOMPARE(c.f.params.units().FlowUnit, QString("SCFH"));
    restore->close();
}

void ConfigFileTest::newPassword_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("again");
    // Text expected in the prompts when the password is refused; empty when it is to be written.
    QTest::addColumn<QString>("says"); // empty: written
    QTest::newRow("typed differently") << "4321"
                                       << "4312"
                                       << "differ";
    QTest::newRow("empty") << ""
                           << ""
                           << "No password";
    // A non-ASCII password, which the meter cannot take.
    QTest::newRow("umlaut") << "K\u00fchl"
                            << "K\u00fchl"
                            << "cannot take";
    QTest::newRow("meant") << "4321"
                           << "4321"
                           << "";
}

void ConfigFileTest::newPassword() {
    QFETCH(QString, typed);
    QFETCH(QString, again);
    QFETCH(QString, says);
    OpenConfig c;
    QVERIFY(c.open());
    QVERIFY(c.saveEdited({{29, "0.9"}}));
    auto* restore = c.openFile("Check_restore_config", c.path);
    QVERIFY(restore != nullptr);
    // The restore-password box appears on the restore window; clicking it makes Write ask for a
    // new password twice.
    auto* box = CompareControls{restore}.restorePassword();
    QVERIFY(box->isVisible());
    box->click();
    c.f.meter.clearLog();
    // Prompts are cleared so askedTexts() holds only this restore's questions and messages.
    c.f.prompt.clear();
    // The two password entries are queued in the order the window asks: the password, then its
    // repeat.
    c.f.prompt.push({true, typed});
    c.f.prompt.push({true, again});
    QSignalSpy restored(restore, &config::Form_Config_Compare::restoreFinished);
    CompareControls{restore}.write()->click();
    QVERIFY(restored.wait(20000));
    const QString asked = c.f.prompt.askedTexts().join('\n');
    if (says.isEmpty()) {
        // On success the password goes out after the file's setting, and its row shows "(hidden)"
        // instead of the value.
        QCOMPARE(c.writes(), QStringList({"S 029 0.9", "S 042 4321"}));
        QCOMPARE(rowOf(restore, 42)->outcome, config::RestoreOutcome::Restored);
        QCOMPARE(rowOf(restore, 42)->held, QString("(hidden)"));
    } else {
        // Refused before anything is written: the plan stays, ready to be written again.
        QVERIFY2(asked.contains(says) && asked.contains("Nothing was written"), qPrintable(asked));
        QCOMPARE(c.writes(), QStringList());
        // A refusal leaves Write enabled, so the same plan can be written again.
        QVERIFY(CompareControls{restore}.write()->isEnabled());
    }
    const auto* grid = CompareControls{restore}.grid();
    // Every grid cell and every prompt is searched, so the typed password shows up nowhere in
    // either.
    for (int r = 0; r < grid->rowCount(); ++r) {
        for (int col = 0; col < grid->columnCount(); ++col) {
            QVERIFY(!grid->item(r, col)->text().contains("4321"));
        }
    }
    QVERIFY(!asked.contains("4321"));
    restore->close();
}

void ConfigFileTest::meterSilencedHalfwayStops() {
    OpenConfig c;
    QVERIFY(c.open());
    QVERIFY(c.saveEdited({{29, "0.9"}, {102, "900"}, {104, "180"}, {54, "3"}}));
    auto* restore = c.openFile("Check_restore_config", c.path);
    QVERIFY(restore != nullptr);
    c.f.meter.clearLog();
    // Once the cutoff is written, the high flow alarm gets no answer, whatever is asked.
    std::atomic<bool> finished{false};
    // Polls the request log every 2 ms until the cutoff write appears, then makes 102 unanswered;
    // `finished` lets it leave the loop if the restore ends without that write, so join() cannot
    // hang.
    std::thread silencer([&] {
        while (!finished && !c.f.meter.requests().contains("S 029 0.9")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        c.f.meter.setUnanswered(102, true);
    });
    QSignalSpy restored(restore, &config::Form_Config_Compare::restoreFinished);
    CompareControls{restore}.write()->click();
    const bool ended = restored.wait(30000);
    // Set before join() so the polling loop ends whether or not the write was seen.
    finished = true;
    silencer.join();
    QVERIFY(ended);
    QVERIFY(restore->results().meterGone);
    // 29 was written, but the meter was taken for gone before its value was read back.
    QCOMPARE(rowOf(restore, 29)->outcome, config::RestoreOutcome::NotVerified);
    // 102's write got no answer, so it is counted as not written.
    QCOMPARE(rowOf(restore, 102)->outcome, config::RestoreOutcome::NotWritten);
    QVERIFY(!rowOf(restore, 102)->written);
    for (const int p : {104, 54}) {
        QCOMPARE(rowOf(restore, p)->outcome, config::RestoreOutcome::NotTried);
        QCOMPARE(rowOf(restore, p)->note, QString("the meter stopped answering"));
    }
    // Nothing of the restore was sent once the meter was taken for gone: no other write, and
    // no check of the settings after the fresh read before the writes.
    QStringList writes = c.writes();
    // Duplicates are dropped because an unanswered write may be sent more than once; only two
    // distinct writes may appear.
    writes.removeDuplicates();
    QCOMPARE(writes, QStringList({"S 029 0.9", "S 102 900"}));
    // One read of 104 is the fresh read before the writes; a second would be a check after the
    // meter was taken for gone.
    QCOMPARE(c.f.meter.requests().count("R 104"), 1);
    QVERIFY(CompareControls{restore}.summary()->text().startsWith(
        "1 written: 0 restored, 0 refused, 1 not read back; 1 not written; "
        "2 not tried. The meter stopped answering."));
    restore->close();
}

// The check reads every setting once more; two in a row without an answer and the meter is
// taken for gone: the rest of the check is not sent.
void ConfigFileTest::meterSilencedInTheCheckStopsIt() {
    OpenConfig c;
    QVERIFY(c.open());
    QVERIFY(c.saveEdited({{29, "0.9"}}));
    auto* restore = c.openFile("Check_restore_config", c.path);
    QVERIFY(restore != nullptr);
    c.f.meter.clearLog();
    // The first two settings the check reads stop answering once the write is out.
    std::atomic<bool> finished{false};
    // Silences 22 and 38, the first two settings the check reads, once the write of 29 has been
    // sent.
    std::thread silencer([&] {
        while (!finished && !c.f.meter.requests().contains("S 029 0.9")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        c.f.meter.setUnanswered(22, true);
        c.f.meter.setUnanswered(38, true);
    });
    QSignalSpy restored(restore, &config::Form_Config_Compare::restoreFinished);
    CompareControls{restore}.write()->click();
    const bool ended = restored.wait(30000);
    finished = true;
    silencer.join();
    QVERIFY(ended);
    QVERIFY(restore->results().meterGone);
    QCOMPARE(rowOf(restore, 29)->outcome, config::RestoreOutcome::NotVerified);
    const QStringList requests = c.f.meter.requests();
    // Only requests from the write of 29 onward are looked at, leaving out the reads before the
    // restore.
    const QStringList afterWrite = requests.mid(requests.indexOf("S 029 0.9"));
    // Each silenced read is sent four times before the check moves on.
    QCOMPARE(afterWrite.count("R 022"), 4);
    QCOMPARE(afterWrite.count("R 038"), 4);
    // The check's next read (the other windows' reads never ask for it).
    QVERIFY(!afterWrite.contains("R 036"));
    restore->close();
}

void ConfigFileTest::unansweredWriteIsNotWritten() {
    OpenConfig c;
    QVERIFY(c.open());
    QVERIFY(c.saveEdited({{29, "0.9"}, {102, "900"}, {103, "1"}}));
    // The high flow alarm's writes are lost on the way; its reads are answered.
    c.f.meter.setWriteUnanswered(102, true);
    auto* restore = c.restore(c.path);
    QVERIFY(restore != nullptr);
    QStringList writes = c.writes();
    writes.removeDuplicates();
    QCOMPARE(writes, QStringList({"S 029 0.9", "S 102 900", "S 103 1"}));
    QVERIFY(!restore->results().meterGone);
    const std::optional<config::RestoreRow> row = rowOf(restore, 102);
    QVERIFY(row.has_value());
    QVERIFY(!row->written);
    QCOMPARE(row->outcome, config::RestoreOutcome::NotWritten);
    // 102 read back as 1000 after its writes went unanswered, not the file's 900.
    QCOMPARE(row->held, QString("1000")); // what the meter still holds
    QCOMPARE(rowOf(restore, 29)->outcome, config::RestoreOutcome::Restored);
    QCOMPARE(rowOf(restore, 103)->outcome, config::RestoreOutcome::Restored);
    const auto* grid = CompareControls{restore}.grid();
    QStringList outcomes;
    for (int r = 0; r < grid->rowCount(); ++r) {
        outcomes << grid->item(r, 4)->text();
    }
    // Grid rows follow the file's order, 29, 102, 103, with the outcome in column 4.
    QCOMPARE(outcomes, QStringList({"restored", "not written", "restored"}));
    QCOMPARE(CompareControls{restore}.summary()->text(),
             QString("2 written: 2 restored, 0 refused; 1 not written; 0 not tried. The meter "
                     "still differs from the file in 1 setting(s)."));
    restore->close();
}

void ConfigFileTest::closingStopsTheRestore() {
    OpenConfig c;
    QVERIFY(c.open());
    // Six writes planned and the first one sent, so the close lands mid-restore.
    QPointer<config::Form_Config_Compare> restore = c.restoreOfSixWriting();
    QVERIFY(restore != nullptr);
    QSignalSpy restored(restore, &config::Form_Config_Compare::restoreFinished);
    QSignalSpy refreshed(c.config, &config::Form_Configure::screenUpdated);
    auto* summary = CompareControls{restore}.summary();
    // QTRY_VERIFY polls until the summary reports writing.
    QTRY_VERIFY(summary->text().startsWith("Writing to the meter: "));
    QVERIFY(CompareControls{restore}.stop()->isVisible());
    closeFromWindowSystem(restore);
    // The window waits for the exchange on the wire, then goes; no write follows the close.
    QVERIFY(restore->isVisible());
    QVERIFY(restored.wait(10000));
    QTRY_VERIFY(restore.isNull());
    // At most one more write followed the one already sent when the close came.
    QVERIFY(c.writes().size() <= 2);
    // The configuration window shows what the meter holds now.
    QVERIFY(refreshed.wait(10000));
}

void ConfigFileTest::exitStopsTheRestoreBeforeTheGoodbye() {
    OpenConfig c;
    QVERIFY(c.open());
    QPointer<config::Form_Config_Compare> restore = c.restoreOfSixWriting();
    QVERIFY(restore != nullptr);
    // The user ends the program while the restore writes.
    QSignalSpy quit(c.f.main.get(), &shell::Form_main::quitRequested);
    closeFromWindowSystem(c.f.main.get());
    QVERIFY(quit.wait(20000));
    // The restore stopped after the exchange on the wire; the goodbye came after it, whole.
    const QStringList writes = c.writes();
    // The goodbye is the last three writes; its start at index 1 or 2 means one or two restore
    // writes came before it.
    const qsizetype goodbye = writes.indexOf("S 24 5093");
    QVERIFY2(goodbye >= 1, qPrintable(writes.join(", ")));
    QCOMPARE(writes.mid(goodbye), QStringList({"S 24 5093", "S 57 4", "S 24 ?"}));
    QVERIFY2(goodbye <= 2, qPrintable(writes.join(", ")));
    QTRY_VERIFY(restore.isNull());
}

void ConfigFileTest::badFilesWriteNothing_data() {
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("says");
    // The model in the file is changed to one the meter is not.
    QTest::newRow("another model")
        << QByteArray("\"model\": \"KR420\"") << QByteArray("\"model\": \"KR999\"")
        << "This file was made from a KR999 meter";
    // A second bracket makes the settings array malformed.
    QTest::newRow("damaged") << QByteArray("\"settings\": [") << QByteArray("\"settings\": [[")
                             << "The file is damaged";
    // The meter takes printable ASCII only; such a text would break its echo for good.
    QTest::newRow("umlaut") << QByteArray("\"value\": \"KR420\"")
                            << QByteArray("\"value\": \"K\u00fchlraum\"")
                            << "(parameter 282) of the file has a value the meter cannot take";
}

void ConfigFileTest::badFilesWriteNothing() {
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const QString path = dir.filePath("site.json");
    OpenConfig c;
    QVERIFY(c.open());
    QVERIFY(c.press("Check_save_config", path));
    // Changed after saving so a restore would have 29 to write if the file were accepted.
    c.f.meter.setValue(29, "0.75");
    editFile(path, from, to);
    c.f.meter.clearLog();
    c.f.prompt.clear();
    QSignalSpy opened(c.config, &config::Form_Configure::configFileOpened);
    QVERIFY(c.press("Check_restore_config", path));
    // A refused file opens no restore window, yet the editor still finishes.
    QVERIFY(opened.isEmpty());
    QVERIFY2(c.f.prompt.askedTexts().join('\n').contains(says),
             qPrintable(c.f.prompt.askedTexts().join('\n')));
    QVERIFY(c.f.prompt.askedTexts().join('\n').contains("Nothing was written"));
    QCOMPARE(c.writes(), QStringList());
}

void ConfigFileTest::commandLine() {
    virtualmeter::VirtualMeter meter;
    QVERIFY(meter.start());
    QTemporaryDir dir;
    const QString path = dir.filePath("cli.json");
    QString errors;
    // The device by its bare name, as a technician types it: the software meter's terminal
    // is a device of /dev/pts.
    const QString bare = QFileInfo(meter.devicePath()).symLinkTarget().mid(5);
    QVERIFY(bare.startsWith("pts/"));
    // Parses the arguments after a program name and --port, sends output to `output` and errors to
    // `errors`, and returns runBatch's exit code; `output` is not cleared here, so callers clear
    // it between runs.
    const auto run = [&](const QStringList& args, QString& output) {
        const shell::CommandLine options =
            shell::parseCommandLine(QStringList{"kr420-view", "--port", bare} + args);
        errors.clear();
        QTextStream out(&output);
        QTextStream err(&errors);
        return shell::runBatch(options, options.port, out, err);
    };
    meter.setValue(0, "125.5");
    meter.setValue(12, "70.2");
    QString output;
    // Passwords are masked, as in a trace.
    QCOMPARE(run({"--read", "0", "12", "106", "42"}, output), 0);
    // One line per parameter read, in the order asked; 42 shows as "****".
    QCOMPARE(output, QString("125.5\n70.2\n0\n****\n"));
    output.clear();
    QCOMPARE(run({"--save-config", path}, output), 0);
    // The save writes nothing to `output`, so an empty `output` here also means the compare found
    // no difference.
    QCOMPARE(run({"--compare", path}, output), 0);
    QVERIFY(output.isEmpty());
    // The password is left out of the compare and said so on the error stream.
    QCOMPARE(errors, QString("kr420-view: Meter password: not compared\n"));
    meter.setValue(29, "0.75");
    // Exit code 1 for differences, with one tab-separated line per differing setting.
    QCOMPARE(run({"--compare", path}, output), 1);
    QVERIFY(output.startsWith("29\tLow-flow cutoff\tfile: 0.5\tmeter: 0.75"));
    QCOMPARE(output.count('\n'), 1);
    // Exit code 2 when the file cannot be read.
    QCOMPARE(run({"--compare", dir.filePath("missing.json")}, output), 2);
    // A file without settings compares with nothing: an error, not "no differences".
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    // The same file with an empty settings array must fail with code 2, not pass as matching.
    root.insert("settings", QJsonArray());
    const QString empty = dir.filePath("empty.json");
    QFile emptyFile(empty);
    QVERIFY(emptyFile.open(QIODevice::WriteOnly));
    emptyFile.write(QJsonDocument(root).toJson());
    emptyFile.close();
    QCOMPARE(run({"--compare", empty}, output), 2);
    QVERIFY2(errors.contains("holds no settings"), qPrintable(errors));
    // None of the runs above sent a single write to the meter.
    QVERIFY(meter.requests().filter(QRegularExpression("^S ")).isEmpty()); // nothing written

    // --demo together with a port action, and a port action without --port, are both parse errors.
    const auto both =
        shell::parseCommandLine({"kr420-view", "--demo", "--read", "1", "--compare", "x"});
    QCOMPARE(both.action, shell::CommandLine::Action::Error);
    const auto noPort = shell::parseCommandLine({"kr420-view", "--read", "1"});
    QCOMPARE(noPort.action, shell::CommandLine::Action::Error);
    const auto help = shell::parseCommandLine({"kr420-view", "--help"});
    QVERIFY(help.message.contains("--save-config") && help.message.contains("--compare"));
}

QTEST_MAIN(ConfigFileTest)
#include "ConfigFileTest.moc"
