// The serial-bus and display windows against the software meter: what the load reads and
// shows, the writes a choice or an editor makes, and how they sit over the configuration window.

#include "../shell/MeterFixture.h"
#include "../ui/TextFits.h"
#include "../ui/Wheel.h"
#include "ConfigControls.h"

#include "config/Form_Configure.h"
#include "config/Form_Display.h"
#include "config/Form_Serial_Com.h"
#include "ui/StaleMarks.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>

class BusWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void optionFlagsAndBusType_data();
    void optionFlagsAndBusType();
    void baudReplacements_data();
    void baudReplacements();
    void busTypeChoiceRereadsTheAddress();
    void editorsShowTheReadBack();
    void cancelledEditorSendsNothing();
    void choicesWhileBusyReachTheMeter();
    void listWaitsForItsWrite();
    void displayReadsFiveAndWritesAChoice();
    void busWindowShowsWhatItCouldNotRead_data();
    void busWindowShowsWhatItCouldNotRead();
    void unansweredBusWritesAreMarked();
    void displayShowsWhatItCouldNotRead_data();
    void displayShowsWhatItCouldNotRead();
    void subWindowsSitOverTheConfigurationWindow();
};

namespace {

struct OpenBus {
    bool open() {
        if (!f.startUp()) {
            return false;
        }
        f.state.ConfigActive = true; // as under the configuration window: no live reads
        f.meter.clearLog();
        window = std::make_unique<config::Form_Serial_Com>(*f.services);
        QSignalSpy loaded(window.get(), &config::Form_Serial_Com::loaded);
        window->load();
        window->show();
        if (!loaded.wait(5000)) {
            return false;
        }
        // List choices count once the guard timer has had its tick.
        return QTest::qWaitFor([this] { return !ui().guard()->isActive(); }, 3000);
    }
    [[nodiscard]] BusControls ui() const { return {window.get()}; }
    template <typename T> T* child(const char* name) const { return ui().control<T>(name); }
    QString text(const char* name) const { return child<QLineEdit>(name)->text(); }
    bool on(const char* name) const { return child<QWidget>(name)->isEnabled(); }
    bool choose(const char* name, int index) {
        QSignalSpy changed(window.get(), &config::Form_Serial_Com::changed);
        auto* list = child<QComboBox>(name);
        list->setCurrentIndex(index);
        emit list->activated(index);
        return changed.wait(5000);
    }
    bool click(const char* name) {
        QSignalSpy changed(window.get(), &config::Form_Serial_Com::changed);
        QTest::mouseClick(child<QWidget>(name), Qt::LeftButton);
        return changed.wait(5000);
    }

    MeterFixture f;
    std::unique_ptr<config::Form_Serial_Com> window;
};

QStringList writes(const QStringList& requests) {
    return requests.filter(QRegularExpression("^S "));
}

} // namespace

void BusWindowsTest::optionFlagsAndBusType_data() {
    QTest::addColumn<QString>("modbusBacnet");
    QTest::addColumn<QString>("hart");
    QTest::addColumn<QString>("busType");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("selected");
    // Enabled: bus type list, baud, address, parity, BACnet fields.
    QTest::addColumn<QList<bool>>("enabled");
    QTest::newRow("a=1 b=1 HART") << "1"
                                  << "1"
                                  << "4" << QStringList{"None", "Modbus", "BACnet", "HART"}
                                  << "HART" << QList<bool>{true, false, true, false, false};
    QTest::newRow("a=0 b=0") << "0"
                             << "0"
                             << "1" << QStringList{"None"} << "None"
                             << QList<bool>{false, false, false, false, false};
    QTest::newRow("a=1 b=0 BACnet") << "1"
                                    << "0"
                                    << "5" << QStringList{"None", "Modbus", "BACnet"} << "BACnet"
                                    << QList<bool>{true, true, true, false, true};
    QTest::newRow("a=0 b=1 Modbus not offered") << "0"
                                                << "1"
                                                << "1" << QStringList{"None", "HART"} << "None"
                                                << QList<bool>{true, true, true, true, false};
}

