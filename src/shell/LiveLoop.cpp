#include "shell/LiveLoop.h"

#include "app/AppState.h"
#include "app/Services.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"

#include <algorithm>
#include <vector>

namespace shell {

namespace {

// A value the meter did not give is no sample: the chart leaves a gap.
double chartSample(meterlink::ParameterAccess& params, int dataType) {
    return params.readValue(charts::parameterOf(dataType)).number().value_or(charts::kGap);
}

double chartSample(meterlink::ParameterAccess& params, int dataType, meterlink::Exchanges& via) {
    return params.readValue(charts::parameterOf(dataType), via).number().value_or(charts::kGap);
}

} // namespace

LiveLoop::LiveLoop(app::Services& services, QObject* context, std::function<LiveTrends()> trends)
    : m_services(services), m_context(context), m_trends(std::move(trends)),
      m_refresh(services.conversations, context) {
    m_timer.setObjectName(QStringLiteral("tmrCharts"));
    m_timer.setParent(this);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer); // never early: an early wake finds nothing due
    connect(&m_timer, &QTimer::timeout, this, &LiveLoop::tick);
}

void LiveLoop::begin(LiveSchedule::Clock::time_point now) {
    m_schedule.start(now);
    resume();
}

void LiveLoop::resume() {
    m_running = true;
    m_tickAnchor = LiveSchedule::Clock::now();
    reschedule();
}

void LiveLoop::stop() {
    m_running = false;
    m_timer.stop();
}

void LiveLoop::tick() {
    app::AppState& state = m_services.state;
    if (!state.MeterConnected) {
        return;
    }
    const auto now = LiveSchedule::Clock::now();
    bool refreshing = false;
    if (m_schedule.due(now)) {
        if (state.ConfigActive) {
            emit blanked();
        } else {
            refreshing = !m_refresh.running();
        }
    }
    // A due time advances even while the configuration window is open; the sample is skipped.
    const bool reading = !state.ConfigActive;
    std::vector<Read> reads;
    LiveTrends trends = m_trends();
    for (std::size_t i = 0; i < trends.size(); ++i) {
        LiveTrend& trend = trends.at(i);
        if (trend.due != nullptr && trend.due->due(now) && reading && trend.shown &&
            !*trend.sampling) {
            *trend.sampling = true;
            reads.push_back({i, trend.dataType, trend.window, trend.window != nullptr});
        }
    }
    if (refreshing) {
        startRefresh(now, reads);
    } else {
        for (const Read& read : reads) {
            sampleAlone(now, read);
        }
    }
    if (state.SimulationRequested.exchange(false)) {
        emit simulationRequested();
    }
    reschedule();
}

void LiveLoop::startRefresh(LiveSchedule::Clock::time_point now, const std::vector<Read>& reads) {
    struct Outcome {
        app::LiveReadings readings;
        std::vector<ChartSample> samples;
    };
    meterlink::BatchItems after;
    for (const Read& read : reads) {
        after.push_back({meterlink::plainReadRequest(charts::parameterOf(read.dataType)), {}});
    }
    auto& params = m_services.params;
    // Each read carries the quantity it was made for: a chart whose quantity changed while the
    // read was on its way drops it.
    (void)m_refresh.run(
        [&params, reads, after = std::move(after), now] {
            Outcome outcome;
            outcome.readings = app::readLiveReadings(params, after, [&](meterlink::Exchanges& via) {
                for (const Read& read : reads) {
                    outcome.samples.push_back(
                        {read.trend, read.dataType, chartSample(params, read.dataType, via), now});
                }
            });
            return outcome;
        },
        [this, reads](const Outcome& outcome) {
            for (std::size_t i = 0; i < outcome.samples.size(); ++i) {
                deliver(reads.at(i), outcome.samples.at(i));
            }
            emit refreshed(outcome.readings);
        });
}

void LiveLoop::sampleAlone(LiveSchedule::Clock::time_point now, const Read& read) {
    auto& params = m_services.params;
    m_services.conversations.run(
        m_context, [&params, dataType = read.dataType] { return chartSample(params, dataType); },
        [this, read, now](double value) {
            deliver(read, {read.trend, read.dataType, value, now});
        });
}

void LiveLoop::deliver(const Read& read, const ChartSample& sample) {
    // The trend asked now: a chart window made again meanwhile may have a read of its own on
    // its way, and the read of the one before is not its sample.
    const LiveTrend trend = m_trends().at(sample.trend);
    if (read.forWindow && (read.window.isNull() || read.window.data() != trend.window)) {
        return;
    }
    if (trend.sampling != nullptr) {
        *trend.sampling = false;
    }
    emit sampled(sample);
}

void LiveLoop::reschedule() {
    if (!m_running) {
        return;
    }
    const auto now = LiveSchedule::Clock::now();
    auto due = m_schedule.next();
    for (const LiveTrend& trend : m_trends()) {
        if (trend.due != nullptr) {
            due = std::min(due, trend.due->next());
        }
    }
    if (!m_services.state.MeterConnected || m_services.state.SimulationRequested) {
        due = now; // a tick does nothing, or opens the simulation window: the next one
    }
    m_nextTick = LiveSchedule::nextTick(m_tickAnchor, now, due);
    m_timer.start(std::chrono::ceil<std::chrono::milliseconds>(m_nextTick - now));
}

} // namespace shell
