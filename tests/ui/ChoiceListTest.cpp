// The lists that act on a choice: a wheel turn changes one only when the user has given it the
// focus, and a list disabled while it acts keeps the focus to itself.

#include "Wheel.h"

#include "ui/ChoiceList.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

class ChoiceListTest : public QObject {
    Q_OBJECT
private slots:
    void wheelChoosesOnlyWhatTheUserFocused_data();
    void wheelChoosesOnlyWhatTheUserFocused();
    void aListBusyWithItsChoiceKeepsTheFocus();
};

namespace {

// A window with two lists and a box after them, in that focus order, active on the screen.
struct Window {
    Window() {
        auto* layout = new QVBoxLayout(&window);
        for (ui::ChoiceList** list : {&first, &second}) {
            *list = new ui::ChoiceList(&window);
            (*list)->addItems({"one", "two", "three"});
            layout->addWidget(*list);
        }
        other = new QLineEdit(&window);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
    }
    bool active() { return QTest::qWaitForWindowActive(&window); }

    // A click that opens the list's popup, then Escape: the list keeps its entry and the focus.
    static void clickAndClose(QComboBox* list) {
        QTest::mouseClick(list, Qt::LeftButton);
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    }

    QWidget window;
    ui::ChoiceList* first = nullptr;
    ui::ChoiceList* second = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace

void ChoiceListTest::wheelChoosesOnlyWhatTheUserFocused_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("chooses");
    QTest::newRow("pointer resting on it") << "none" << false;
    QTest::newRow("first list of a window just opened") << "window" << false;
    QTest::newRow("focus set by the program") << "program" << false;
    QTest::newRow("clicked") << "click" << true;
    QTest::newRow("tabbed into") << "tab" << true;
}

void ChoiceListTest::wheelChoosesOnlyWhatTheUserFocused() {
    QFETCH(QString, focus);
    QFETCH(bool, chooses);
    Window w;
    QVERIFY(w.active());
    ui::ChoiceList* list = focus == "window" || focus == "tab" ? w.first : w.second;
    QVERIFY(w.first->hasFocus()); // Qt gives the first control the focus on its own
    if (focus == "program") {
        w.second->setFocus();
    } else if (focus == "click") {
        Window::clickAndClose(w.second);
    } else if (focus == "tab") {
        w.other->setFocus();
        QTest::keyClick(w.other, Qt::Key_Tab); // round to the first control
    }
    QCOMPARE(list->hasFocus(), focus != "none");
    QSignalSpy activated(list, &QComboBox::activated);
    turnWheel(list, 2);
    QCOMPARE(list->currentIndex(), chooses ? 2 : 0);
    QCOMPARE(activated.size(), chooses ? 2 : 0);
    QCOMPARE(list->takesWheel(), chooses);
    QCOMPARE(list->hasFocus(), focus != "none"); // the wheel never hands out the focus
}

void ChoiceListTest::aListBusyWithItsChoiceKeepsTheFocus() {
    Window w;
    QVERIFY(w.active());
    Window::clickAndClose(w.first);
    QVERIFY(w.first->takesWheel());
    // While its write runs the list is disabled. Qt would pass the focus on to the next list as
    // if Tab had been pressed, and a wheel turn would then choose there.
    w.first->setEnabled(false);
    QVERIFY(!w.second->hasFocus());
    turnWheel(w.second, 1);
    QCOMPARE(w.second->currentIndex(), 0);
    w.first->setEnabled(true);
    QVERIFY(w.first->hasFocus());
    turnWheel(w.first, 1);
    QCOMPARE(w.first->currentIndex(), 1);

    // The user has clicked elsewhere meanwhile: the list leaves the focus there.
    w.first->setEnabled(false);
    QTest::mouseClick(w.other, Qt::LeftButton);
    w.first->setEnabled(true);
    QVERIFY(w.other->hasFocus());
    turnWheel(w.first, 1);
    QCOMPARE(w.first->currentIndex(), 1);
}

QTEST_MAIN(ChoiceListTest)
#include "ChoiceListTest.moc"
