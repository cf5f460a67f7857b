#pragma once

#include "app/Services.h"
#include "validation/ZTestHistory.h"
#include "validation/ZTestTrend.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QChart;
class QIODevice;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QPushButton;
class QTableView;
class QValueAxis;

namespace validation {

class HistoryMetersModel;
class HistoryRunsModel;

// One meter's validation results over the years, from one or more validation logs: the meters
// found, the chosen meter's runs newest first, a chart of its value over calendar time with the
// warning band and its failure limit, and the trend. The logs are read off the UI thread.
class Form_ZCHK_History : public QWidget {
    Q_OBJECT
public:
    explicit Form_ZCHK_History(app::Services& services, QWidget* parent = nullptr);
    ~Form_ZCHK_History() override;

    // Reads `logs` and shows the window centred over `over`. Opening it again with the same
    // first log only brings it to the front.
    void open(const QStringList& logs, const QWidget* over);
    // Adds a log copied from another laptop and reads all of them again.
    void addLog(const QString& path);

    [[nodiscard]] QStringList logs() const { return m_logs; }
    [[nodiscard]] bool reading() const { return m_reading; }
    [[nodiscard]] const History& history() const { return *m_history; }
    [[nodiscard]] QString serial() const { return m_serial; }
    [[nodiscard]] const std::vector<HistoryRecord>& runs() const { return m_runs; }
    [[nodiscard]] const Trend& trend() const { return m_trend; }
    // The failure limit drawn for the chosen meter, when one is known.
    [[nodiscard]] std::optional<double> limit() const { return m_limit; }
    // Shows a meter of the list; false when it is not there.
    bool selectMeter(const QString& serial);

    // The exports, to a file named by the caller; false (after saying why) when not written.
    bool exportCsv(const QString& path);
    bool exportPng(const QString& path);
    bool exportPdf(const QString& path);

signals:
    // The logs have been read and their meters listed.
    void loaded();
    void meterShown();
    // The connected meter's serial and limit were read (or could not be).
    void meterRead();
    void exported(const QString& path, bool written);

private:
    void buildWindow();
    void readLogs();
    void showHistory(std::shared_ptr<const History> history,
                     std::shared_ptr<const MeterIndex> index);
    void showMeter(const QString& serial);
    // The chart and the runs table's column widths are done once control returns to the event
    // loop, so a meter chosen before the window got to paint the one before costs them once.
    void scheduleChart();
    void drawPendingChart();
    // Writes an export whole, says when it could not be written, and tells the result.
    bool saveExport(const QString& path, const std::function<bool(QIODevice&)>& write);
    void drawChart();
    void readConnectedMeter();
    void Check_Add_Log_Click();
    void exportTo(const QString& title, const QString& suffix, const QString& filter,
                  bool (Form_ZCHK_History::*write)(const QString&));
    [[nodiscard]] std::optional<double> knownLimit(const QString& serial) const;

    app::Services& m_services;
    QStringList m_logs;
    bool m_reading = false;
    int m_generation = 0; // a reading that a newer one replaced is dropped
    std::shared_ptr<const History> m_history = std::make_shared<const History>();
    std::shared_ptr<const MeterIndex> m_index = std::make_shared<const MeterIndex>();
    QString m_serial;
    std::vector<HistoryRecord> m_runs;
    Trend m_trend;
    std::optional<double> m_limit;
    bool m_chartPending = false;
    int m_meterShows = 0;      // counts showMeter, so a list refresh shows its meter once
    QString m_connectedSerial; // the meter on the link when the window opened, and its limit
    std::optional<double> m_connectedLimit;

    QLabel* m_logsLabel = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_unread = nullptr;
    QLabel* m_trendLabel = nullptr;
    QTableView* m_meterTable = nullptr;
    QTableView* m_runTable = nullptr;
    HistoryMetersModel* m_metersModel = nullptr;
    HistoryRunsModel* m_runsModel = nullptr;
    QChart* m_chart = nullptr;
    QChartView* m_chartView = nullptr;
    QDateTimeAxis* m_timeAxis = nullptr;
    QValueAxis* m_valueAxis = nullptr;
    QPushButton* m_addLog = nullptr;
    QList<QPushButton*> m_exports;
};

} // namespace validation
