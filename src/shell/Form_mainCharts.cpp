// The main window's chart windows: opening them, placing them clear of the readings the first
// time on a screen, and their samples.

#include "shell/Form_main.h"

#include "app/AppState.h"
#include "charts/Form_Chart.h"
#include "charts/MainChart.h"
#include "ui/WindowLayout.h"
#include "ui/WindowPlaces.h"

#include <QLineEdit>
#include <QScreen>

namespace shell {

LiveTrends Form_main::liveTrends() const {
    LiveTrends trends;
    for (std::size_t i = 0; i < m_charts.size(); ++i) {
        charts::MainChart& chart = *m_charts.at(i);
        trends.at(i) = {&chart.due, &chart.sampling, chart.settings.DataType, true};
    }
    for (std::size_t i = 0; i < m_chartWindows.size(); ++i) {
        if (charts::Form_Chart* window = m_chartWindows.at(i)) {
            trends.at(m_charts.size() + i) = {&window->due, &window->sampling,
                                              window->copy().DataType, window->isVisible(), window};
        }
    }
    return trends;
}

void Form_main::takeSample(const ChartSample& sample) {
    if (sample.trend < m_charts.size()) {
        m_charts.at(sample.trend)->takeSample(sample.dataType, sample.value, sample.at);
    } else if (charts::Form_Chart* window = m_chartWindows.at(sample.trend - m_charts.size())) {
        window->takeSample(sample.dataType, sample.value, sample.at);
    }
}

void Form_main::Check_chart_Click() {
    QList<charts::Form_Chart*> windows;
    for (int i = 0; i < 2; ++i) {
        QPointer<charts::Form_Chart>& window = m_chartWindows.at(i);
        if (!window) {
            window = new charts::Form_Chart(*m_charts.at(i));
            connect(window, &charts::Form_Chart::scheduleChanged, &m_live, &LiveLoop::reschedule);
            window->initChart();
        }
        windows << window.data();
    }
    // Windows that are open stay where they are; closed ones come back where they were last, or,
    // the first time on this screen, side by side clear of this window's readings.
    QList<charts::Form_Chart*> unplaced;
    for (charts::Form_Chart* window : windows) {
        if (!window->isVisible() && !ui::placeWindow(window, [] {})) {
            unplaced << window;
        }
    }
    if (!unplaced.isEmpty()) {
        placeChartsFirst(windows);
    }
    for (charts::Form_Chart* window : windows) {
        window->show();
        window->raise();
    }
}

void Form_main::placeChartsFirst(const QList<charts::Form_Chart*>& windows) {
    const QScreen* screen = this->screen();
    if (screen == nullptr) {
        return;
    }
    // Placed before they are shown, where the window system may not have framed them yet: each
    // goes beside the frame it will have.
    const QMargins margins = ui::frameMargins(this);
    const QPoint client(margins.left(), margins.top());
    const QRect readings =
        m_txtFlow->parentWidget()->geometry().united(m_txtElapsedTime->parentWidget()->geometry());
    const QRect readingsRow(m_txtFlow->mapTo(this, QPoint()),
                            m_txtElapsedTime->mapTo(this, QPoint(m_txtElapsedTime->width() - 1,
                                                                 m_txtElapsedTime->height() - 1)));
    QList<QSize> frames;
    for (const charts::Form_Chart* window : windows) {
        frames << window->size().grownBy(ui::frameMargins(window));
    }
    const QSize frame = size().grownBy(margins);
    const ui::ChartPlaces places = ui::chartPlaces(
        screen->availableGeometry(), frame,
        {QRect(QPoint(), frame), readings.translated(client), readingsRow.translated(client)},
        frames);
    if (frameGeometry().topLeft() != places.main) {
        ui::moveOnScreen(this, places.main);
    }
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (!windows.at(i)->isVisible()) {
            ui::moveOnScreen(windows.at(i), places.charts.at(i));
        }
    }
}

} // namespace shell
