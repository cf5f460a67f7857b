#pragma once

#include "app/Services.h"
#include "validation/CertificateRun.h"
#include "validation/Form_ZCHK_History.h"
#include "validation/Form_ZCHK_Log.h"
#include "validation/ZTestRun.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace validation {

// The Z-Test window: who tests which meter, the flow behaviour during the test, the log file,
// and the run with its countdown, value and verdict. The window stays alive between openings,
// so a run goes on (and is recorded) when it is closed.
class Form_ZCHK : public QWidget {
    Q_OBJECT
public:
    explicit Form_ZCHK(app::Services& services, QWidget* parent = nullptr);
    ~Form_ZCHK() override;

    // Restores the log path, reads the flow behaviour and shows the window over `mainWindow`.
    void load(QWidget* mainWindow);
    // Starts a validation run, as the Start button does.
    void Zero_Check_Verify();

    [[nodiscard]] bool running() const { return m_running; }
    [[nodiscard]] bool polling() const { return m_polling; }
    [[nodiscard]] QString logPath() const;
    [[nodiscard]] Form_ZCHK_Log* logWindow() const { return m_logWindow; }
    [[nodiscard]] Form_ZCHK_History* historyWindow() const { return m_historyWindow; }
    // Ends a run still polling at its next poll, without a record (the program is closing).
    void cancelRun() {
        if (m_run) {
            m_run->cancel();
        }
    }
    // Where the certificate template is (found beside the program unless set), the office
    // program that makes the PDF, and how a finished PDF or workbook is opened.
    void setCertificateTemplate(const QString& path) { m_certificateTemplate = path; }
    void setOfficeProgram(const QString& program) { m_office->setOffice(program); }
    void setFileOpener(std::function<void(const QString&)> open) { m_openFile = std::move(open); }
    [[nodiscard]] bool makingCertificate() const { return m_makingCertificate; }
    // Time without a usable poll reply before the operator is asked (shorter in tests).
    void setSilenceLimit(std::chrono::milliseconds limit) { m_silenceLimit = limit; }

signals:
    void loaded();
    void flowOptionChecked(bool written);
    void runStarted();
    void polled();
    // A run ended: how, with its verdict and the record it left in the log, if any.
    void runEnded(const validation::ZTestOutcome& outcome);
    // The certificate procedure ended; on End::Made the PDF is at the outcome's pdfPath.
    void certificateFinished(const validation::CertificateOutcome& outcome);
    // Browse File has set the log path and dealt with its folder.
    void browseFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    [[nodiscard]] QString resolvedLogPath();
    void Check_Start_ZCHK_Click();
    void Check_Stop_ZCHK_Click();
    void Check_Browse_Click();
    void Check_Log_Click();
    void Check_History_Click();
    void Check_Certificate_Click();
    void flowOptionChosen(int index);
    // The flow behaviour as the meter answered "R 248": its index, or -1 and why it is not read.
    struct FlowOptionRead {
        int index = -1;
        QString why;
    };
    [[nodiscard]] static FlowOptionRead readFlowOption(const QString& reply);
    void showFlowOption(const FlowOptionRead& read);
    void showProgress(const ZTestProgress& p);
    void showOutcome(const ZTestOutcome& outcome);
    [[nodiscard]] RecordTexts recordTexts() const;
    void showReady();

    app::Services& m_services;
    QLineEdit* m_performedBy = nullptr;
    QLineEdit* m_meterTag = nullptr;
    QLineEdit* m_comments = nullptr;
    QComboBox* m_flowOption = nullptr;
    QLineEdit* m_logFile = nullptr;
    QLineEdit* m_value = nullptr;
    QLineEdit* m_timeRemaining = nullptr;
    QProgressBar* m_progress = nullptr;
    QLineEdit* m_result = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_log = nullptr;
    QPushButton* m_certificate = nullptr;
    QPointer<Form_ZCHK_Log> m_logWindow;
    QPointer<Form_ZCHK_History> m_historyWindow;
    int m_startHome = 0;
    bool m_flowOptionRead = false; // the list shows a behaviour the meter answered
    bool m_running = false;        // from a passed log path check until the run ends or Stop
    bool m_polling = false;        // from Start until the run's conversation ends
    std::chrono::milliseconds m_silenceLimit{30000};
    std::shared_ptr<ZTestRun> m_run;
    QString m_certificateTemplate;
    std::shared_ptr<OfficeConverter> m_office = std::make_shared<OfficeConverter>();
    std::function<void(const QString&)> m_openFile;
    bool m_makingCertificate = false;
};

} // namespace validation