void BusWindowsTest::optionFlagsAndBusType() {
    QFETCH(QString, modbusBacnet);
    QFETCH(QString, hart);
    QFETCH(QString, busType);
    QFETCH(QStringList, entries);
    QFETCH(QString, selected);
    QFETCH(QList<bool>, enabled);
    OpenBus b;
    b.f.meter.setValue(278, modbusBacnet);
    b.f.meter.setValue(279, hart);
    b.f.meter.setValue(125, busType);
    QVERIFY(b.open());
    QCOMPARE(b.window->windowTitle(), app::AppTitle() + " - Serial COM Settings");
    auto* list = b.ui().busType();
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) {
        shown << list->itemText(i);
    }
    QCOMPARE(shown, entries);
    QCOMPARE(list->currentText(), selected);
    QCOMPARE(QList<bool>({b.on("Combo_bus_type"), b.on("Combo_baud"), b.on("Text_Address"),
                          b.on("Combo_parity"), b.on("Text_bacnet_id")}),
             enabled);
    QCOMPARE(b.on("Text_bacnet_name"), enabled.at(4));
    QCOMPARE(writes(b.f.meter.requests()), QStringList()); // the load writes nothing
    if (busType == "5" && modbusBacnet == "1") {
        QCOMPARE(b.ui().baud()->itemText(0), QString(" "));
        QCOMPARE(b.text("Text_bacnet_id"), QString(" 456789")); // from the 6th character
        QCOMPARE(b.text("Text_bacnet_name"), QString(" KR420"));
        QCOMPARE(b.text("Text_bacnet_max_master"), QString(" 127"));
        QCOMPARE(b.text("Text_Address"), QString("5"));
    }
    QCOMPARE(clippedTexts(b.window.get()), QStringList());
}

void BusWindowsTest::baudReplacements_data() {
    QTest::addColumn<QString>("busType");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Modbus 76800") << "1" << 7 << "S 121  0"
                                  << "19200";
    QTest::newRow("Modbus 4800") << "1" << 2 << "S 121  2"
                                 << "4800";
    QTest::newRow("BACnet blank") << "5" << 1 << "S 121  1"
                                  << "9600";
    QTest::newRow("BACnet 115200") << "5" << 8 << "S 121  8"
                                   << "115200";
}

void BusWindowsTest::baudReplacements() {
    QFETCH(QString, busType);
    QFETCH(int, position);
    QFETCH(QString, write);
    QFETCH(QString, shown);
    OpenBus b;
    b.f.meter.setValue(125, busType);
    QVERIFY(b.open());
    b.f.meter.clearLog();
    QVERIFY(b.choose("Combo_baud", position));
    QCOMPARE(b.f.meter.requests(), QStringList({write, "R 121"}));
    QCOMPARE(b.ui().baud()->currentText(), shown);

    b.f.meter.clearLog(); // parity: written, then what the meter reports
    QVERIFY(b.choose("Combo_parity", 2));
    if (busType == "1") {
        QCOMPARE(b.f.meter.requests(), QStringList({"S 122  2", "R 122"}));
        QCOMPARE(b.ui().parity()->currentText(), QString("None"));
    }
}

