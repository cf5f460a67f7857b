// Message boxes through the prompt interface, without nested event loops.

#include "OpenBox.h"

#include "ui/WidgetPrompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <thread>

class PromptTest : public QObject {
    Q_OBJECT
private slots:
    void questionFromAConversationIsAnsweredByTheUser();
    void closeAllAnswersPendingAndLaterRequests();
    void fileDialogOpensInThePresetsFolder();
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

void PromptTest::fileDialogOpensInThePresetsFolder() {
    // Wherever the program was started from, the dialog shows the folder of the name it
    // proposes, and files of the kind asked for first.
    QTemporaryDir documents;
    const QString preset = documents.filePath("KR420-configuration-2026-12-16.json");
    ui::WidgetPrompt prompt;
    auto answer = std::async(std::launch::async, [&] {
        return prompt.saveFile(preset, "Save Configuration", {"Configuration files (*.json)"});
    });
    QTRY_VERIFY_WITH_TIMEOUT(openBox<QFileDialog>() != nullptr, 3000);
    auto* dialog = openBox<QFileDialog>();
    QCOMPARE(dialog->directory().absolutePath(), QDir(documents.path()).absolutePath());
    QCOMPARE(dialog->nameFilters(), QStringList({"Configuration files (*.json)", "All files (*)"}));
    QCOMPARE(dialog->selectedNameFilter(), QString("Configuration files (*.json)"));
    QCOMPARE(dialog->defaultSuffix(), QString("json"));
    QCOMPARE(dialog->selectedFiles().value(0), preset);
    dialog->reject();
    QTRY_VERIFY_WITH_TIMEOUT(answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready,
                             3000);
    QVERIFY(!answer.get().has_value());
}

QTEST_MAIN(PromptTest)
#include "PromptTest.moc"
