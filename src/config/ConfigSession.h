#pragma once

#include "app/Async.h"
#include "app/Services.h"
#include "config/ConfigReads.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

namespace config {

// What the load reads; a value not read is empty.
struct LoadReplies {
    std::optional<int> gasLock;
    std::optional<long long> optionFlags;
};

// The first activation's reads, in their order.
struct FirstFill {
    ProcessVariables process;
    app::AlarmUpdate alarms;
    CfgScreen screen;
};

// The configuration window's run, without its widgets: the load and first fill, the full
// refresh, the periodic tick and its timer, the one editor at a time, and the close that waits
// for the last tick. Every read runs as a conversation for `context` (the window, over which
// its boxes stand) and is handed back as a result struct through a signal; the window only
// shows them. It must not outlive `context`.
class ConfigSession : public QObject {
    Q_OBJECT
public:
    ConfigSession(app::Services& services, QObject* context);

    // The load's reads (gas lock, option flags); the tick timer runs from here on, idle until
    // the first fill is shown. Emits loadRead.
    void load();
    // The first fill, read for `alarmLines` alarm slots. Emits firstFilled.
    void activate(int alarmLines);
    // The first fill is shown: from now on the ticks read and the lists write.
    void activated() { m_firstActivation = false; }

    // The full refresh of every setting. Emits screenRead, then calls `done`.
    void refresh(std::function<void()> done = {});
    void readProcessVariables();
    void readAlarms(int alarmLines);
    void readPasswordLevel();
    void readFreqValues();

    // A choice in a unit list: the write, then the unit names read again. `shown` gets the units
    // the meter then reports and whether it answered the write; 100 ms later the full refresh
    // follows, and `done` gets whether the write was answered once it is shown.
    void writeUnit(const QString& request,
                   std::function<void(const tables::CurrentUnits&, bool)> shown,
                   std::function<void(bool)> done);
    // A choice in an output or gas list; `done` gets whether the meter answered the write.
    void writeChoice(const QString& request, std::function<void(bool)> done);
    // A meter command, once `confirmation` (when there is one) is accepted; "No response
    // detected" when the meter does not answer it.
    void sendCommand(const QString& request, const QString& confirmation,
                     std::function<void()> done);

    // The ticks read for this many alarm slots.
    void setAlarmLines(int lines) { m_alarmLines = lines; }

    // One editor at a time (a field's editor, the gas percentages, a file): `work` runs off the
    // user-interface thread and `done` gets its result. False, and nothing runs, while another
    // editor runs.
    template <typename Work, typename Done> bool edit(Work work, Done done) {
        return m_editor.run(std::move(work), std::move(done));
    }
    // The full refresh as the last step of the running editor, which stays on until `done`.
    // Call it from that editor's `done`.
    void refreshInEdit(std::function<void()> done);
    // The full refresh as an editor of its own; false, and nothing runs, while another runs.
    bool refreshAsEdit(std::function<void()> done);
    [[nodiscard]] bool editing() const { return m_editor.running(); }

    // While the first fill is being read and shown: ticks skip their reads and lists write
    // nothing.
    [[nodiscard]] bool firstActivation() const { return m_firstActivation; }
    // The user has closed the window: it waits for the tick timer to stop and the last tick to
    // end, then emits readyToUnload.
    [[nodiscard]] bool closing() const { return m_closing; }
    // A periodic tick is reading.
    [[nodiscard]] bool tickRunning() const { return m_tick.running(); }
    // The output data the window shows (0 flow, 1 temperature), for the unit of the 4-20 mA
    // values when the meter does not say.
    [[nodiscard]] long long dataSelect() const { return m_dataSelect; }

    // The user closes the window; false when a close is already waiting.
    bool beginClose();
    // Stops the timers and forgets the closing and the first fill: the window has gone.
    void stop();

signals:
    void loadRead(const config::LoadReplies& replies);
    void firstFilled(const config::FirstFill& fill);
    void screenRead(const config::CfgScreen& screen);
    void ticked(const config::ConfigTick& tick);
    void processRead(const config::ProcessVariables& values);
    void alarmsRead(const app::AlarmUpdate& update);
    void levelRead(const app::Reading& level);
    void freqValuesRead(const config::FreqValues& values);
    // The close can go ahead: no tick runs and none will.
    void readyToUnload();

private:
    void tick();
    void shutDownTick();
    // Reads the screen; the session keeps what the ticks and editors need of it.
    void takeScreen(const CfgScreen& screen);
    // The full refresh's reads, for a conversation, and the hand-over of what they read.
    [[nodiscard]] std::function<CfgScreen()> screenReads() const;
    [[nodiscard]] std::function<void(const CfgScreen&)> screenShown(std::function<void()> done);

    app::Services& m_services;
    QObject* m_context;
    app::SingleFlight m_tick;
    app::SingleFlight m_editor;
    QTimer m_tickTimer;
    QTimer m_shutDownTimer;
    bool m_firstActivation = true;
    bool m_closing = false;
    // The last full refresh read every value; when not, a tick the meter answers starts another.
    bool m_screenComplete = true;
    long long m_dataSelect = 0;
    int m_alarmLines = 12;
};

} // namespace config
