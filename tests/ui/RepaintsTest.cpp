// Counters paced to once a second: what is held back is shown later, never lost.

#include "ui/Repaints.h"

#include <QLabel>
#include <QTest>

class RepaintsTest : public QObject {
    Q_OBJECT
private slots:
    void countersShowTheLatestText_data();
    void countersShowTheLatestText();
};

void RepaintsTest::countersShowTheLatestText_data() {
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("now");
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("held back") << "Exchanges 13, failures 0" << false << false;
    QTest::newRow("with a new state") << "Exchanges 13, failures 1" << true << true;
    // A longer text moves the line beside it, which is drawn again anyway.
    QTest::newRow("longer") << "Exchanges 100, failures 0" << false << true;
}

// A second text right after the first: shown at once or held back, and in the end shown either
// way, without a further call.
void RepaintsTest::countersShowTheLatestText() {
    QFETCH(QString, next);
    QFETCH(bool, now);
    QFETCH(bool, atOnce);
    QLabel label;
    label.show();
    ui::showCounters(&label, QStringLiteral("Exchanges 12, failures 0"));
    QCOMPARE(label.text(), QStringLiteral("Exchanges 12, failures 0"));
    ui::showCounters(&label, next, now);
    QCOMPARE(label.text() == next, atOnce);
    QTRY_COMPARE_WITH_TIMEOUT(label.text(), next, 5000);
}

QTEST_MAIN(RepaintsTest)
#include "RepaintsTest.moc"
