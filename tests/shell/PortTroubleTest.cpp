// A port that will not open or does not answer, on real pseudo-terminals: the port window, the
// search, the status line and the command line say why and what to do.

#include "MeterFixture.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using virtualmeter::Fault;
using virtualmeter::VirtualMeter;

class PortTroubleTest : public QObject {
    Q_OBJECT
private slots:
    void missingPortListsTheConnectedOnes();
    void lineUnderTheListNamesAProgramThatHoldsThePort();
    void searchSaysWhatItTried();
    void lostPortBackButNotOpenableIsShownWithItsCause();
    void lostPortTakenByAnotherProgramNamesIt();
    void listPortsSaysWhoHoldsAPortAndWhereAMeterAnswers();
    void accountOutsideTheGroupIsToldTheRemedy_data();
    void accountOutsideTheGroupIsToldTheRemedy();
};

namespace {

// Names the environment variable that marks the unprivileged child run: the root side sets it to
// the device path, and when it is non-empty the test takes the child branch and opens that device.
constexpr auto kDeniedDevice = "KR420_TEST_DENIED_DEVICE";

// The port window's info line, where the chosen port's path and what stops it from opening are
// shown.
QString infoLine(MeterFixture& f) {
    return f.portControls().info()->text();
}

// Starts the program, which shows the port window and searches the ports; true when the search
// ends within 10 s.
bool searched(MeterFixture& f) {
    f.main->start();
    QSignalSpy found(f.main->portWindow(), &shell::Form_com_select::probeFinished);
    return found.wait(10000);
}

void choose(MeterFixture& f, int port) {
    auto* combo = f.portControls().ports();
    combo->setCurrentIndex(0);
    combo->setCurrentIndex(port);
}

// What the OK button of the port window brought up.
app::PromptRequest pressOk(MeterFixture& f) {
    // Counting the boxes asked so far keeps a box from the search from being taken for the one the
    // OK brings up. If none comes within 10 s, an empty request is returned and the checks on
    // title and text fail.
    const auto before = f.prompt.asked().size();
    f.portControls().ok()->click();
    if (!QTest::qWaitFor([&] { return f.prompt.asked().size() > before; }, 10000)) {
        return {};
    }
    return f.prompt.asked().back();
}

QString resolved(const QString& path) {
    // The device path may be a link. The canonical path names the file it points at and is empty
    // when nothing is there; the child gets this path and its messages are compared with it.
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

void PortTroubleTest::missingPortListsTheConnectedOnes() {
    // Only port 5 is given, so the fixture adds no meter port. The catalogue is then replaced so
    // that the missing port's error can list the meter on COM3 as connected.
    MeterFixture f({{5, "/nonexistent/ttyMissing"}});
    QVERIFY(f.started);
    f.services->ports = meterlink::PortCatalog::fromMap(
        {{3, f.meter.devicePath()}, {5, "/nonexistent/ttyMissing"}});
    QVERIFY(searched(f));
    choose(f, 5);
    QTRY_COMPARE(infoLine(f), QString("/nonexistent/ttyMissing: does not exist"));
    const app::PromptRequest box = pressOk(f);
    QCOMPARE(box.title, QString("Com Port Error"));
    QCOMPARE(box.icon, app::PromptIcon::Error);
    const QStringList lines = box.text.split('\n');
    QCOMPARE(lines.value(0), QString("Invalid Port !"));
    QVERIFY2(lines.value(2).startsWith("/nonexistent/ttyMissing does not exist; connected: ") &&
                 lines.value(2).contains("COM3 (ttyKR420)"),
             qPrintable(box.text));
    // A failed OK leaves the port window up and the meter not connected.
    QVERIFY(f.main->portWindow()->isVisible());
    QVERIFY(!f.state.MeterConnected);
}

void PortTroubleTest::lineUnderTheListNamesAProgramThatHoldsThePort() {
    MeterFixture f;
    QVERIFY(f.started);
    QVERIFY(searched(f));
    // A program left open on the meter's port: its standard input is the device.
    QProcess holder;
    holder.setStandardInputFile(f.meter.devicePath());
    // sleep keeps the device open as its standard input for up to a minute, which is long enough
    // for the info line to name it.
    holder.start("sleep", {"60"});
    QVERIFY(holder.waitForStarted());
    choose(f, 3);
    QTRY_VERIFY2(infoLine(f).contains(QString("in use by sleep (PID %1)").arg(holder.processId())),
                 qPrintable(infoLine(f)));
    QVERIFY(infoLine(f).startsWith(f.meter.devicePath()));
    // This program's own hold on the device (the software meter's end) is no one else's use.
    QVERIFY(!infoLine(f).contains(QString("PID %1").arg(QCoreApplication::applicationPid())));
    holder.kill();
    holder.waitForFinished();
    // Choosing the port again makes the info line be worked out anew, now with no holder, so it
    // shows the bare path.
    choose(f, 3);
    QTRY_COMPARE(infoLine(f), f.meter.devicePath());
}

void PortTroubleTest::searchSaysWhatItTried() {
    VirtualMeter silent;
    QVERIFY(silent.start());
    // No answer from this meter, so the search reaches the end of its list and reports each port
    // it tried.
    silent.injectFault(Fault::NoReply, -1);
    MeterFixture f({{1, silent.devicePath()}, {2, "/nonexistent/ttyMissing"}});
    // Port 2 is the remembered port, which puts it ahead of port 1 in the "Tried:" list.
    QSettings().setValue("Comm Settings/USBPort", "2");
    QVERIFY(searched(f));
    const QStringList texts = f.prompt.askedTexts();
    QCOMPARE(texts.size(), 1);
    const QStringList lines = texts.first().split('\n');
    // The remembered port 2 first, then 1; a port tried twice is listed once.
    QCOMPARE(lines.mid(0, 3), QStringList({"KR420 USB Port was not found", "", "Tried:"}));
    // Five lines are the header, the blank, "Tried:" and one line per port, so neither port
    // appears twice.
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines[3].startsWith("COM2 (ttyMissing): could not be opened: /nonexistent/ttyMissing "
                                 "does not exist"),
             qPrintable(lines[3]));
    QCOMPARE(lines[4], QString("COM1 (ttyKR420): opened, no answer within 500 ms"));
}

void PortTroubleTest::lostPortBackButNotOpenableIsShownWithItsCause() {
    MeterFixture f;
    QVERIFY(f.startUp());
    const auto state = [&f] { return f.controls().linkState()->text(); };
    f.meter.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(state(), QString("Port lost: waiting for ttyKR420"), 3000);
    // Something that is no serial device takes the device's place.
    const QString path = f.meter.devicePath();
    {
        // The file is closed at the end of its block, so only a plain regular file stays at the
        // device's path.
        QFile impostor(path);
        QVERIFY(impostor.open(QIODevice::WriteOnly));
    }
    QTRY_COMPARE_WITH_TIMEOUT(state(),
                              QString("Port lost: ttyKR420 is back but cannot be opened: %1 is a "
                                      "regular file, not a serial device.")
                                  .arg(path),
                              3000);
    QVERIFY(f.controls().choosePort()->isVisible());
    QCOMPARE(f.controls().linkState()->toolTip(),
             QString("%1 is a regular file, not a serial device. Choose the meter's serial port.")
                 .arg(path));
    // Removing the impostor frees the path so that the device can come back there on replug.
    QVERIFY(QFile::remove(path));
    QVERIFY(f.meter.replug());
    QTRY_VERIFY_WITH_TIMEOUT(state() == "Port open" || state() == "Connected", 3000);
    // Once the link holds the port again, the tooltip with the remedy is cleared.
    QVERIFY(f.controls().linkState()->toolTip().isEmpty());
}

void PortTroubleTest::lostPortTakenByAnotherProgramNamesIt() {
    MeterFixture f;
    QVERIFY(f.startUp());
    const auto state = [&f] { return f.controls().linkState()->text(); };
    f.meter.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(state(), QString("Port lost: waiting for ttyKR420"), 3000);
    // Another program takes the device as it comes back: it holds the lock file serial
    // programs share (in the form the serial port's own lock files have).
    QProcess other;
    other.start("sleep", {"60"});
    QVERIFY(other.waitForStarted());
    const QString path = f.meter.devicePath();
    // Example: a device path "/dev/pts/7" gives "/run/lock/LCK.._dev_pts_7".
    const QString lock = QStringLiteral("/run/lock/LCK..") + QString(path).replace(u'/', u'_');
    {
        QFile file(lock);
        // NewOnly refuses a lock file that is already there rather than overwriting another
        // program's lock.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            QSKIP("the lock folder cannot be written");
        }
        // Writes the holder's PID, its program name and the host, one per line; this is what the
        // expected message names.
        file.write(QString("%1\nsleep\n%2\n")
                       .arg(other.processId())
                       .arg(QSysInfo::machineHostName())
                       .toUtf8());
    }
    // A run that fails half way must not leave the lock behind for the next one.
    const auto removeLock = qScopeGuard([&lock] { QFile::remove(lock); });
    QVERIFY(f.meter.replug());
    QTRY_COMPARE_WITH_TIMEOUT(state(),
                              QString("Port lost: ttyKR420 is back but cannot be opened: %1 is in "
                                      "use by sleep (PID %2) (lock file %3).")
                                  .arg(path)
                                  .arg(other.processId())
                                  .arg(lock),
                              3000);
    QVERIFY(f.controls().choosePort()->isVisible());
    // That program ends: its lock is stale, and the link takes the device.
    other.kill();
    other.waitForFinished();
    QTRY_VERIFY_WITH_TIMEOUT(state() == "Port open" || state() == "Connected", 3000);
}

