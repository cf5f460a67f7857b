// Counters paced to once a second: what is held back is shown later, never lost.

#include "ui/Repaints.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

class RepaintsTest : public QObject {
    Q_OBJECT
private slots:
    void countersShowTheLatestText_data();
    void countersShowTheLatestText();
    void aGrowingCountDoesNotMoveItsNeighbour();
};

void RepaintsTest::countersShowTheLatestText_data() {
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("now");
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("held back") << "Exchanges 13, failures 0" << false << false;
    QTest::newRow("with a new state") << "Exchanges 13, failures 1" << true << true;
    QTest::newRow("longer, in the room kept") << "Exchanges 100, failures 0" << false << false;
    // A text past the room moves the line beside it, which is drawn again anyway.
    QTest::newRow("past the room") << "Exchanges 1000000, failures 0" << false << true;
}

// A second text right after the first: shown at once or held back, and in the end shown either
// way, without a further call.
void RepaintsTest::countersShowTheLatestText() {
    QFETCH(QString, next);
    QFETCH(bool, now);
    QFETCH(bool, atOnce);
    ui::RoomyLabel label;
    label.reserveRoom(QStringLiteral("Exchanges 99999, failures 9"));
    label.show();
    ui::showCounters(&label, QStringLiteral("Exchanges 12, failures 0"));
    QCOMPARE(label.text(), QStringLiteral("Exchanges 12, failures 0"));
    ui::showCounters(&label, next, now);
    QCOMPARE(label.text() == next, atOnce);
    QTRY_COMPARE_WITH_TIMEOUT(label.text(), next, 5000);
}

// Counts that gain digits inside the room kept leave the label beside them where it was.
void RepaintsTest::aGrowingCountDoesNotMoveItsNeighbour() {
    QWidget line;
    auto* layout = new QHBoxLayout(&line);
    auto* state = new QLabel(QStringLiteral("Connected"));
    auto* counters = new ui::RoomyLabel;
    layout->addWidget(state, 1);
    layout->addWidget(counters);
    counters->reserveRoom(QStringLiteral("Exchanges 99999, failures 9"));
    ui::showCounters(counters, QStringLiteral("Exchanges 9, failures 0"));
    line.resize(500, 30);
    line.show();
    QVERIFY(QTest::qWaitForWindowExposed(&line));
    const QRect before = state->geometry();
    ui::showCounters(counters, QStringLiteral("Exchanges 10000, failures 0"), true);
    QTRY_COMPARE(counters->text(), QStringLiteral("Exchanges 10000, failures 0"));
    QApplication::processEvents(); // the layout's pending request, if the line were to move
    QCOMPARE(state->geometry(), before);
}

QTEST_MAIN(RepaintsTest)
#include "RepaintsTest.moc"
