// Saving, comparing and restoring a meter's configuration against the software meter, from
// the configuration window and from the command line.

#include "../shell/MeterFixture.h"
#include "../ui/TextFits.h"

#include "config/Form_Config_Compare.h"
#include "config/Form_Configure.h"
#include "shell/Batch.h"

#include <QFile>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>

class ConfigFileTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void refusedValueIsReported();
    void badFilesWriteNothing_data();
    void badFilesWriteNothing();
    void commandLine();
};

namespace {

struct OpenConfig {
    bool open() {
        if (!f.startUp()) {
            return false;
        }
        config = f.openConfig();
        return config != nullptr;
    }
    // Presses a file button with `file` as the dialog's answer and waits for it to end.
    bool press(const char* button, const QString& file) {
        f.prompt.push({true, file});
        QSignalSpy finished(config, &config::Form_Configure::editorFinished);
        config->findChild<QPushButton*>(QLatin1String(button))->click();
        return finished.wait(20000);
    }
    config::Form_Config_Compare* openFile(const char* button, const QString& file) {
        QSignalSpy opened(config, &config::Form_Configure::configFileOpened);
        if (!press(button, file) || opened.isEmpty()) {
            return nullptr;
        }
        return qobject_cast<config::Form_Config_Compare*>(opened.first().first().value<QWidget*>());
    }
    QStringList writes() const { return f.meter.requests().filter(QRegularExpression("^S ")); }

    MeterFixture f;
    config::Form_Configure* config = nullptr;
};

QList<int> differing(const config::Form_Config_Compare* window) {
    QList<int> parameters;
    for (const config::Difference& d : window->rows()) {
        if (d.differs) {
            parameters << d.parameter;
        }
    }
    return parameters;
}

void editFile(const QString& path, const QByteArray& from, const QByteArray& to) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray json = file.readAll();
    file.close();
    QVERIFY(json.contains(from));
    json.replace(from, to);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
}

} // namespace

void ConfigFileTest::roundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath("as-found.json");
    OpenConfig c;
    QVERIFY(c.open());
    QCOMPARE(clippedTexts(c.config), QStringList());
    QCOMPARE(c.config->findChild<QPushButton*>("Check_save_config")->text(),
             QString("Save Configuration…"));
    QVERIFY(c.press("Check_save_config", path));
    QVERIFY(QFileInfo(path).size() > 1000);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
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
    compare->findChild<QPushButton*>("Check_save_csv")->click();
    QVERIFY(csvSaved.wait(5000));
    QFile csvFile(csv);
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    QVERIFY(csvFile.readAll().contains("29,Low-flow cutoff,0.5,0.75,yes"));
    compare->close();

    // Restore writes exactly those two, in the safe order, and reads each back.
    auto* restore = c.openFile("Check_restore_config", path);
    QVERIFY(restore != nullptr);
    QCOMPARE(restore->findChild<QTableWidget*>("GridCompare")->rowCount(), 2);
    c.f.meter.clearLog();
    QSignalSpy restored(restore, &config::Form_Config_Compare::restoreFinished);
    restore->findChild<QPushButton*>("Check_restore_write")->click();
    QVERIFY(restored.wait(10000));
    QCOMPARE(c.writes(), QStringList({"S 029 0.5", "S 054 0"}));
    QCOMPARE(restore->results().size(), size_t(2));
    QVERIFY(restore->results().at(0).accepted && restore->results().at(1).accepted);
    restore->close();

    compare = c.openFile("Check_compare_config", path);
    QVERIFY(compare != nullptr);
    QCOMPARE(differing(compare), QList<int>());
    compare->close();
}

void ConfigFileTest::refusedValueIsReported() {
    QTemporaryDir dir;
    const QString path = dir.filePath("site.json");
    OpenConfig c;
    QVERIFY(c.open());
    QVERIFY(c.press("Check_save_config", path));
    editFile(path, "\"parameter\": 104,\n            \"value\": \"200\"",
             "\"parameter\": 104,\n            \"value\": \"9999\"");
    c.f.meter.refuseOutside(104, {-40, 500});
    auto* restore = c.openFile("Check_restore_config", path);
    QVERIFY(restore != nullptr);
    QSignalSpy restored(restore, &config::Form_Config_Compare::restoreFinished);
    restore->findChild<QPushButton*>("Check_restore_write")->click();
    QVERIFY(restored.wait(10000));
    QCOMPARE(restore->results().size(), size_t(1));
    QCOMPARE(restore->results().at(0).parameter, 104);
    QVERIFY(!restore->results().at(0).accepted);
    QCOMPARE(restore->findChild<QLabel*>("lblCompareSummary")->text(),
             QString("1 written: 0 accepted, 1 refused"));
    restore->close();
}

void ConfigFileTest::badFilesWriteNothing_data() {
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("says");
    QTest::newRow("another model")
        << QByteArray("\"model\": \"KR420\"") << QByteArray("\"model\": \"KR999\"")
        << "This file was made from a KR999 meter";
    QTest::newRow("damaged") << QByteArray("\"settings\": [") << QByteArray("\"settings\": [[")
                             << "The file is damaged";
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
    c.f.meter.setValue(29, "0.75");
    editFile(path, from, to);
    c.f.meter.clearLog();
    c.f.prompt.clear();
    QSignalSpy opened(c.config, &config::Form_Configure::configFileOpened);
    QVERIFY(c.press("Check_restore_config", path));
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
    const auto run = [&meter](const QStringList& args, QString& output) {
        const shell::CommandLine options =
            shell::parseCommandLine(QStringList{"kr420-view", "--port", meter.devicePath()} + args);
        QString errors;
        QTextStream out(&output);
        QTextStream err(&errors);
        return shell::runBatch(options, meter.devicePath(), out, err);
    };
    meter.setValue(0, "125.5");
    meter.setValue(12, "70.2");
    QString output;
    QCOMPARE(run({"--read", "0", "12", "106"}, output), 0);
    QCOMPARE(output, QString("125.5\n70.2\n0\n"));
    output.clear();
    QCOMPARE(run({"--save-config", path}, output), 0);
    QCOMPARE(run({"--compare", path}, output), 0);
    QVERIFY(output.isEmpty());
    meter.setValue(29, "0.75");
    QCOMPARE(run({"--compare", path}, output), 1);
    QVERIFY(output.startsWith("29\tLow-flow cutoff\tfile: 0.5\tmeter: 0.75"));
    QCOMPARE(output.count('\n'), 1);
    QCOMPARE(run({"--compare", dir.filePath("missing.json")}, output), 2);
    QVERIFY(meter.requests().filter(QRegularExpression("^S ")).isEmpty()); // nothing written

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
