// Message boxes through the prompt interface, without nested event loops.

#include "OpenBox.h"

#include "ui/WidgetPrompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <future>
#include <thread>

class PromptTest : public QObject {
    Q_OBJECT
private slots:
    void questionFromAConversationIsAnsweredByTheUser();
    void closeAllAnswersPendingAndLaterRequests();
};

void PromptTest::questionFromAConversationIsAnsweredByTheUser() {
    ui::WidgetPrompt prompt;
    auto answer = std::async(std::launch::async, [&] { return prompt.question("Go on?"); });
    QTRY_VERIFY_WITH_TIMEOUT(openBox<QMessageBox>() != nullptr, 3000);
    QMessageBox* box = openBox<QMessageBox>();
    QCOMPARE(box->text(), QString("Go on?"));
    QVERIFY(box->windowTitle().startsWith("KR420 View v")); // boxes without a title of their own
    box->button(QMessageBox::Yes)->click();
    QTRY_VERIFY_WITH_TIMEOUT(answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready,
                             3000);
    QVERIFY(answer.get());
}

void PromptTest::closeAllAnswersPendingAndLaterRequests() {
    ui::WidgetPrompt prompt;
    auto open = std::async(std::launch::async, [&] { return prompt.question("First?"); });
    QTRY_VERIFY_WITH_TIMEOUT(openBox<QMessageBox>() != nullptr, 3000);
    // A request still on its way to the window thread when the program ends.
    std::promise<app::PromptAnswer> second;
    std::thread([&] {
        prompt.show({app::PromptRequest::Kind::YesNo, "Second?", {}, {}, {}},
                    [&second](app::PromptAnswer a) { second.set_value(a); });
    }).join();
    prompt.closeAll();
    QVERIFY(!open.get());
    auto secondAnswer = second.get_future();
    QCOMPARE(secondAnswer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    QVERIFY(!secondAnswer.get().accepted);
    QTRY_VERIFY(openBox<QMessageBox>() == nullptr);
    // Later requests do not wait for a box that will never be shown.
    QVERIFY(!prompt.question("Third?"));
}

QTEST_MAIN(PromptTest)
#include "PromptTest.moc"
