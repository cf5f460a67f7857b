// Windows and boxes on a 1366 x 768 laptop screen: every window inside the screen, and a box that
// belongs to the window that asked for it.

#include "../config/ConfigControls.h"
#include "../shell/MeterFixture.h"
#include "../validation/ZTestControls.h"
#include "OpenBox.h"
#include "TextFits.h"

#include "app/AppInfo.h"
#include "charts/Form_Chart.h"
#include "config/Form_Configure.h"
#include "config/Form_Serial_Com.h"
#include "logger/Form_Datalog_Excel.h"
#include "simulation/Form_simulation.h"
#include "ui/WindowLayout.h"
#include "validation/Form_ZCHK.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

class WindowsTest : public QObject {
    Q_OBJECT
private slots:
    void placedFrame_data();
    void placedFrame();
    void windowTallerThanTheScreenScrolls();
    void everyWindowOpensOnTheScreen();
    void editorBoxBelongsToTheConfigurationWindow();
    void boxStaysAboveAWindowThatStaysOnTop();
    void secondPressRaisesAndReloadsNothing_data();
    void secondPressRaisesAndReloadsNothing();
};

namespace {

QRect screenArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Presses a button as a person does, with the mouse.
void press(QPushButton* button) {
    QVERIFY2(button->isVisible(), qPrintable(button->objectName()));
    QTest::mouseClick(button, Qt::LeftButton);
}

// The same for a button a table of cases names.
void press(QWidget* window, const char* name) {
    press(controlOf<QPushButton>(window, name));
}

// The frame of a window lies on the screen, title bar and all.
bool onScreen(const QWidget* window) {
    return screenArea().contains(window->frameGeometry());
}

QString where(const QWidget* window) {
    const QRect r = window->frameGeometry();
    return QStringLiteral("%1 at %2,%3 %4x%5")
        .arg(window->objectName())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

} // namespace

void WindowsTest::placedFrame_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QPoint>("placed");
    // A laptop screen under a 40 px task bar, and frames with a 32 px title bar.
    const QRect laptop(0, 0, 1366, 728);
    QTest::newRow("fits where asked") << laptop << QRect(100, 100, 400, 300) << QPoint(100, 100);
    QTest::newRow("below the bottom edge")
        << laptop << QRect(116, 245, 1150, 582) << QPoint(116, 146);
    QTest::newRow("title bar above the screen")
        << laptop << QRect(0, -32, 639, 448) << QPoint(0, 0);
    QTest::newRow("beside the right edge") << laptop << QRect(1000, 0, 639, 448) << QPoint(727, 0);
    QTest::newRow("larger than the screen keeps its title bar on it")
        << laptop << QRect(-40, -40, 1400, 800) << QPoint(0, 0);
    QTest::newRow("under a top panel, on a second screen")
        << QRect(1366, 27, 1600, 973) << QRect(1400, 0, 400, 300) << QPoint(1400, 27);
}

void WindowsTest::placedFrame() {
    QFETCH(QRect, area);
    QFETCH(QRect, frame);
    QFETCH(QPoint, placed);
    const QRect result = ui::placedFrame(frame, area);
    QCOMPARE(result.topLeft(), placed);
    QCOMPARE(result.size(), frame.size());
}

void WindowsTest::windowTallerThanTheScreenScrolls() {
    MeterFixture f;
    config::Form_Configure window(*f.services);
    const QStringList clippedBefore = clippedTexts(&window);
    // Fits on this screen: left as it is.
    QVERIFY(!ui::fitInto(&window, screenArea()));
    QVERIFY(window.findChild<QScrollArea*>() == nullptr);

    // A small screen (or a laptop screen at 125 %): the window scrolls rather than lose its
    // bottom, and every part keeps its place and what it shows.
    const QRect small(0, 0, 1024, 600);
    QVERIFY(ui::fitInto(&window, small));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(small.contains(ui::placedFrame(window.frameGeometry(), small)),
             qPrintable(where(&window)));
    auto* scroll = window.findChild<QScrollArea*>();
    QVERIFY(scroll != nullptr);
    const ConfigureControls controls{&window};
    auto* lastButton = controls.busSettings();
    QVERIFY(lastButton->isVisible());
    QVERIFY(!controls.normalize()->isVisible());
    scroll->ensureWidgetVisible(lastButton);
    QTRY_VERIFY(!lastButton->visibleRegion().isEmpty());
    QCOMPARE(clippedTexts(&window), clippedBefore);

    // A window that lays itself out (the trace window's shape) only shrinks: its layout stays.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QLayout")));
    QWidget laidOut(nullptr, Qt::Window);
    auto* layout = new QVBoxLayout(&laidOut);
    layout->addWidget(new QTableView(&laidOut));
    laidOut.resize(1300, 760);
    QVERIFY(!ui::fitInto(&laidOut, small));
    QCOMPARE(laidOut.layout(), layout);
    QVERIFY(laidOut.findChild<QScrollArea*>() == nullptr);
    QVERIFY2(laidOut.width() <= small.width() && laidOut.height() <= small.height(),
             qPrintable(where(&laidOut)));
}

