// The main window's chart windows: opening them, placing them clear of the readings the first
// time on a screen, and their samples.

#include "shell/Form_main.h"

#include "app/AppState.h"
#include "app/Conversation.h"
#include "charts/Form_Chart.h"
#include "charts/MainChart.h"
#include "link/ParameterAccess.h"
#include "ui/WindowLayout.h"
#include "ui/WindowPlaces.h"

#include <QLineEdit>
#include <QScreen>

namespace shell {

namespace {

// A value the meter did not give is no sample: the chart leaves a gap.
double chartSample(meterlink::ParameterAccess& params, int dataType) {
    return params.readValue(charts::parameterOf(dataType)).number().value_or(charts::kGap);
}

} // namespace

void Form_main::sampleCharts(charts::DueTime::Clock::time_point now) {
    // A due time advances even while the configuration window is open; the sample is skipped.
    const bool reading = !m_services.state.ConfigActive;
    auto& params = m_services.params;
    // Each read carries the quantity it was made for: a chart whose quantity changed while the
    // read was on its way drops it.
    for (auto& chart : m_charts) {
        if (chart->due.due(now) && reading && !chart->sampling) {
            chart->sampling = true;
            const int dataType = chart->settings.DataType;
            charts::MainChart* target = chart.get();
            m_services.conversations.run(
                this, [&params, dataType] { return chartSample(params, dataType); },
                [target, dataType, now](double value) {
                    target->sampling = false;
                    target->takeSample(dataType, value, now);
                });
        }
    }
    for (QPointer<charts::Form_Chart>& window : m_chartWindows) {
        if (window && window->due.due(now) && reading && window->isVisible() && !window->sampling) {
            window->sampling = true;
            const int dataType = window->copy().DataType;
            // A window closed while its sample is read gets no result.
            charts::Form_Chart* target = window.data();
            m_services.conversations.run(
                target, [&params, dataType] { return chartSample(params, dataType); },
                [target, dataType, now](double value) {
                    target->sampling = false;
                    target->takeSample(dataType, value, now);
                });
        }
    }
}

void Form_main::Check_chart_Click() {
    QList<charts::Form_Chart*> windows;
    for (int i = 0; i < 2; ++i) {
        QPointer<charts::Form_Chart>& window = m_chartWindows.at(i);
        if (!window) {
            window = new charts::Form_Chart(*m_charts.at(i));
            connect(window, &charts::Form_Chart::scheduleChanged, this, &Form_main::scheduleTick);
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