void PortTroubleTest::listPortsSaysWhoHoldsAPortAndWhereAMeterAnswers() {
    VirtualMeter meter;
    QVERIFY(meter.start());
    QProcess holder;
    holder.setStandardInputFile(meter.devicePath());
    holder.start("sleep", {"60"});
    QVERIFY(holder.waitForStarted());
    QTemporaryDir config;
    // Each run points XDG_CONFIG_HOME at the same empty temporary folder, so the program starts
    // with no saved settings.
    const auto run = [&](const QStringList& options) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config.path());
        p.setProcessEnvironment(env);
        p.start(KR420_PROGRAM, QStringList{"--port", meter.devicePath()} + options);
        p.waitForFinished(60000);
        // The meter's line: "COMn", the device, the adapter ("-": none), what the port does.
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
            const QStringList fields = line.split('\t');
            if (fields.value(1) == meter.devicePath()) {
                // Returns the fields after the device. If the first field is not "COMn", the whole
                // line is returned, so the failed comparison shows what was printed. If no line
                // has the device, the result is an empty list.
                return fields.value(0).startsWith("COM") ? fields.mid(2) : QStringList{line};
            }
        }
        return QStringList();
    };
    // The software meter's end in this test's process holds the device too; to the program
    // that lists it, that is another program (named as the process table names it, in 15
    // characters at most).
    const QString self =
        QString("%1 (PID %2)")
            .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15))
            .arg(QCoreApplication::applicationPid());
    // Listing alone says who holds the port and does not talk to the meter.
    QCOMPARE(run({"--list-ports"}),
             QStringList({"-", QString("can be opened, held by %1, sleep (PID %2)")
                                   .arg(self)
                                   .arg(holder.processId())}));
    holder.kill();
    holder.waitForFinished();
    // With sleep gone, only this test's own end holds the device, and --probe adds whether a meter
    // answered.
    QCOMPARE(run({"--list-ports", "--probe"}),
             QStringList({"-", "can be opened, held by " + self, "meter answered"}));
}