void WindowsTest::everyWindowOpensOnTheScreen() {
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1366, 768));
    MeterFixture f;
    QVERIFY(f.started);
    QSignalSpy started(f.main.get(), &shell::Form_main::startupFinished);
    f.main->start();
    auto* portWindow = f.main->portWindow();
    QSignalSpy found(portWindow, &shell::Form_com_select::probeFinished);
    QVERIFY(found.wait(10000));
    QVERIFY2(onScreen(portWindow), qPrintable(where(portWindow)));
    press(PortControls{portWindow}.ok());
    QVERIFY(started.wait(10000));
    QVERIFY2(onScreen(f.main.get()), qPrintable(where(f.main.get())));

    press(f.controls().configure()); // asks for the password first
    QWidget* passwordDialog = f.main->passwordDialog();
    QVERIFY(passwordDialog != nullptr && passwordDialog->isVisible());
    QVERIFY2(onScreen(passwordDialog), qPrintable(where(passwordDialog)));
    passwordDialog->close();
    QTRY_VERIFY(f.main->isEnabled());
    f.state.PasswordAccepted = true;

    QList<QWidget*> opened;
    auto* configWindow = f.main->configWindow();
    QSignalSpy activated(configWindow, &config::Form_Configure::activated);
    press(f.controls().configure());
    QVERIFY(activated.wait(10000));
    opened << configWindow;
    for (const char* button : {"Check_rs485", "Check_display"}) {
        QSignalSpy sub(configWindow, &config::Form_Configure::subWindowOpened);
        press(configWindow, button);
        QCOMPARE(sub.size(), 1);
        auto* window = sub.first().first().value<QWidget*>();
        QVERIFY2(onScreen(window), qPrintable(where(window)));
        window->close();
    }
    press(f.controls().logger());
    opened << f.main->loggerWindow();
    press(f.controls().zTest());
    auto* zTest = f.main->zTestWindow();
    opened << zTest;
    press(ZTestControls{zTest}.log());
    QWidget* logViewer = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "Form_ZCHK_Log" && w->isVisible()) {
            logViewer = w;
        }
    }
    QVERIFY(logViewer != nullptr);
    opened << logViewer;
    press(f.controls().simulation());
    QTRY_VERIFY_WITH_TIMEOUT(f.main->simulationWindow() && f.main->liveTimerActive(), 10000);
    opened << f.main->simulationWindow();
    press(f.controls().chart());
    opened << f.main->chartWindow(0) << f.main->chartWindow(1);
    opened << f.main.get(); // moved to the bottom left corner by "Charts"

    QSet<QString> titles;
    for (QWidget* window : opened) {
        QVERIFY(window != nullptr);
        QVERIFY2(window->isVisible(), qPrintable(window->objectName()));
        QVERIFY2(onScreen(window), qPrintable(where(window)));
        // Each named after the program, each by its own name in the task bar.
        QVERIFY2(window->windowTitle().startsWith(app::AppTitle()), qPrintable(where(window)));
        titles << window->windowTitle();
    }
    QCOMPARE(titles.size(), opened.size());
    QCOMPARE(f.main->chartWindow(0)->windowTitle(), app::AppTitle() + " - Chart 1");
    // The chart windows stand side by side, the second beside the first's frame.
    const QRect one = f.main->chartWindow(0)->frameGeometry();
    const QRect two = f.main->chartWindow(1)->frameGeometry();
    QCOMPARE(one.left(), screenArea().left());
    QCOMPARE(two.top(), one.top());
    QVERIFY2(two.left() > one.right(), qPrintable(where(f.main->chartWindow(1))));
}

void WindowsTest::editorBoxBelongsToTheConfigurationWindow() {
    MeterFixture f{OnScreen()};
    QVERIFY(f.startUp());
    auto* configWindow = f.openConfig();
    QVERIFY(configWindow != nullptr);
    QTRY_COMPARE(QApplication::activeWindow(), configWindow);

    QTest::mouseClick(ConfigureControls{configWindow}.highFlowLimit(), Qt::LeftButton);
    QTRY_VERIFY(openBox<QInputDialog>() != nullptr);
    auto* box = openBox<QInputDialog>();
    QCOMPARE(box->labelText(), QString("Enter Hi Flow Alarm"));
    QCOMPARE(box->parentWidget(), configWindow);
    QTRY_COMPARE(QApplication::activeWindow(), box);
    const QPoint offCentre = box->frameGeometry().center() - configWindow->frameGeometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 4, qPrintable(where(box)));
    QVERIFY2(onScreen(box), qPrintable(where(box)));

    // Modal for the configuration window alone: a click on it does nothing, while the main
    // window goes on working.
    f.meter.clearLog();
    QTest::mouseClick(ConfigureControls{configWindow}.resetTotal(), Qt::LeftButton);
    QTest::mouseClick(f.controls().chart(), Qt::LeftButton);
    QVERIFY(f.main->chartWindow(0) != nullptr);
    QTest::qWait(300); // waits to see that the click on the configuration window sent nothing
    QVERIFY(!f.meter.requests().contains("S 57 2"));

    // Answered: the configuration window is in front again, not the main window under it.
    box->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), box);
    QSignalSpy finished(configWindow, &config::Form_Configure::editorFinished);
    QTest::keyClicks(box->findChild<QLineEdit*>(), "100");
    QTest::keyClick(box->findChild<QLineEdit*>(), Qt::Key_Return);
    QVERIFY(finished.wait(10000));
    QVERIFY(f.meter.requests().contains("S 102  100"));
    QTRY_COMPARE(QApplication::activeWindow(), configWindow);
}

