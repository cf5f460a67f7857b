/*
 * Runs the configuration window's meter traffic. Each method hands the services' conversation
 * runner a lambda that reads or writes off the user-interface thread, plus a second lambda that
 * stores what the session needs and emits the matching signal. Two single-flight guards allow at
 * most one periodic tick and one editor at a time. The 750 ms tick timer starts once the load's
 * replies arrive, but its ticks read nothing until activated() clears the first-activation flag. A
 * close sets a flag, the next tick stops the timer, and a 100 ms shutdown timer polls until no
 * tick runs before emitting readyToUnload.
 */
#include "config/ConfigSession.h"

#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/MeterActions.h"
#include "app/Prompt.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "tables/NumberFormat.h"

#include <chrono>
#include <utility>

namespace config {

ConfigSession::ConfigSession(app::Services& services, QObject* context)
    : m_services(services), m_context(context), m_tick(services.conversations, context),
      m_editor(services.conversations, context) {
    m_tickTimer.setObjectName(QStringLiteral("Timer_page_update"));
    m_tickTimer.setInterval(std::chrono::milliseconds(750));
    connect(&m_tickTimer, &QTimer::timeout, this, &ConfigSession::tick);
    m_shutDownTimer.setObjectName(QStringLiteral("tmrShutDown"));
    m_shutDownTimer.setInterval(std::chrono::milliseconds(100));
    connect(&m_shutDownTimer, &QTimer::timeout, this, &ConfigSession::shutDownTick);
}

void ConfigSession::load() {
    // Set before the tick timer starts in the reply handler, so those ticks stay idle until the
    // first fill is shown.
    m_firstActivation = true;
    auto& link = m_services.link;
    m_services.conversations.run(
        m_context,
        [&link] {
            LoadReplies r;
            QString reply;
            if (link.SendCommand(meterlink::plainReadRequest(meterlink::Parameter::GasLock),
                                 reply)) {
                // The lock is only the first character of the reply's value field; a character
                // that gives no value leaves gasLock empty.
                if (const auto lock = meterlink::valueOfText(meterlink::valueField(reply).left(1));
                    lock.read()) {
                    r.gasLock = static_cast<int>(lock.value);
                }
            }
            // The flags are asked for whether or not the lock was answered. The reply text is
            // reused, so replyValue is told whether this send was answered rather than trusting
            // leftover text.
            const bool answered = link.SendCommand(
                meterlink::plainReadRequest(meterlink::Parameter::OptionFlags), reply);
            if (const auto flags = meterlink::replyValue(answered, reply); flags.read()) {
                r.optionFlags = tables::RoundHalfEven(flags.value);
            }
            return r;
        },
        [this](const LoadReplies& r) {
            // A close left pending from before is cancelled first, so the restarted tick timer is
            // not stopped by its first tick.
            m_shutDownTimer.stop();
            m_closing = false;
            m_tickTimer.start();
            emit loadRead(r);
        });
}

void ConfigSession::activate(int alarmLines) {
    m_alarmLines = alarmLines;
    auto& params = m_services.params;
    m_services.conversations.run(
        m_context,
        [&params, alarmLines, firmware = m_services.state.FirmwareVersion.load()] {
            // Units are read by every live refresh; a window opened before the first one
            // reads them itself rather than show values without units.
            if (params.units().FlowUnit.isEmpty()) {
                params.RefreshUnitNames();
            }
            FirstFill fill;
            fill.process = config::readProcessVariables(params);
            fill.alarms =
                app::readAlarms(params.serialLink(), app::AlarmWording::ConfigWindow, alarmLines);
            fill.screen = readCfgScreen(params, firmware);
            return fill;
        },
        [this](const FirstFill& fill) {
            // The session's copy is updated before the signal, so handlers of firstFilled already
            // see the new data select and completeness.
            takeScreen(fill.screen);
            emit firstFilled(fill);
        });
}

void ConfigSession::takeScreen(const CfgScreen& screen) {
    // An unread data select keeps the previous value, so the 4-20 mA unit follows the last index
    // the meter gave.
    if (screen.dataSelect.index) {
        m_dataSelect = *screen.dataSelect.index;
    }
    // A screen with values not read is read again at the first tick the meter answers: a link
    // that came back shows the meter's settings without a further click.
    m_screenComplete = screen.complete();
}

std::function<CfgScreen()> ConfigSession::screenReads() const {
    // The data select is captured when the refresh is requested; a change made while the reads run
    // does not reach them.
    return [&params = m_services.params, firmware = m_services.state.FirmwareVersion.load(),
            dataSelect = m_dataSelect] { return readCfgScreen(params, firmware, dataSelect); };
}

std::function<void(const CfgScreen&)> ConfigSession::screenShown(std::function<void()> done) {
    return [this, done = std::move(done)](const CfgScreen& screen) {
        takeScreen(screen);
        emit screenRead(screen);
        if (done) {
            done();
        }
    };
}

void ConfigSession::refresh(std::function<void()> done) {
    // This path is not guarded by the editor, so it can run beside an editor's work.
    m_services.conversations.run(m_context, screenReads(), screenShown(std::move(done)));
}

void ConfigSession::refreshInEdit(std::function<void()> done) {
    // runNow is used because the editor guard is still held by the caller.
    m_editor.runNow(screenReads(), screenShown(std::move(done)));
}

bool ConfigSession::refreshAsEdit(std::function<void()> done) {
    // A busy editor refuses the refresh outright; nothing is queued to run later.
    if (m_editor.running()) {
        return false;
    }
    refreshInEdit(std::move(done));
    return true;
}

void ConfigSession::readProcessVariables() {
    auto& params = m_services.params;
    m_services.conversations.run(
        m_context, [&params] { return config::readProcessVariables(params); },
        [this](const ProcessVariables& values) { emit processRead(values); });
}

void ConfigSession::readAlarms(int alarmLines) {
    auto& link = m_services.link;
    m_services.conversations.run(
        m_context,
        [&link, alarmLines] {
            return app::readAlarms(link, app::AlarmWording::ConfigWindow, alarmLines);
        },
        [this](const app::AlarmUpdate& update) { emit alarmsRead(update); });
}

void ConfigSession::readPasswordLevel() {
    auto& link = m_services.link;
    m_services.conversations.run(
        m_context, [&link] { return config::readPasswordLevel(link); },
        [this](const app::Reading& level) { emit levelRead(level); });
}

void ConfigSession::readFreqValues() {
    auto& params = m_services.params;
    m_services.conversations.run(
        m_context,
        [&params] { return config::readFreqValues(params.serialLink(), params.units().FlowUnit); },
        [this](const FreqValues& values) { emit freqValuesRead(values); });
}

void ConfigSession::writeUnit(const QString& request,
                              std::function<void(const tables::CurrentUnits&, bool)> shown,
                              std::function<void(bool)> done) {
    auto& params = m_services.params;
    m_services.conversations.run(
        m_context,
        [&params, request] {
            QString reply;
            // Unit names are read again even when the write was not answered, so `shown` gets
            // whatever units the meter reports now.
            const bool written = params.serialLink().SendSetting(request, reply);
            params.RefreshUnitNames();
            return std::make_pair(params.units(), written);
        },
        [this, shown = std::move(shown),
         done = std::move(done)](const std::pair<tables::CurrentUnits, bool>& result) {
            shown(result.first, result.second);
            // The meter takes a moment to recompute the values in the new unit.
            QTimer::singleShot(std::chrono::milliseconds(100), this,
                               [this, written = result.second, done] {
                                   // `done` gets the write's answer, not whether the refresh read
                                   // every value.
                                   refresh([written, done] { done(written); });
                               });
        });
}

void ConfigSession::writeChoice(const QString& request, std::function<void(bool)> done) {
    auto& link = m_services.link;
    m_services.conversations.run(
        m_context,
        [&link, request] {
            QString reply;
            return link.SendSetting(request, reply);
        },
        [done = std::move(done)](bool written) { done(written); });
}

void ConfigSession::sendCommand(const QString& request, const QString& confirmation,
                                std::function<void()> done) {
    auto& link = m_services.link;
    auto& prompt = m_services.prompt;
    m_services.conversations.run(
        m_context,
        [&link, &prompt, request, confirmation] {
            // The confirmation is asked inside the worker. A refusal returns false, but `done` is
            // called either way because its result is ignored.
            if (!confirmation.isEmpty() && !prompt.confirm(confirmation)) {
                return false;
            }
            QString reply;
            (void)link.SendSetting(request, reply);
            // An empty reply is treated as no answer; the send's own return value is not used.
            if (reply.isEmpty()) {
                prompt.message(QStringLiteral("No response detected"));
            }
            return true;
        },
        [done = std::move(done)](bool) { done(); });
}

void ConfigSession::tick() {
    if (m_firstActivation) {
        // Idle until the first fill is shown; a close meanwhile still stops the timer.
        if (!m_tick.running() && m_closing) {
            m_tickTimer.stop();
        }
        return;
    }
    auto& params = m_services.params;
    // A tick never overlaps the one before it: a start while one reads is refused.
    (void)m_tick.run([&params, lines = m_alarmLines] { return readConfigTick(params, lines); },
                     [this](const ConfigTick& tick) {
                         // The tick's result is still emitted after the timer stops, so the last
                         // values are shown before the close.
                         if (m_closing) {
                             m_tickTimer.stop();
                         }
                         emit ticked(tick);
                         // A good flow value is taken as a sign the meter answers again. Setting
                         // the flag first keeps later ticks from starting a second refresh;
                         // takeScreen clears it again if this refresh also misses values.
                         if (!m_screenComplete && tick.process.flow.good && !m_editor.running() &&
                             !m_closing) {
                             // One refresh at a time; it says again if it lacks any value.
                             m_screenComplete = true;
                             refresh();
                         }
                     });
}

bool ConfigSession::beginClose() {
    // A second close while one waits changes nothing.
    if (m_closing) {
        return false;
    }
    m_closing = true;
    m_shutDownTimer.start();
    return true;
}

void ConfigSession::shutDownTick() {
    // Unload waits until tick() has stopped the timer while closing and any running tick has
    // handed back its result.
    if (m_tickTimer.isActive() || m_tick.running()) {
        return;
    }
    m_shutDownTimer.stop();
    emit readyToUnload();
}

void ConfigSession::stop() {
    m_shutDownTimer.stop();
    m_tickTimer.stop();
    // Resetting these makes a later load start idle again, with no close pending.
    m_firstActivation = true;
    m_closing = false;
}

} // namespace config