void BusWindowsTest::busTypeChoiceRereadsTheAddress() {
    OpenBus b;
    QVERIFY(b.open());
    QCOMPARE(b.text("Text_Address"), QString("1"));
    b.f.meter.clearLog();
    QVERIFY(b.choose("Combo_bus_type", b.window->GetListIndex(5)));
    QCOMPARE(b.f.meter.requests(), QStringList({"S 125  5", "R 125", "R 280"}));
    QCOMPARE(b.window->busType(), 5);
    QCOMPARE(b.text("Text_Address"), QString("5"));
    QVERIFY(b.on("Text_bacnet_id"));
    QVERIFY(!b.on("Combo_parity"));
    // Each bus type keeps its own baud rate in the meter.
    b.f.meter.clearLog();
    QVERIFY(b.choose("Combo_bus_type", b.window->GetListIndex(0)));
    QCOMPARE(b.f.meter.requests(), QStringList({"S 125  0", "R 125"}));
    QVERIFY(!b.on("Text_Address"));
    QVERIFY(!b.on("Combo_baud"));
}

void BusWindowsTest::editorsShowTheReadBack() {
    OpenBus b;
    b.f.meter.setValue(125, "5");
    QVERIFY(b.open());
    b.f.meter.clearLog();
    b.f.prompt.push({true, "456789"});
    QVERIFY(b.click("Text_bacnet_id"));
    QCOMPARE(b.f.meter.requests(), QStringList({"S 283 456789", "R 283"}));
    QCOMPARE(b.text("Text_bacnet_id"), QString("456789")); // a whole number after an edit
    QCOMPARE(b.f.prompt.asked().back().title, QString("BACnet MAC Address"));

    b.f.prompt.push({true, "Boiler3"});
    QVERIFY(b.click("Text_bacnet_name"));
    QCOMPARE(b.text("Text_bacnet_name"), QString(" Boiler3"));

    b.f.meter.clearLog();
    b.f.prompt.push({true, "12"});
    QVERIFY(b.click("Text_Address"));
    QCOMPARE(b.f.meter.requests(), QStringList({"S 280 12", "R 280"}));
    QCOMPARE(b.text("Text_Address"), QString("12"));
    QCOMPARE(b.f.prompt.asked().back().text, QString("Enter MAC address"));
}

void BusWindowsTest::cancelledEditorSendsNothing() {
    OpenBus b;
    QVERIFY(b.open());
    b.f.meter.clearLog();
    b.f.prompt.push({false, {}});
    QVERIFY(b.click("Text_Address"));
    b.f.prompt.push({true, ""}); // an empty answer likewise
    QVERIFY(b.click("Text_Address"));
    QCOMPARE(b.f.meter.requests(), QStringList());
    QCOMPARE(b.text("Text_Address"), QString("1"));
}

void BusWindowsTest::choicesWhileBusyReachTheMeter() {
    OpenBus b;
    QVERIFY(b.open());
    QVERIFY(QTest::qWaitForWindowActive(b.window.get()));
    b.f.meter.clearLog();
    // The pointer resting on the bus type while the wheel turns changes nothing.
    turnWheel(b.ui().busType(), 1);
    QVERIFY(b.f.settle()); // a write the wheel started would be on the wire until now
    QCOMPARE(b.f.meter.requests(), QStringList());
    QCOMPARE(b.ui().busType()->currentText(), QString("Modbus"));

    // An address box is open and left unanswered; meanwhile the user picks 4800 baud with the
    // keyboard. The choice waits for the box, then goes to the meter.
    b.f.prompt.holdAnswers(true);
    QTest::mouseClick(b.ui().address(), Qt::LeftButton);
    QTRY_COMPARE(b.f.prompt.openCount(), 1);
    auto* baud = b.ui().baud();
    QTest::mouseClick(baud, Qt::LeftButton);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTest::keyClick(baud, Qt::Key_Up);
    QCOMPARE(baud->currentText(), QString("4800"));
    // The box is still open, so the wire does not settle: give a write that should wait for it
    // the time to show up, and see that none does.
    QTest::qWait(300);
    QCOMPARE(b.f.meter.requests(), QStringList());
    QSignalSpy changed(b.window.get(), &config::Form_Serial_Com::changed);
    b.f.prompt.holdAnswers(false);
    b.f.prompt.dismissOpen(); // the box is cancelled
    QTRY_VERIFY_WITH_TIMEOUT(changed.contains(QVariantList{"Combo_baud"}), 5000);
    QCOMPARE(b.f.meter.requests(), QStringList({"S 121  2", "R 121"}));
    QCOMPARE(b.f.meter.value(121), QString("2"));
    QCOMPARE(baud->currentText(), QString("4800"));
}

