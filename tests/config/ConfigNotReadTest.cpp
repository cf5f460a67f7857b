// The configuration window when the meter gives no value: a field or list it could not read
// shows as not read, marked, with the reason, never as 0 or the list's first entry; the screen
// recovers by itself once the meter answers; a write the meter did not answer says so.

#include "../shell/MeterFixture.h"
#include "ConfigControls.h"

#include "config/Form_Configure.h"
#include "tables/NumberFormat.h"
#include "ui/StaleMarks.h"

#include <QLabel>
#include <QLineEdit>

#include <tuple>

class ConfigNotReadTest : public QObject {
    Q_OBJECT
private slots:
    void failedReadsShowNotRead_data();
    void failedReadsShowNotRead();
    void lostLinkShowsNothingInventedAndRecovers();
    void unansweredEditorWrite_data();
    void unansweredEditorWrite();
    void unansweredListWritesAreMarked();
};

namespace {

enum class Failure { Silent, NaN, Garbage };

QString reasonOf(Failure failure) {
    switch (failure) {
    case Failure::Silent:
        return QStringLiteral("Not read: the meter did not answer");
    case Failure::NaN:
        return QStringLiteral("Not read: the meter answered NaN");
    case Failure::Garbage:
        return QStringLiteral("Not read: the meter's answer is not a number");
    }
    return {};
}

void fail(virtualmeter::VirtualMeter& meter, int parameter, Failure failure) {
    switch (failure) {
    case Failure::Silent:
        meter.setUnanswered(parameter, true);
        break;
    case Failure::NaN:
        meter.setNaN(parameter, true);
        break;
    case Failure::Garbage:
        meter.setValue(parameter, QStringLiteral("x7"));
        break;
    }
}

struct Window {
    bool open() {
        if (!f.startUp()) {
            return false;
        }
        config = f.openConfig();
        return config != nullptr;
    }
    // The full refresh, as an editor or a restore starts it.
    bool refresh() {
        QSignalSpy updated(config, &config::Form_Configure::screenUpdated);
        config->UpdateCfgScreen();
        return updated.wait(60000);
    }
    [[nodiscard]] ConfigureControls ui() const { return {config}; }
    // A control of the case's table that may be a list or a box: null when it is not a `T`.
    template <typename T> T* child(const QString& name) const {
        return config->findChild<T*>(name);
    }

    MeterFixture f;
    config::Form_Configure* config = nullptr;
};

QString magnitude(double v, const char* unit) {
    return tables::MagnitudeFormat(v) + QLatin1String(unit);
}

} // namespace

void ConfigNotReadTest::failedReadsShowNotRead_data() {
    QTest::addColumn<int>("parameter");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("good");   // what it shows when read (a list: its entry)
    QTest::addColumn<QString>("unread"); // what a box shows when not read; a list keeps `good`
    const struct {
        int parameter;
        const char* control;
        QString good;
        const char* unread;
    } fields[] = {
        {102, "Text_hiflolmt", magnitude(1000, " SCFM"), "----"},
        {30, "Text_maxfreq", QStringLiteral("Max Freq= 1000 Hz"), "Max Freq=----"},
        {28, "Combo_gas_select", QStringLiteral("Air"), nullptr},
        {249, "Combo_namur", QStringLiteral("High"), nullptr},
        {31, "Combo_420_data_select", QStringLiteral("Temp"), nullptr},
    };
    for (const auto& field : fields) {
        for (const auto& [name, failure] :
             {std::pair{"no answer", Failure::Silent}, std::pair{"NaN", Failure::NaN},
              std::pair{"not a number", Failure::Garbage}}) {
            QTest::addRow("%s %s", field.control, name)
                << field.parameter << static_cast<int>(failure) << QString(field.control)
                << field.good << QString(field.unread);
        }
    }
}

void ConfigNotReadTest::failedReadsShowNotRead() {
    QFETCH(int, parameter);
    QFETCH(int, failure);
    QFETCH(QString, control);
    QFETCH(QString, good);
    QFETCH(QString, unread);
    Window w;
    w.f.meter.setValue(28, "3");  // Air: not the list's first entry
    w.f.meter.setValue(249, "1"); // the second Namur entry
    w.f.meter.setValue(31, "1");  // Temp
    QVERIFY(w.open());
    auto* list = w.child<QComboBox>(control);
    auto* box = w.child<QLineEdit>(control);
    QWidget* shown = list != nullptr ? static_cast<QWidget*>(list) : box;
    QVERIFY(shown != nullptr);
    const auto text = [&] { return list != nullptr ? list->currentText() : box->text(); };
    if (list != nullptr && list->findText(good) < 0) {
        good = list->itemText(1); // the list's wording for its second entry
    }
    QCOMPARE(text(), good);
    QVERIFY(!ui::StaleMarks::isStale(shown));
    const QString ownTip = shown->toolTip();

    fail(w.f.meter, parameter, static_cast<Failure>(failure));
    QVERIFY(w.refresh());
    // A box shows it was not read; a list keeps the entry last read rather than its first one.
    QCOMPARE(text(), list != nullptr ? good : unread);
    QVERIFY(ui::StaleMarks::isStale(shown));
    QVERIFY2(shown->toolTip().startsWith(reasonOf(static_cast<Failure>(failure))),
             qPrintable(shown->toolTip()));
    QVERIFY(shown->toolTip().contains(ownTip)); // what a click does is still told
    // Nothing was written on the strength of a value not read.
    for (const QString& r : w.f.meter.requests()) {
        QVERIFY2(!r.startsWith("S "), qPrintable(r));
    }

    // The next good read puts it right.
    w.f.meter.setUnanswered(parameter, false);
    w.f.meter.setNaN(parameter, false);
    w.f.meter.setValue(parameter, parameter == 102 ? "900" : parameter == 30 ? "1000" : "1");
    QVERIFY(w.refresh());
    QVERIFY(!ui::StaleMarks::isStale(shown));
    QCOMPARE(shown->toolTip(), ownTip);
    if (parameter == 102) {
        QCOMPARE(text(), magnitude(900, " SCFM"));
    }
}

