// The program as a technician runs it from a shell: its exit codes, the stored checksum setting
// in the window-less modes and a trace that cannot be written.

#include "VirtualMeter.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void exitCodes_data();
    void exitCodes();
    void noDisplay();
    void compareFindsDifferences();
    void storedChecksumSettingIsApplied();

private:
    // Runs the program with its settings in this test's folder; without `display` it has no
    // screen to open a window on.
    Run run(const QStringList& args, bool display = true) const;
    void storeChecksumDisabled(const QString& value) const;

    QTemporaryDir m_dir;
};

void ProgramTest::init() {
    QVERIFY(m_dir.isValid());
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path()));
}

Run ProgramTest::run(const QStringList& args, bool display) const {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
    if (display) {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            env.remove(name);
        }
    }
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KR420_VIEW), args);
    Run result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

void ProgramTest::storeChecksumDisabled(const QString& value) const {
    QSettings settings(m_dir.filePath("config/KR420-View/KR420-View.conf"), QSettings::IniFormat);
    settings.setValue("Comm Settings/checksum_disabled", value);
}

void ProgramTest::exitCodes_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("says");
    QTest::newRow("read done") << QStringList{"--demo", "--read", "0"} << 0 << QString();
    QTest::newRow("bad option") << QStringList{"--frobnicate"} << 2 << "frobnicate";
    QTest::newRow("no meter") << QStringList{"--port", "/dev/kr420-no-such-port", "--read", "0"}
                              << 2 << "cannot open";
    QTest::newRow("unwritable file")
        << QStringList{"--demo", "--save-config", "/proc/kr420/no-folder/site.json"} << 2
        << "cannot write";
    // A full device refuses the trace's first line: the run says so and does nothing.
    QTest::newRow("trace to a full device")
        << QStringList{"--demo", "--read", "0", "--trace", "/dev/full"} << 2 << "No space left";
}

void ProgramTest::exitCodes() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, says);
    const Run r = run(args);
    QVERIFY2(r.code == code, qPrintable(QString("exit %1: %2").arg(r.code).arg(r.err)));
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
}

void ProgramTest::noDisplay() {
    // Not the code of "--compare found differences": an error like any other.
    const Run r = run({"--demo"}, false);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("no display"), qPrintable(r.err));
}

void ProgramTest::compareFindsDifferences() {
    virtualmeter::VirtualMeter meter;
    QVERIFY(meter.start());
    const QString file = m_dir.filePath("site.json");
    QCOMPARE(run({"--port", meter.devicePath(), "--save-config", file}).code, 0);
    QCOMPARE(run({"--port", meter.devicePath(), "--compare", file}).code, 0);
    meter.setValue(29, "0.75");
    const Run r = run({"--port", meter.devicePath(), "--compare", file});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.startsWith("29\t"), qPrintable(r.out));
}

void ProgramTest::storedChecksumSettingIsApplied() {
    // A meter set up to answer without checksums, as some sites run them.
    virtualmeter::VirtualMeter meter;
    meter.setChecksumMode(false);
    meter.setValue(0, "125.5");
    QVERIFY(meter.start());
    const QStringList read{"--port", meter.devicePath(), "--read", "0"};
    // Talked to with checksums, it never answers: the stored setting is what makes it work.
    QCOMPARE(run(read).code, 2);
    storeChecksumDisabled("1");
    const Run r = run(read);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, QString("125.5\n"));
    QVERIFY(meter.receivedBytes().endsWith("R 000\r"));
    // The software meter follows the setting too.
    QCOMPARE(run({"--demo", "--read", "0"}).code, 0);
    storeChecksumDisabled("0");
    QCOMPARE(run(read).code, 2);
}

QTEST_GUILESS_MAIN(ProgramTest)
#include "ProgramTest.moc"
