#pragma once

#include "charts/Trend.h"

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace charts {

class MainChart;
class TrendChart;

// A chart window: a larger trend of one main chart that samples on its own with a copy of the
// chart's settings. Its entries act on the copy at once; Save Settings hands the copy to the
// main chart and stores it. Chart index 0 is "Chart 1", index 1 "Chart 2".
class Form_Chart : public QWidget {
    Q_OBJECT
public:
    Form_Chart(MainChart& main, QWidget* parent = nullptr);

    // Fills the window from its main chart (caption, entries, options, rows).
    void initChart();
    // Takes one sample into the window's trend; a dropped sample changes nothing.
    void UpdateChart(double value);
    // A sample read for `dataType`, due at `at`: dropped when the window shows another quantity
    // by now; sample times missed since the last one go before it as gaps.
    void takeSample(int dataType, double value, DueTime::Clock::time_point at);

    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] const ChartSettings& copy() const { return m_copy; }
    [[nodiscard]] const std::vector<double>& rows() const { return m_buffer.rows(); }
    [[nodiscard]] double refValue() const { return m_refValue; }
    [[nodiscard]] TrendChart* chart() const { return m_chart; }

    // The window's own schedule and whether a sample read is on its way.
    DueTime due;
    bool sampling = false;

signals:
    // A due time was moved to now (the window's, or the main chart's): the live loop, which
    // sleeps until the next sample it knows of, must look again.
    void scheduleChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Check { Enter, Leave };
    void buildWindow();
    QLineEdit* addEntry(const char* caption, const char* name, int x, int y, int labelWidth,
                        int width);
    void checkEntry(QLineEdit* box, Check how);
    void txtNumPoints(Check how);
    void txtSampleRate(Check how);
    void txtMin();
    void txtMax(Check how);
    void txtVerticalMargin(Check how);
    void Option1_Click(int index);
    void cmbDataDisplayed_Click(int index);
    void Check_Save_Click();
    void applyScaleEnabling();
    void showXLabel();
    void applyRange(const YRange& range);

    MainChart& m_main;
    int m_index;
    ChartSettings m_copy;
    TrendBuffer m_buffer;
    PauseGaps m_gaps;
    double m_refValue = 0;

    QLabel* m_header = nullptr;
    QFrame* m_frame = nullptr;
    QLineEdit* m_numPoints = nullptr;
    QLineEdit* m_sampleRate = nullptr;
    QComboBox* m_dataDisplayed = nullptr;
    QLineEdit* m_min = nullptr;
    QLineEdit* m_max = nullptr;
    QLineEdit* m_margin = nullptr;
    QButtonGroup* m_options = nullptr;
    QPushButton* m_save = nullptr;
    TrendChart* m_chart = nullptr;
    QLabel* m_xAxis = nullptr;
};

} // namespace charts
