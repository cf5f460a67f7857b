#include "validation/ZTestRun.h"

#include "app/AppInfo.h"
#include "app/FolderCheck.h"
#include "app/Prompt.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "tables/NumberFormat.h"
#include "validation/ValidationLog.h"
#include "validation/ZTest.h"

#include <QLocale>

namespace validation {

using Clock = std::chrono::steady_clock;
using meterlink::MeterCommand;
using meterlink::Parameter;

ZTestRun::ZTestRun(meterlink::SerialLink& link, app::Prompt& prompt)
    : m_link(link), m_prompt(prompt) {}

void ZTestRun::setRecordTexts(const RecordTexts& texts) {
    std::lock_guard lock(m_textsMutex);
    m_texts = texts;
}

RecordTexts ZTestRun::recordTexts() const {
    std::lock_guard lock(m_textsMutex);
    return m_texts;
}

ZTestOutcome ZTestRun::run(const QString& logPath, const std::function<void()>& started,
                           const std::function<void(const ZTestProgress&)>& progress) {
    ZTestOutcome outcome;
    outcome.logPath = logPath;
    if (!app::CheckFolderWritable(logPath, m_prompt)) {
        return outcome;
    }
    started();
    QString reply;
    (void)m_link.SendSetting(meterlink::commandRequest(MeterCommand::StartZTest), reply);

    const auto endWithout = [&outcome](ZTestOutcome::End end, NotCompleted reason) {
        outcome.end = end;
        outcome.resultText = notCompletedText(reason);
        return outcome;
    };
    ZTestProgress p;
    int polls = 0;
    auto lastAnswer = Clock::now();
    std::optional<Clock::time_point> stoppedAt;
    while (p.remaining > 0) {
        if (m_cancelled) {
            outcome.end = ZTestOutcome::End::Cancelled;
            return outcome;
        }
        if (m_stopped && !stoppedAt) {
            stoppedAt = Clock::now();
        }
        double number = 0;
        const bool answered = replyNumber(
            m_link.replyTo(meterlink::readRequest(Parameter::ZroTimer)), number);
        const auto now = Clock::now();
        if (answered) {
            p.remaining = tables::RoundHalfEven(number);
            if (p.first == 0 && p.remaining > 0) {
                p.first = p.remaining;
            }
            lastAnswer = now;
        }
        if (stoppedAt) {
            // Stopped, and the countdown still runs: give up rather than keep Start unavailable
            // for as long as the meter counts (or for good).
            if (p.remaining > 0 && now - *stoppedAt >= m_silenceLimit) {
                return endWithout(ZTestOutcome::End::NotCompleted,
                                  now - lastAnswer >= m_silenceLimit ? NotCompleted::Silent
                                                                     : NotCompleted::NotStopped);
            }
        } else if (!answered && now - lastAnswer >= m_silenceLimit) {
            // The meter has gone quiet: the operator decides, instead of a window that polls on
            // for ever.
            const bool wait = m_prompt.question(
                QStringLiteral("The meter has not answered for %1 s.\nKeep waiting for the "
                               "Z-Test to end?\n\nNo ends the run without a record.")
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(m_silenceLimit).count()));
            if (!wait) {
                return endWithout(ZTestOutcome::End::Abandoned, NotCompleted::Silent);
            }
            lastAnswer = Clock::now();
        }
        // Every fourth poll refreshes the value shown while the test runs; the status is read
        // with it. Neither is judged: the verdict takes the readings made after the countdown.
        if (++polls > 3) {
            polls = 0;
            (void)m_link.replyTo(meterlink::readRequest(Parameter::Status));
            if (replyNumber(m_link.replyTo(meterlink::readRequest(Parameter::zroPdiff)),
                            number)) {
                p.value = number;
            }
        }
        progress(p);
        meterlink::SerialLink::PauseMs(std::chrono::milliseconds(500));
    }
    // A run the operator stopped is no test, whatever the meter gave before the Stop.
    if (m_stopped) {
        outcome.end = ZTestOutcome::End::Stopped;
        outcome.resultText = stoppedText();
        return outcome;
    }

    // A countdown never seen running (the meter ignored the start command) is no test: the
    // meter's value is that of an earlier one.
    if (p.first == 0) {
        return endWithout(ZTestOutcome::End::NotCompleted, NotCompleted::NotStarted);
    }

    // The verdict rests on the value, the status and the limit read now that the countdown is
    // over, never on a value polled before (a run that lived through a pulled cable would
    // otherwise judge what the meter said before it).
    ZTestReadings readings;
    double number = 0;
    if (replyNumber(m_link.replyTo(meterlink::readRequest(Parameter::zroPdiff)), number)) {
        readings.value = number;
    }
    if (replyNumber(m_link.replyTo(meterlink::readRequest(Parameter::Status)), number)) {
        readings.status = tables::RoundHalfEven(number);
    }
    if (replyNumber(m_link.replyTo(meterlink::readRequest(Parameter::zroMaxDiff)), number)) {
        readings.limit = number;
    }
    // The box shows the value judged, or nothing when the meter did not give it.
    p.value = readings.value;
    progress(p);
    const Verdict verdict = judgeRun(readings, tables::displayDecimalSeparator());
    outcome.resultText = verdict.result;
    if (!verdict.judged()) {
        // No test to stamp into the meter either.
        outcome.end = ZTestOutcome::End::NotCompleted;
        return outcome;
    }
    // Stop pressed while the last readings were made: still no verdict, no stamp, no record.
    if (m_stopped) {
        outcome.end = ZTestOutcome::End::Stopped;
        outcome.resultText = stoppedText();
        return outcome;
    }

    const QString firmwareReply =
        m_link.replyTo(meterlink::plainReadRequest(Parameter::FirmwareVersion));
    const double firmware =
        app::Get_Firmware_Version_Number(meterlink::valueAtSixth(firmwareReply));
    const QDateTime end = m_now();
    if (firmware >= 8.3) {
        for (const QString& write : dateTimeWrites(end)) {
            (void)m_link.SendSetting(write, reply);
        }
    }

    const QString serial =
        meterlink::valueAtSixth(m_link.replyTo(meterlink::readRequest(Parameter::SerialNumber)));
    const QString temperatureReply = m_link.replyTo(meterlink::readRequest(Parameter::Temperature));
    const QString unitReply = m_link.replyTo(meterlink::readRequest(Parameter::TemperatureUnit));

    // The boxes as they are now, with whatever was typed while the run polled.
    const RecordTexts texts = recordTexts();
    outcome.fields = {recordField(serial),
                      recordDate(end, QLocale()),
                      recordTime(end),
                      tables::MaskFormat(*readings.value, u"0.00"),
                      verdict.verdict,
                      recordField(temperatureText(temperatureReply, unitReply)),
                      recordedEntry(texts.performedBy),
                      recordedEntry(texts.meterTag),
                      recordedEntry(texts.comments)};
    if (appendRecord(logPath, outcome.fields)) {
        outcome.end = ZTestOutcome::End::Recorded;
    } else {
        outcome.end = ZTestOutcome::End::AppendFailed;
        m_prompt.message(QStringLiteral("The Z-Test result could not be written to the log "
                                        "file:\r") +
                             logPath + QStringLiteral("\r Please check the file and its folder."),
                         app::PromptIcon::Error, QStringLiteral("Error"));
    }
    return outcome;
}

} // namespace validation