void ConfigNotReadTest::lostLinkShowsNothingInventedAndRecovers() {
    Window w;
    w.f.meter.setValue(28, "3"); // Air
    QVERIFY(w.open());
    // A restore that lost the link: its refresh gets no answer at all.
    w.f.meter.injectFault(virtualmeter::Fault::NoReply, -1);
    QVERIFY(w.refresh());
    for (const char* name : {"Text_hiflolmt", "Text_cutoff", "Text_kfact", "Text_serial_nb",
                             "Text_sns_sn", "Text_main_version", "Text_pswd", "Text_mix_pct(0)"}) {
        auto* box = w.ui().field(name);
        QCOMPARE(box->text(), QString("----"));
        QVERIFY2(ui::StaleMarks::isStale(box), name);
    }
    auto* gas = w.ui().gas();
    QCOMPARE(gas->currentText(), QString("Air")); // not "Methane"
    QVERIFY(ui::StaleMarks::isStale(gas));

    // The link comes back: the next periodic refresh the meter answers reads the screen again,
    // without a click.
    w.f.meter.clearFaults();
    auto* limit = w.ui().highFlowLimit();
    QTRY_COMPARE_WITH_TIMEOUT(limit->text(), magnitude(1000, " SCFM"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!ui::StaleMarks::isStale(gas), 10000);
    QCOMPARE(w.ui().serial()->text(), QString("KR-004217"));
    QVERIFY(!ui::StaleMarks::isStale(limit));
}

void ConfigNotReadTest::unansweredEditorWrite_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("tip");
    // The write gets no answer, the read-back does: the field says it was not written and its
    // tooltip what the meter holds.
    QTest::newRow("write unanswered")
        << "write"
        << "not written"
        << "Not written: the meter did not answer the write.\nThe meter holds " +
               magnitude(900, " SCFM") + ".";
    // Neither answers (the link is gone): not written, and what the meter holds is not known.
    QTest::newRow("link gone") << "both"
                               << "not written"
                               << "Not written: the meter did not answer the write.\nNot read: "
                                  "the meter did not answer";
    // The write is answered but the read-back is "NaN": not read, never "0. SCFM".
    QTest::newRow("read-back NaN") << "nan"
                                   << "----"
                                   << "Not read: the meter answered NaN";
}

void ConfigNotReadTest::unansweredEditorWrite() {
    QFETCH(QString, fault);
    QFETCH(QString, shown);
    QFETCH(QString, tip);
    Window w;
    w.f.meter.setValue(102, "900");
    QVERIFY(w.open());
    if (fault == "write") {
        w.f.meter.setWriteUnanswered(102, true);
    } else if (fault == "both") {
        w.f.meter.setUnanswered(102, true);
    } else {
        w.f.meter.setNaN(102, true);
    }
    w.f.meter.clearLog();
    QSignalSpy finished(w.config, &config::Form_Configure::editorFinished);
    w.f.prompt.push({true, "100"});
    auto* box = w.ui().highFlowLimit();
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(finished.wait(10000));
    QVERIFY(w.f.meter.requests().contains("S 102  100"));
    QCOMPARE(box->text(), shown);
    QVERIFY(ui::StaleMarks::isStale(box));
    QVERIFY2(box->toolTip().startsWith(tip), qPrintable(box->toolTip()));
    if (fault != "nan") {
        QCOMPARE(w.f.meter.value(102), QString("900"));
    }
}

void ConfigNotReadTest::unansweredListWritesAreMarked() {
    Window w;
    QVERIFY(w.open());
    // A list whose write the meter does not answer shows what the meter holds, marked.
    for (const auto& [name, parameter, index, held] :
         {std::tuple{"Combo_temp_unit", 38, 1, "Deg F"},
          std::tuple{"Combo_420_data_select", 31, 1, "Flow"}}) {
        auto* list = w.ui().list(name);
        w.f.meter.setWriteUnanswered(parameter, true);
        QSignalSpy finished(w.config, &config::Form_Configure::editorFinished);
        list->setCurrentIndex(index);
        emit list->activated(index);
        QVERIFY(finished.wait(20000));
        QCOMPARE(list->currentText(), QString(held));
        QVERIFY2(ui::StaleMarks::isStale(list), name);
        QVERIFY(list->toolTip().startsWith("Not written: the meter did not answer the write."));
        // Answered, the choice holds and the mark goes.
        w.f.meter.setWriteUnanswered(parameter, false);
        list->setCurrentIndex(index);
        emit list->activated(index);
        QVERIFY(finished.wait(20000));
        QCOMPARE(list->currentIndex(), index);
        QVERIFY2(!ui::StaleMarks::isStale(list), name);
    }
}

QTEST_MAIN(ConfigNotReadTest)
#include "ConfigNotReadTest.moc"
