#pragma once

#include "app/Async.h"
#include "app/Services.h"
#include "config/ConfigTransfer.h"
#include "config/MeterConfig.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace config {

// A comparison of a configuration file with the meter (or with a second file), and the
// restore that writes the differing settings: first the list of what will change, then, after
// "Write", the progress with a way to stop, and last what the meter holds of each setting.
// Closing the window while it writes stops the restore; the window goes once the exchange on
// the wire has ended.
class Form_Config_Compare : public QWidget {
    Q_OBJECT
public:
    explicit Form_Config_Compare(app::Services& services, QWidget* parent = nullptr);

    // Compare: `left` is the file, `right` the meter or a second file.
    void showComparison(const QString& leftTitle, const MeterConfig& left,
                        const QString& rightTitle, const MeterConfig& right);
    // Restore: lists what will change and waits for "Write".
    void showPlan(const MeterConfig& file, const MeterConfig& meter);

    [[nodiscard]] const std::vector<Difference>& rows() const { return m_rows; }
    [[nodiscard]] const RestoreReport& results() const { return m_results; }
    [[nodiscard]] bool restoring() const { return m_restore.running(); }

signals:
    // The restore has ended (done, stopped or refused before any write); the meter's settings
    // may have changed.
    void restoreFinished();
    void csvSaved(bool ok);
    void comparedAgain();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void fillComparison();
    void showResults(const RestoreReport& report);
    void showProgress();
    void Check_restore_write_Click();
    void Check_restore_stop_Click();
    void Check_save_csv_Click();
    void Check_compare_file2_Click();

    app::Services& m_services;
    QLabel* m_title = nullptr;
    QTableWidget* m_grid = nullptr;
    QCheckBox* m_password = nullptr;
    QPushButton* m_write = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_csv = nullptr;
    QPushButton* m_file2 = nullptr;
    QLabel* m_summary = nullptr;
    QString m_leftTitle;
    QString m_rightTitle;
    MeterConfig m_left;
    MeterConfig m_right;
    std::vector<Difference> m_rows;
    RestoreReport m_results;
    // Shared with the running restore, which may outlive a window closed by force.
    std::shared_ptr<RestoreControl> m_control;
    QTimer m_progressTimer;
    app::SingleFlight m_restore; // one restore at a time
    bool m_closeWhenDone = false;
};

} // namespace config