void BusWindowsTest::listWaitsForItsWrite() {
    OpenBus b;
    QVERIFY(b.open());
    QVERIFY(QTest::qWaitForWindowActive(b.window.get()));
    auto* baud = b.ui().baud();
    const int before = baud->currentIndex();
    b.f.meter.setWriteDelay(121, std::chrono::milliseconds(60)); // within the reply timeout
    b.f.meter.clearLog();
    QSignalSpy changed(b.window.get(), &config::Form_Serial_Com::changed);
    baud->setFocus(Qt::TabFocusReason);
    // A quick Down then Up: the Up goes where a person's key goes while the list waits for the
    // meter, and changes nothing there or anywhere else.
    QTest::keyClick(baud, Qt::Key_Down);
    const QString chosen = baud->currentText();
    QCOMPARE(baud->currentIndex(), before + 1);
    QVERIFY(!baud->isEnabled());
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused != nullptr ? focused : b.window.get(), Qt::Key_Up);
    QVERIFY(changed.wait(5000));
    QVERIFY2(writes(b.f.meter.requests()).size() == 1,
             qPrintable(b.f.meter.requests().join(" / ")));
    QVERIFY(baud->isEnabled());
    QCOMPARE(baud->currentText(), chosen);
    QVERIFY(baud->hasFocus()); // the keyboard goes on where it was
    QCOMPARE(b.ui().busType()->currentText(), QString("Modbus"));
    QCOMPARE(b.ui().parity()->currentIndex(), b.f.meter.value(122).toInt());
}

void BusWindowsTest::displayReadsFiveAndWritesAChoice() {
    MeterFixture f;
    f.meter.setValue(52, "3");
    f.meter.setValue(56, "1");
    f.meter.setValue(55, "7"); // no such entry
    QVERIFY(f.startUp());
    f.state.ConfigActive = true;
    f.meter.clearLog();
    auto window = std::make_unique<config::Form_Display>(*f.services);
    QSignalSpy loaded(window.get(), &config::Form_Display::loaded);
    window->load();
    window->show();
    // Until the meter's values are in, a choice could be put back by them: no list takes one.
    for (const QComboBox* list : window->findChildren<QComboBox*>()) {
        QVERIFY(!list->isEnabled());
    }
    QVERIFY(loaded.wait(5000));
    QCOMPARE(f.meter.requests(), QStringList({"R 052", "R 053", "R 054", "R 055", "R 056"}));
    const auto list = [&window](const char* name) {
        return DisplayControls{window.get()}.list(name);
    };
    QCOMPARE(list("Combo_dsp1l1")->currentText(), QString("Temperature"));
    QCOMPARE(list("Combo_dsp_alt")->currentText(), QString("Alternate = On"));
    QCOMPARE(list("Combo_dsp2l2")->currentIndex(), -1);
    QVERIFY(list("Combo_dsp2l2")->isEnabled());
    QCOMPARE(clippedTexts(window.get()), QStringList());

    f.meter.clearLog();
    QSignalSpy written(window.get(), &config::Form_Display::written);
    for (const auto& [name, index] :
         {std::pair{"Combo_dsp2l1", 4}, std::pair{"Combo_dsp_alt", 0}}) {
        list(name)->setCurrentIndex(index);
        emit list(name)->activated(index);
        QVERIFY(!list(name)->isEnabled()); // until its write is done
        QVERIFY(written.wait(5000));
        QVERIFY(list(name)->isEnabled());
    }
    QCOMPARE(f.meter.requests(), QStringList({"S 54 4", "S 56 0"}));
    QCOMPARE(f.meter.value(54), QString("4"));
}