void WindowsTest::boxStaysAboveAWindowThatStaysOnTop() {
    MeterFixture f{OnScreen()};
    QVERIFY(f.startUp());
    auto* configWindow = f.openConfig();
    QVERIFY(configWindow != nullptr);
    QSignalSpy sub(configWindow, &config::Form_Configure::subWindowOpened);
    press(ConfigureControls{configWindow}.busSettings());
    QCOMPARE(sub.size(), 1);
    auto* busWindow = sub.first().first().value<QWidget*>();
    QVERIFY(busWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // The configuration window's refresh asks while the serial-bus window stands over it: its
    // box is not hidden under that window.
    f.meter.setNaN(21, true);
    QTRY_VERIFY_WITH_TIMEOUT(openBox<QMessageBox>() != nullptr, 10000);
    f.meter.setNaN(21, false);
    auto* box = openBox<QMessageBox>();
    QVERIFY(box->text().startsWith("Invalid value detected (NaN)"));
    QCOMPARE(box->parentWidget(), configWindow);
    QVERIFY(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QTRY_COMPARE(QApplication::activeWindow(), box);
    QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    QTRY_VERIFY(openBox<QMessageBox>() == nullptr);
    QVERIFY(busWindow->isVisible());
}

void WindowsTest::secondPressRaisesAndReloadsNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");     // what the person changes in the window
    QTest::addColumn<QString>("request"); // what loading the window again would send
    QTest::newRow("Collect Data To Excel") << "Check_Log"
                                           << "Form_Datalog_Excel"
                                           << "Combo_sec"
                                           << "";
    QTest::newRow("Z-Test") << "Check_zero_check"
                            << "Form_ZCHK"
                            << "Text_log_filename"
                            << "R 248";
    QTest::newRow("Configure") << "Check_cfg"
                               << "Form_Configure"
                               << ""
                               << "R 23";
    QTest::newRow("Simulation") << "Check_sim"
                                << "Form_simulation"
                                << "txtFlow"
                                << "S 024 5093";
}

void WindowsTest::secondPressRaisesAndReloadsNothing() {
    QFETCH(QString, button);
    QFETCH(QString, window);
    QFETCH(QString, box);
    QFETCH(QString, request);
    MeterFixture f;
    QVERIFY(f.startUp());
    f.state.PasswordAccepted = true;
    const auto opened = [&window]() -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == window && w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    };
    press(f.main.get(), qPrintable(button));
    QTRY_VERIFY_WITH_TIMEOUT(opened() != nullptr, 10000);
    QWidget* open = opened();
    QVERIFY(f.settle()); // its load ends

    // The person moves the window aside and changes something in it.
    const QPoint place = open->pos() + QPoint(20, 10);
    open->move(place);
    QString changed;
    if (auto* list = open->findChild<QComboBox*>(box)) {
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Down);
        changed = list->currentText();
    } else if (auto* edit = open->findChild<QLineEdit*>(box)) {
        edit->selectAll();
        QTest::keyClicks(edit, "12");
        changed = edit->text();
    }
    QVERIFY(box.isEmpty() || !changed.isEmpty());

    // Back in the main window, the same button again: the window comes to the front as it is.
    f.main->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), f.main.get());
    f.meter.clearLog();
    press(f.main.get(), qPrintable(button));
    QTRY_COMPARE(QApplication::activeWindow(), open);
    QTest::qWait(500); // a load, had one started, would have sent its first request by now
    QCOMPARE(opened(), open);
    QCOMPARE(open->pos(), place);
    if (auto* list = open->findChild<QComboBox*>(box)) {
        QCOMPARE(list->currentText(), changed);
    } else if (auto* edit = open->findChild<QLineEdit*>(box)) {
        QCOMPARE(edit->text(), changed);
    }
    if (!request.isEmpty()) {
        QVERIFY2(!f.meter.requests().contains(request), qPrintable(f.meter.requests().join(',')));
    }
}

QTEST_MAIN(WindowsTest)
#include "WindowsTest.moc"
