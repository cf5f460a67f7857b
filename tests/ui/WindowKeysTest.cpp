// Windows as a person meets them on a 1366 x 768 laptop screen: named after the program, one of
// each, closed by Escape, buttons pressed by Enter, boxes over the window that asked, and places
// kept per screen layout.

#include "../config/ConfigControls.h"
#include "../shell/MeterFixture.h"
#include "../simulation/SimulationControls.h"
#include "OpenBox.h"

#include "app/AppInfo.h"
#include "charts/Form_Chart.h"
#include "config/Form_Config_Compare.h"
#include "config/Form_Configure.h"
#include "simulation/Form_simulation.h"
#include "ui/WindowPlaces.h"
#include "validation/Form_ZCHK.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>

class WindowKeysTest : public QObject {
    Q_OBJECT
private slots:
    void chartPlaces_data();
    void chartPlaces();
    void placesAreKeptPerScreenLayout();
    void placeComesBackOnReopening();
    void fileWindowsAreNamedAndOpenOnce();
    void escapeClosesSecondaryWindows();
    void enterPressesAFocusedMainButton();
    void boxesBelongToTheWindowThatAsked();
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

QList<QWidget*> shown(const QString& name) {
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible()) {
            found << w;
        }
    }
    return found;
}

// The four reading boxes of the main window, on the screen.
QRect readingsRow(const QWidget* main) {
    const auto* first = MainControls{main}.flow();
    const auto* last = MainControls{main}.elapsed();
    return QRect(first->mapToGlobal(QPoint()),
                 last->mapToGlobal(QPoint(last->width() - 1, last->height() - 1)));
}

// Brings `window` up through the main window's button, the password taken as given.
QWidget* openThrough(MeterFixture& f, const char* button, const QString& name) {
    press(f.main.get(), button);
    if (!QTest::qWaitFor([&name] { return !shown(name).isEmpty(); }, 10000)) {
        return nullptr;
    }
    return shown(name).first();
}

} // namespace

void WindowKeysTest::chartPlaces_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("main");
    QTest::addColumn<int>("chartsTop");
    // A main window frame of 1150 x 604 whose readings are at 48..113 and reading boxes at
    // 70..110 from its top; chart frames of 639 x 448 and 629 x 447.
    QTest::newRow("large: everything in sight")
        << QRect(0, 0, 1920, 1160) << QPoint(0, 1160 - 604 - 20) << 0;
    QTest::newRow("full HD: the readings in sight")
        << QRect(0, 0, 1920, 1040) << QPoint(0, 0) << 114;
    QTest::newRow("laptop: the readings in sight") << QRect(0, 0, 1366, 728) << QPoint(0, 0) << 114;
    QTest::newRow("small: the reading boxes in sight")
        << QRect(0, 0, 1280, 560) << QPoint(0, 0) << 111;
    QTest::newRow("tiny: charts at the bottom") << QRect(0, 0, 1280, 500) << QPoint(0, 0) << 52;
    QTest::newRow("second screen, offset")
        << QRect(1920, 100, 1920, 1160) << QPoint(1920, 100 + 1160 - 604 - 20) << 100;
}

void WindowKeysTest::chartPlaces() {
    QFETCH(QRect, area);
    QFETCH(QPoint, main);
    QFETCH(int, chartsTop);
    const QSize frame(1150, 604);
    const QList<QRect> keep = {QRect(QPoint(), frame), QRect(20, 48, 820, 66),
                               QRect(20, 70, 820, 41)};
    const ui::ChartPlaces places =
        ui::chartPlaces(area, frame, keep, {QSize(639, 448), QSize(629, 447)});
    QCOMPARE(places.main, main);
    QCOMPARE(places.charts.size(), 2);
    QCOMPARE(places.charts.at(0), QPoint(area.left(), chartsTop));
    QCOMPARE(places.charts.at(1), QPoint(area.left() + 639, chartsTop));
}

void WindowKeysTest::placesAreKeptPerScreenLayout() {
    app::useSettingsName(QStringLiteral("KR420-View-tests"));
    QSettings store;
    store.clear();
    const QList<QRect> laptop = {QRect(0, 0, 1366, 728)};
    const QList<QRect> twoScreens = {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 984)};
    QCOMPARE(ui::storedPlace(store, "Form_ZCHK", laptop), std::nullopt);
    ui::storePlace(store, "Form_ZCHK", laptop, QRect(100, 80, 600, 400));
    ui::storePlace(store, "Form_ZCHK", twoScreens, QRect(2100, 500, 600, 400));
    ui::storePlace(store, "Form_Chart_1", laptop, QRect(5, 6, 7, 8));
    QCOMPARE(ui::storedPlace(store, "Form_ZCHK", laptop), QRect(100, 80, 600, 400));
    QCOMPARE(ui::storedPlace(store, "Form_ZCHK", twoScreens), QRect(2100, 500, 600, 400));
    QCOMPARE(ui::storedPlace(store, "Form_ZCHK", {QRect(0, 0, 1366, 768)}), std::nullopt);

    // A kept frame stays on the screen that holds most of it, moved inside its area.
    QCOMPARE(ui::keptFrame(QRect(2100, 700, 600, 400), twoScreens), QRect(2100, 584, 600, 400));
    QCOMPARE(ui::keptFrame(QRect(1700, 100, 600, 400), twoScreens), QRect(1920, 100, 600, 400));
    QCOMPARE(ui::keptFrame(QRect(5000, 100, 600, 400), twoScreens), QRect(1320, 100, 600, 400));
    store.clear();
}