void PortTroubleTest::accountOutsideTheGroupIsToldTheRemedy_data() {
    // The same check runs once through the command line and once through the port window.
    QTest::addColumn<bool>("window");
    QTest::newRow("command line") << false;
    QTest::newRow("port window") << true;
}

void PortTroubleTest::accountOutsideTheGroupIsToldTheRemedy() {
    QFETCH(bool, window);
    const QString denied = qEnvironmentVariable(kDeniedDevice);
    // The child run comes back here with the variable set and only takes the "port window" row.
    if (!denied.isEmpty()) {
        // The unprivileged run of this very test: the port window on a device it may not open.
        if (!window) {
            QSKIP("the command line is run from the privileged side");
        }
        MeterFixture f({{4, denied}});
        QVERIFY(searched(f));
        choose(f, 4);
        QTRY_VERIFY2(infoLine(f).contains("cannot be opened: Your account may not open"),
                     qPrintable(infoLine(f)));
        const app::PromptRequest box = pressOk(f);
        QVERIFY2(box.text.startsWith("Invalid Port !\n\nYour account may not open " + denied +
                                     ": it belongs to the group dialout. Add yourself with `sudo "
                                     "usermod -aG dialout nobody`, then log out and in again."),
                 qPrintable(box.text));
        return;
    }
    // Only root can give the device away with chown and run a child under another account.
    if (::geteuid() != 0) {
        QSKIP("needs root to hand a device to the group dialout and drop to another account");
    }
    if (QStandardPaths::findExecutable("setpriv").isEmpty()) {
        QSKIP("setpriv is not installed");
    }
    VirtualMeter meter;
    QVERIFY(meter.start());
    // A serial device as the system gives it: the group dialout may use it, others may not.
    const QString device = resolved(meter.devicePath());
    // Owner uid 0 and group id 20. With mode 0660, owner and group may read and write, and every
    // other account gets nothing.
    QVERIFY(::chown(QFile::encodeName(device).constData(), 0, 20) == 0);
    QVERIFY(::chmod(QFile::encodeName(device).constData(), 0660) == 0);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The temporary home is made writable for others, so the dropped account can keep its settings
    // there.
    QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                           QFileDevice::WriteOther | QFileDevice::ExeOther);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.path());
    env.insert("HOME", home.path());
    env.insert(kDeniedDevice, device);
    p.setProcessEnvironment(env);
    // setpriv runs the child as nobody/nogroup with no supplementary groups, which leaves it
    // outside the device's group.
    QStringList arguments{"--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    if (window) {
        // Runs this test binary again with only this function's "port window" row, in the child
        // branch above.
        arguments << QCoreApplication::applicationFilePath()
                  << "accountOutsideTheGroupIsToldTheRemedy:port window";
    } else {
        arguments << KR420_PROGRAM << "--port" << device << "--read"
                  << "0";
    }
    p.start("setpriv", arguments);
    QVERIFY(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (window) {
        // The child's verdict comes back through its exit code and the PASS line it prints.
        QVERIFY2(p.exitCode() == 0, qPrintable(out + err));
        QVERIFY2(out.contains("PASS   : PortTroubleTest::accountOutsideTheGroupIsToldTheRemedy"),
                 qPrintable(out));
        return;
    }
    // The command line ends with status 2 and prints the cause and the remedy on standard error,
    // each line prefixed with the program name.
    QCOMPARE(p.exitCode(), 2);
    QCOMPARE(err, QString("kr420-view: cannot open %1\n"
                          "kr420-view: Your account may not open %1: it belongs to the group "
                          "dialout.\n"
                          "kr420-view: Add yourself with `sudo usermod -aG dialout nobody`, then "
                          "log out and in again.\n")
                      .arg(device));
}

// QTEST_MAIN builds the application and runs the private slots in the order they are declared.
QTEST_MAIN(PortTroubleTest)
#include "PortTroubleTest.moc"