namespace {

// Makes the meter fail a read: no answer, "NaN", or a text that is no number.
void failRead(virtualmeter::VirtualMeter& meter, int parameter, const QString& failure) {
    if (failure == "silent") {
        meter.setUnanswered(parameter, true);
    } else if (failure == "NaN") {
        meter.setNaN(parameter, true);
    } else {
        meter.setValue(parameter, failure);
    }
}

const char* const kSilent = "Not read: the meter did not answer";

} // namespace

void BusWindowsTest::busWindowShowsWhatItCouldNotRead_data() {
    QTest::addColumn<int>("parameter");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("unread"); // the fields shown as not read
    QTest::addColumn<QString>("why");
    const QStringList busTypeUnread{"Combo_bus_type", "Text_Address"};
    QTest::newRow("bus type, no answer") << 125 << "silent" << busTypeUnread << kSilent;
    QTest::newRow("bus type NaN") << 125 << "NaN" << busTypeUnread
                                  << "Not read: the meter answered NaN";
    QTest::newRow("bus type not a number")
        << 125 << "x" << busTypeUnread << "Not read: the meter's answer is not a number";
    // The load stops at an unanswered baud rate: what it did not read is not read.
    QTest::newRow("baud, no answer")
        << 121 << "silent" << QStringList{"Combo_baud", "Combo_parity", "Text_Address"} << kSilent;
    QTest::newRow("parity NaN") << 122 << "NaN" << QStringList{"Combo_parity"}
                                << "Not read: the meter answered NaN";
    QTest::newRow("address, no answer") << 39 << "silent" << QStringList{"Text_Address"} << kSilent;
    QTest::newRow("address not a number") << 39 << "abc" << QStringList{"Text_Address"}
                                          << "Not read: the meter's answer is not a number";
}

void BusWindowsTest::busWindowShowsWhatItCouldNotRead() {
    QFETCH(int, parameter);
    QFETCH(QString, failure);
    QFETCH(QStringList, unread);
    QFETCH(QString, why);
    OpenBus b;
    failRead(b.f.meter, parameter, failure);
    QVERIFY(b.open());
    for (const char* name : {"Combo_bus_type", "Combo_baud", "Combo_parity", "Text_Address"}) {
        auto* field = b.child<QWidget>(name);
        const bool expected = unread.contains(QLatin1String(name));
        QCOMPARE(ui::StaleMarks::isStale(field), expected);
        if (!expected) {
            continue;
        }
        QVERIFY2(field->toolTip().startsWith(why), qPrintable(field->toolTip()));
        // Never a default: no list entry ("None", "19200", "Odd"), no address 0 or "01".
        if (auto* list = qobject_cast<QComboBox*>(field)) {
            QCOMPARE(list->currentIndex(), -1);
        } else {
            QCOMPARE(b.text(name), QString("----"));
        }
    }
    QCOMPARE(writes(b.f.meter.requests()), QStringList());
    if (parameter == 125) {
        // No bus type, no field of one: nothing can be written on a guess.
        QVERIFY(!b.on("Combo_baud"));
        QVERIFY(!b.on("Combo_parity"));
        QVERIFY(!b.on("Text_Address"));
    }
}

void BusWindowsTest::unansweredBusWritesAreMarked() {
    OpenBus b;
    QVERIFY(b.open());
    auto* parity = b.ui().parity();
    QCOMPARE(parity->currentText(), QString("Even"));
    b.f.meter.setWriteUnanswered(122, true);
    QVERIFY(b.choose("Combo_parity", 2));
    // The list shows what the meter still holds, and that the choice did not reach it.
    QCOMPARE(parity->currentText(), QString("Even"));
    QVERIFY(ui::StaleMarks::isStale(parity));
    QVERIFY(parity->toolTip().startsWith("Not written: the meter did not answer the write."));
    b.f.meter.setWriteUnanswered(122, false);
    QVERIFY(b.choose("Combo_parity", 2));
    QCOMPARE(parity->currentText(), QString("None"));
    QVERIFY(!ui::StaleMarks::isStale(parity));

    // An editor whose write is not answered does not show the typed value.
    b.f.meter.setWriteUnanswered(39, true);
    b.f.prompt.push({true, "12"});
    QVERIFY(b.click("Text_Address"));
    QCOMPARE(b.text("Text_Address"), QString("not written"));
    QVERIFY(b.ui().address()->toolTip().contains("The meter holds 1."));
}