void WindowKeysTest::placeComesBackOnReopening() {
    MeterFixture f;
    QVERIFY(f.startUp());
    f.state.PasswordAccepted = true;
    const QList<QRect> areas = ui::screenAreas();
    QCOMPARE(areas, QList<QRect>({screenArea()}));

    // First opening on this screen: the charts leave the main window's readings in sight.
    press(f.controls().chart());
    QWidget* one = f.main->chartWindow(0);
    QWidget* two = f.main->chartWindow(1);
    QVERIFY(one != nullptr && two != nullptr);
    const QRect readings = readingsRow(f.main.get());
    for (QWidget* chart : {one, two}) {
        QVERIFY(chart->isVisible());
        QVERIFY2(!chart->frameGeometry().intersects(readings), qPrintable(chart->objectName()));
        QVERIFY(screenArea().contains(chart->frameGeometry()));
    }

    // Moved, closed and opened again: where the person left it.
    one->move(300, 250);
    const QPoint moved = one->pos();
    one->close();
    two->close();
    QTRY_VERIFY(f.main->chartWindow(0) == nullptr);
    press(f.controls().chart());
    QVERIFY(f.main->chartWindow(0) != nullptr);
    QCOMPARE(f.main->chartWindow(0)->pos(), moved);

    // A place kept on another screen layout does not count here; one kept on this layout that
    // lies off this screen comes back inside it.
    QWidget* zTest = openThrough(f, "Check_zero_check", "Form_ZCHK");
    QVERIFY(zTest != nullptr);
    const QPoint first = zTest->pos();
    zTest->close();
    QTRY_VERIFY(!zTest->isVisible());
    QSettings store;
    ui::storePlace(store, "Form_ZCHK", {QRect(0, 0, 1920, 1040)}, QRect(1500, 900, 500, 300));
    zTest = openThrough(f, "Check_zero_check", "Form_ZCHK");
    QCOMPARE(zTest->pos(), first);
    zTest->close();
    QTRY_VERIFY(!zTest->isVisible());
    ui::storePlace(store, "Form_ZCHK", areas, QRect(QPoint(1300, 700), zTest->size()));
    zTest = openThrough(f, "Check_zero_check", "Form_ZCHK");
    QVERIFY(screenArea().contains(zTest->frameGeometry()));
    QVERIFY2(zTest->x() < 1300 && zTest->y() < 700,
             qPrintable(QString("%1,%2").arg(zTest->x()).arg(zTest->y())));
}

void WindowKeysTest::fileWindowsAreNamedAndOpenOnce() {
    MeterFixture f;
    QVERIFY(f.startUp());
    auto* config = f.openConfig();
    QVERIFY(config != nullptr);
    QCOMPARE(config->windowTitle(), app::AppTitle() + " - Configuration");
    QTemporaryDir dir;
    const QString path = dir.filePath("meter.json");
    f.prompt.push({true, path});
    QSignalSpy finished(config, &config::Form_Configure::editorFinished);
    press(ConfigureControls{config}.saveConfig());
    QVERIFY(finished.wait(20000));

    QSignalSpy opened(config, &config::Form_Configure::configFileOpened);
    for (const auto& [button, title] : {std::pair{"Check_compare_config", "Compare with File"},
                                        std::pair{"Check_restore_config", "Restore from File"}}) {
        opened.clear();
        f.prompt.push({true, path});
        press(config, button);
        QVERIFY(opened.wait(20000));
        auto* window = opened.first().first().value<QWidget*>();
        QCOMPARE(window->windowTitle(), app::AppTitle() + " - " + title);
        // Every column of the table is in sight at the window's own width.
        auto* grid = CompareControls{window}.grid();
        int columns = 0;
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            columns += grid->columnWidth(c);
        }
        QVERIFY2(columns <= grid->viewport()->width(), qPrintable(QString::number(columns)));

        // The button again, from the configuration window: the open window comes forward.
        config->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), config);
        press(config, button);
        QTRY_COMPARE(QApplication::activeWindow(), window);
        QTest::qWait(300); // a second window would be asked for by now
        QCOMPARE(opened.size(), 1);
        QCOMPARE(shown("Form_Config_Compare").size(), title[0] == 'C' ? 1 : 2);
    }
}

