#include "validation/ZTestRun.h"

#include "app/AppInfo.h"
#include "app/FolderCheck.h"
#include "app/Prompt.h"
#include "link/SerialLink.h"
#include "tables/NumberFormat.h"
#include "validation/ValidationLog.h"
#include "validation/ZTest.h"

#include <QLocale>

namespace validation {

using Clock = std::chrono::steady_clock;

ZTestRun::ZTestRun(meterlink::SerialLink& link, app::Prompt& prompt)
    : m_link(link), m_prompt(prompt) {}

ZTestOutcome ZTestRun::run(const ZTestEntries& entries, const std::function<void()>& started,
                           const std::function<void(const ZTestProgress&)>& progress) {
    ZTestOutcome outcome;
    if (!app::CheckFolderWritable(entries.logPath, m_prompt)) {
        return outcome;
    }
    started();
    QString reply;
    (void)m_link.SendSetting(QStringLiteral("S 57 173\r"), reply);

    ZTestProgress p;
    long long status = 4096;
    bool sensorFailure = false;
    int polls = 0;
    auto lastAnswer = Clock::now();
    const auto readStatus = [&] {
        double number = 0;
        if (replyNumber(m_link.replyTo(QStringLiteral("R 106\r")), number)) {
            status = tables::RoundHalfEven(number);
            sensorFailure = (status & 32) != 0;
        }
    };
    while (p.remaining > 0) {
        if (m_cancelled) {
            outcome.end = ZTestOutcome::End::Cancelled;
            return outcome;
        }
        double number = 0;
        if (replyNumber(m_link.replyTo(QStringLiteral("R 268\r")), number)) {
            p.remaining = tables::RoundHalfEven(number);
            if (p.first == 0 && p.remaining > 0) {
                p.first = p.remaining;
            }
            lastAnswer = Clock::now();
        } else if (Clock::now() - lastAnswer >= m_silenceLimit) {
            // The meter has gone quiet: the operator decides, instead of a window that polls on
            // for ever.
            const bool wait = m_prompt.question(
                QStringLiteral("The meter has not answered for %1 s.\nKeep waiting for the "
                               "Z-Test to end?\n\nNo ends the run without a record.")
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(m_silenceLimit).count()));
            if (!wait) {
                outcome.end = ZTestOutcome::End::Abandoned;
                return outcome;
            }
            lastAnswer = Clock::now();
        }
        if (++polls > 3) {
            polls = 0;
            readStatus();
            if (replyNumber(m_link.replyTo(QStringLiteral("R 266\r")), number)) {
                p.value = number;
            }
        }
        progress(p);
        meterlink::SerialLink::PauseMs(std::chrono::milliseconds(500));
    }

    const QString firmwareReply = m_link.replyTo(QStringLiteral("R 23\r"));
    const double firmware = app::Get_Firmware_Version_Number(firmwareReply.mid(5));
    const QDateTime end = m_now();
    if (firmware >= 8.3) {
        for (const QString& write : dateTimeWrites(end)) {
            (void)m_link.SendSetting(write, reply);
        }
    }

    readStatus();
    const double limit =
        tables::LeadingNumber(QStringView(m_link.replyTo(QStringLiteral("R 270\r"))).mid(5));
    const Verdict verdict =
        judgeZTest(p.value, limit, sensorFailure, tables::displayDecimalSeparator());
    outcome.resultText = verdict.result;

    const QString serial = m_link.replyTo(QStringLiteral("R 034\r")).mid(5);
    const QString temperatureReply = m_link.replyTo(QStringLiteral("R 012\r"));
    const QString unitReply = m_link.replyTo(QStringLiteral("R 038\r"));

    outcome.entries = entries;
    outcome.entries.performedBy = recordedEntry(entries.performedBy);
    outcome.entries.meterTag = recordedEntry(entries.meterTag);
    outcome.entries.comments = recordedEntry(entries.comments);
    outcome.fields = {serial,
                      recordDate(end, QLocale()),
                      recordTime(end),
                      tables::MaskFormat(p.value, u"0.00"),
                      verdict.verdict,
                      temperatureText(temperatureReply, unitReply),
                      outcome.entries.performedBy,
                      outcome.entries.meterTag,
                      outcome.entries.comments};
    if (appendRecord(entries.logPath, outcome.fields)) {
        outcome.end = ZTestOutcome::End::Recorded;
    } else {
        outcome.end = ZTestOutcome::End::AppendFailed;
        m_prompt.message(QStringLiteral("The Z-Test result could not be written to the log "
                                        "file:\r") +
                             entries.logPath +
                             QStringLiteral("\r Please check the file and its folder."),
                         app::PromptIcon::Error, QStringLiteral("Error"));
    }
    return outcome;
}

} // namespace validation
