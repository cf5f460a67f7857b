#pragma once

#include "app/Async.h"
#include "app/MeterActions.h"
#include "charts/Trend.h"
#include "shell/LiveSchedule.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>

namespace app {
struct Services;
}

namespace shell {

// A trend the live loop takes samples for, as its owner has it at the moment it is asked.
struct LiveTrend {
    charts::DueTime* due = nullptr;  // none: the trend is not there (a chart window not made yet)
    bool* sampling = nullptr;        // set while a sample read is on its way
    int dataType = 0;                // the quantity it shows now
    bool shown = true;               // a chart window takes samples only while it is on the screen
    const QObject* window = nullptr; // the chart window the trend belongs to; none for a main chart
};

// The trends in the order they are sampled on a tick: the main charts 0 and 1, then the chart
// windows 0 and 1.
inline constexpr std::size_t kLiveTrends = 4;
using LiveTrends = std::array<LiveTrend, kLiveTrends>;

// One sample read for a trend.
struct ChartSample {
    std::size_t trend = 0;                // its place in LiveTrends
    int dataType = 0;                     // the quantity it was read for
    double value = charts::kGap;          // a gap when the meter gave no value
    LiveSchedule::Clock::time_point at{}; // the tick it fell due on
};

// The main window's live readings and chart samples on the 100 ms tick, without the window: the
// half-second refresh (one at a time: a slow meter does not pile refreshes up), the trends' due
// times, and the meter's conversations. The chart reads that fall due on a refresh's tick go
// into the refresh's batch after its own reads; a chart due on another tick is read on its own.
// The loop only wakes for the ticks where something falls due. Its answers come through its
// context, so it must not outlive it: it is a member of the window it reads for.
class LiveLoop : public QObject {
    Q_OBJECT
public:
    // `context` is the window the readings are for: the boxes a refresh asks for belong to it,
    // and nothing is delivered once it is gone. `trends` gives the trends as they are now.
    LiveLoop(app::Services& services, QObject* context, std::function<LiveTrends()> trends);

    // The half-second schedule starts at `now`, and the ticks with it.
    void begin(LiveSchedule::Clock::time_point now);
    // The tick grid starts again from now (after the simulation window's load).
    void resume();
    void stop();
    [[nodiscard]] bool running() const { return m_running; }
    [[nodiscard]] bool refreshRunning() const { return m_refresh.running(); }
    // When the loop next wakes, while it runs.
    [[nodiscard]] LiveSchedule::Clock::time_point nextTick() const { return m_nextTick; }
    [[nodiscard]] const LiveSchedule& schedule() const { return m_schedule; }

    // One tick: the refresh when due, the chart samples that are due, the simulation window when
    // asked for; then the loop sleeps until the next tick where something falls due.
    void tick();
    // Arms the timer for the first tick at which something falls due (a trend's due time moved).
    void reschedule();

signals:
    // A refresh's readings. The refresh is over by then: the next one may start.
    void refreshed(const app::LiveReadings& readings);
    // A refresh fell due while the configuration window is open: the readings show blank.
    void blanked();
    // A trend's sample; its sampling flag is down again. The samples read in a refresh's batch
    // come just before its readings. A chart window closed while its read was on its way gets
    // none, nor does a window made again in its place.
    void sampled(const shell::ChartSample& sample);
    // The simulation window was asked for on this tick.
    void simulationRequested();

private:
    struct Read {
        std::size_t trend;
        int dataType;
        // The chart window the read is for: a window closed meanwhile, or made again in its
        // place, gets no sample, and the flag of the one made again is not touched.
        QPointer<const QObject> window;
        bool forWindow;
    };
    void startRefresh(LiveSchedule::Clock::time_point now, const std::vector<Read>& reads);
    void sampleAlone(LiveSchedule::Clock::time_point now, const Read& read);
    void deliver(const Read& read, const ChartSample& sample);

    app::Services& m_services;
    QObject* m_context;
    std::function<LiveTrends()> m_trends;
    QTimer m_timer;
    LiveSchedule m_schedule;
    app::SingleFlight m_refresh;
    bool m_running = false;
    LiveSchedule::Clock::time_point m_tickAnchor{};
    LiveSchedule::Clock::time_point m_nextTick{};
};

} // namespace shell