void BusWindowsTest::displayShowsWhatItCouldNotRead_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("why");
    QTest::newRow("no answer") << "silent" << kSilent;
    QTest::newRow("NaN") << "NaN"
                         << "Not read: the meter answered NaN";
    QTest::newRow("not a number") << "x"
                                  << "Not read: the meter's answer is not a number";
}

void BusWindowsTest::displayShowsWhatItCouldNotRead() {
    QFETCH(QString, failure);
    QFETCH(QString, why);
    MeterFixture f;
    f.meter.setValue(54, "3");
    QVERIFY(f.startUp());
    f.state.ConfigActive = true;
    failRead(f.meter, 53, failure);
    auto window = std::make_unique<config::Form_Display>(*f.services);
    QSignalSpy loaded(window.get(), &config::Form_Display::loaded);
    window->load();
    window->show();
    QVERIFY(loaded.wait(5000));
    auto* unread = DisplayControls{window.get()}.line(1, 2);
    QCOMPARE(unread->currentIndex(), -1); // not "Flow"
    QVERIFY(ui::StaleMarks::isStale(unread));
    QVERIFY2(unread->toolTip().startsWith(why), qPrintable(unread->toolTip()));
    auto* read = DisplayControls{window.get()}.line(2, 1);
    QCOMPARE(read->currentText(), QString("Temperature"));
    QVERIFY(!ui::StaleMarks::isStale(read));

    // A choice the meter does not answer: the list goes back to what it read, marked.
    f.meter.setWriteUnanswered(54, true);
    QSignalSpy written(window.get(), &config::Form_Display::written);
    read->setCurrentIndex(4);
    emit read->activated(4);
    QVERIFY(written.wait(5000));
    QCOMPARE(read->currentText(), QString("Temperature"));
    QVERIFY(ui::StaleMarks::isStale(read));
    QCOMPARE(f.meter.value(54), QString("3"));
}

void BusWindowsTest::subWindowsSitOverTheConfigurationWindow() {
    MeterFixture f;
    QVERIFY(f.startUp());
    auto* configWindow = f.openConfig();
    QVERIFY(configWindow != nullptr);
    for (const char* button : {"Check_rs485", "Check_display"}) {
        QSignalSpy opened(configWindow, &config::Form_Configure::subWindowOpened);
        ConfigureControls{configWindow}.button(button)->click();
        QCOMPARE(opened.size(), 1);
        auto* sub = opened.first().first().value<QWidget*>();
        QVERIFY(sub->isVisible());
        QVERIFY(sub->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(sub->parentWidget(), configWindow);
        // The configuration window takes no click while the window it opened is up.
        f.meter.clearLog();
        QTest::mouseClick(ConfigureControls{configWindow}.resetTotal(), Qt::LeftButton);
        ConfigureControls{configWindow}.button(button)->click(); // no second one
        QCOMPARE(opened.size(), 1);
        QVERIFY(f.settle());
        QVERIFY(!f.meter.requests().contains("S 57 2"));
        // Closed, it leaves the configuration window in front, not the main window under it.
        f.main->activateWindow();
        sub->close();
        QTRY_COMPARE(QApplication::activeWindow(), configWindow);
    }
}

QTEST_MAIN(BusWindowsTest)
#include "BusWindowsTest.moc"