void WindowKeysTest::escapeClosesSecondaryWindows() {
    MeterFixture f;
    QVERIFY(f.startUp());
    f.state.PasswordAccepted = true;
    const auto escape = [](QWidget* window) {
        window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), window);
        QWidget* focus =
            QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window;
        QTest::keyClick(focus, Qt::Key_Escape);
        QTRY_VERIFY2(!window->isVisible(), qPrintable(window->objectName()));
    };
    QTRY_VERIFY(f.controls().trace()->isEnabled());
    press(f.controls().trace());
    QVERIFY(f.main->traceWindow() != nullptr);
    QCOMPARE(f.main->traceWindow()->windowTitle(), app::AppTitle() + " - Trace");
    escape(f.main->traceWindow());
    for (const auto& [button, name] : {std::pair{"Check_zero_check", "Form_ZCHK"},
                                       std::pair{"Check_Log", "Form_Datalog_Excel"}}) {
        QWidget* window = openThrough(f, button, name);
        QVERIFY(window != nullptr);
        QVERIFY(f.settle()); // its load ends
        escape(window);
    }
    press(f.controls().chart());
    escape(f.main->chartWindow(1));
    QVERIFY(f.main->chartWindow(0)->isVisible());

    auto* config = f.openConfig();
    QVERIFY(config != nullptr);
    QSignalSpy sub(config, &config::Form_Configure::subWindowOpened);
    press(ConfigureControls{config}.busSettings());
    QCOMPARE(sub.size(), 1);
    escape(sub.first().first().value<QWidget*>());
    QSignalSpy unloaded(config, &config::Form_Configure::unloaded);
    escape(config);
    QVERIFY(unloaded.count() == 1 || unloaded.wait(10000));
    QVERIFY(f.main->isVisible()); // the main window does not go with Escape
}

void WindowKeysTest::enterPressesAFocusedMainButton() {
    MeterFixture f;
    QVERIFY(f.startUp());
    f.main->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), f.main.get());
    auto* charts = f.controls().chart();
    charts->setFocus(Qt::TabFocusReason);
    QTest::keyClick(charts, Qt::Key_Return);
    QVERIFY(f.main->chartWindow(0) != nullptr && f.main->chartWindow(0)->isVisible());
    f.main->chartWindow(0)->close();
    f.main->chartWindow(1)->close();
    QTRY_VERIFY(f.main->chartWindow(0) == nullptr);
    f.main->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), f.main.get());
    charts->setFocus(Qt::TabFocusReason);
    QTest::keyClick(charts, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(f.main->chartWindow(0) != nullptr && f.main->chartWindow(0)->isVisible());
}

void WindowKeysTest::boxesBelongToTheWindowThatAsked() {
    MeterFixture f{OnScreen()};
    f.meter.setValue(23, "KR420 V5.02");
    f.meter.setValue(28, "250"); // a gas mix
    f.meter.setValue(496, "40");
    f.meter.setValue(497, "20");
    f.meter.setValue(498, "40");
    f.meter.setUnanswered(497, true);
    QVERIFY(f.startUp());

    // The refusal to scale a mix with a component the meter did not give.
    auto* config = f.openConfig();
    QVERIFY(config != nullptr);
    press(ConfigureControls{config}.normalize());
    QTRY_VERIFY_WITH_TIMEOUT(openBox<QMessageBox>() != nullptr, 10000);
    auto* box = openBox<QMessageBox>();
    QVERIFY(box->text().contains("Carbon Dioxide"));
    QTest::qWait(300); // held open a while
    QCOMPARE(box->parentWidget(), config);
    QTest::keyClick(box, Qt::Key_Escape);
    QTRY_VERIFY(openBox<QMessageBox>() == nullptr);
    QTRY_COMPARE(QApplication::activeWindow(), config);
    QSignalSpy unloaded(config, &config::Form_Configure::unloaded);
    config->close();
    QVERIFY(unloaded.count() == 1 || unloaded.wait(10000));

    // The simulation window's value that is no number.
    f.state.PasswordAccepted = true;
    press(f.controls().simulation());
    QTRY_VERIFY_WITH_TIMEOUT(f.main->simulationWindow() && f.main->liveTimerActive(), 10000);
    auto* simulation = f.main->simulationWindow();
    SimulationControls{simulation}.flowOn()->setChecked(true);
    SimulationControls{simulation}.flow()->setText("l2");
    press(SimulationControls{simulation}.startOrHalt());
    QTRY_VERIFY_WITH_TIMEOUT(openBox<QMessageBox>() != nullptr, 10000);
    box = openBox<QMessageBox>();
    QVERIFY(box->text().startsWith("\"l2\" is not a number."));
    QTest::qWait(300); // held open a while
    QCOMPARE(box->parentWidget(), simulation);
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_VERIFY(openBox<QMessageBox>() == nullptr);
    QTRY_COMPARE(QApplication::activeWindow(), simulation);
}

QTEST_MAIN(WindowKeysTest)
#include "WindowKeysTest.moc"
