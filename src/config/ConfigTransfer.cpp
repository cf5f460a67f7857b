/*
 * Reads a meter's configuration into a MeterConfig, checks a saved configuration against the
 * meter, restores it, and turns the result into row and summary text. readMeterConfig feeds both
 * modelRefusal and restoreSettings, and the restore plans from a fresh read of the meter.
 * restoreSettings writes each differing setting in the meter's own setting order. After each write
 * it reads again the settings that governorsOf ties to it, writes the password last, then reads
 * every setting once more as one batch. One count of unanswered exchanges in a row, shared by all
 * those steps, decides when the meter is taken for gone, and the RestoreReport it fills is what
 * outcomeText and restoreSummary render.
 */
#include "config/ConfigTransfer.h"

#include "app/AppInfo.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "tables/NumberFormat.h"
#include "tables/Units.h"

#include <algorithm>

namespace config {

namespace {

// Exchanges in a row without an answer after which a restore takes the meter for gone. Each
// exchange has already had all its attempts.
constexpr int kSilentExchanges = 2;

// Sends one read request and keeps only the value field of the reply; when the meter does not
// answer, `value` is left as it was and false is returned.
bool readValue(meterlink::SerialLink& link, int parameter, QString& value) {
    QString reply;
    if (!link.SendCommand(meterlink::readRequest(parameter), reply)) {
        return false;
    }
    value = meterlink::valueField(reply);
    return true;
}

// True for the three unit settings that readMeterConfig decodes: flow (22), pressure (36) and
// temperature (38). A restore that writes any of them refreshes the unit names at its end.
bool isUnit(int parameter) {
    return parameter == 22 || parameter == 36 || parameter == 38;
}

// One setting of the file on its way to the meter.
struct Step {
    int parameter = 0;
    // The file's value for this parameter.
    QString target;
    QString held; // the meter's value as last read
    // Set by the final check pass when the meter answered the read of this setting.
    bool verified = false;
    std::optional<RestoreRow> row; // set once the setting differed at its turn
};

} // namespace

// Reads the firmware first, because its text gives the model and its version number chooses which
// settings are read. Any read the meter does not answer ends the whole read, with `error` set and
// no config returned.
std::optional<MeterConfig> readMeterConfig(meterlink::ParameterAccess& params, QString& error) {
    meterlink::SerialLink& link = params.serialLink();
    MeterConfig c;
    if (!readValue(link, 23, c.firmware)) {
        error = QStringLiteral("The meter did not answer (firmware version, parameter 23).");
        return std::nullopt;
    }
    c.model = modelOf(c.firmware);
    c.modelCheck = c.firmware.contains(QLatin1String("KR420"));
    const double firmware = app::Get_Firmware_Version_Number(c.firmware);
    // Wraps readValue so that every later failure names the parameter and its setting name in
    // `error`.
    const auto read = [&](int parameter, QString& value) {
        if (readValue(link, parameter, value)) {
            return true;
        }
        error = QStringLiteral("The meter did not answer parameter %1 (%2).")
                    .arg(parameter)
                    .arg(settingName(parameter));
        return false;
    };
    if (!read(34, c.serial)) {
        return std::nullopt;
    }
    // The three board serials are read from 391 to 393 and appended in that order.
    for (int p = 391; p <= 393; ++p) {
        QString serial;
        if (!read(p, serial)) {
            return std::nullopt;
        }
        c.boardSerials << serial;
    }
    // The units in force, named from the unit settings read below.
    tables::CurrentUnits units;
    for (const SettingInfo& s : configSettings(firmware)) {
        SettingValue v{s.parameter, {}};
        if (!read(s.parameter, v.value)) {
            return std::nullopt;
        }
        // Only the leading integer of the value counts as the unit code; the whole text is still
        // stored as the setting's value.
        const int code = static_cast<int>(tables::LeadingInteger(v.value));
        if (s.parameter == 22) {
            units.applyFlowCode(code);
        } else if (s.parameter == 38) {
            units.applyTempCode(code);
        } else if (s.parameter == 36) {
            units.applyPressCode(code);
        }
        c.settings.push_back(v);
    }
    c.flowUnit = units.FlowUnit;
    c.temperatureUnit = units.TempUnit;
    c.pressureUnit = units.PressUnit;
    // Stamps the time, user and program of this read into the config.
    c.saved = QDateTime::currentDateTime();
    c.user = app::WindowsUserName();
    c.program = app::AppTitle();
    return c;
}

// Models are compared as exact strings; an empty result lets the restore go on.
QString modelRefusal(const MeterConfig& file, const MeterConfig& meter) {
    if (file.model == meter.model) {
        return {};
    }
    return QStringLiteral("This file was made from a %1 meter; the connected meter is a %2.")
        .arg(file.model, meter.model);
}

// Walks the meter's settings, not the file's, so the plan follows the meter's order and leaves out
// any file setting the meter does not report. A setting is kept when findSetting finds it in the
// file and sameValue says the two values differ, and it carries the file's value.
std::vector<SettingValue> restorePlan(const MeterConfig& file, const MeterConfig& meter) {
    std::vector<SettingValue> plan;
    for (const SettingValue& held : meter.settings) {
        const SettingValue* wanted = findSetting(file, held.parameter);
        if (wanted != nullptr && !sameValue(held.parameter, wanted->value, held.value)) {
            plan.push_back({held.parameter, wanted->value});
        }
    }
    return plan;
}

// Settings tied to the flow unit map to 22, 35 maps to 36, and temperature settings map to 38. The
// output range (25, 26) maps to 31 plus the unit that dataSelect picks. Example: parameter 25 with
// dataSelect 1 gives {31, 38}, and with dataSelect 0 gives {31, 22}.
std::vector<int> governorsOf(int parameter, long long dataSelect) {
    switch (parameter) {
    case 29:
    case 32:
    case 44:
    case 102:
    case 103:
    case 114:
    case 115:
        return {22};
    case 35:
        return {36};
    case 37:
    case 104:
    case 105:
        return {38};
    case 25:
    case 26:
        return {31, dataSelect != 0 ? 38 : 22};
    case 39:
    case 121:
    case 122:
    case 280:
    case 281:
    case 282:
    case 283:
    case 419:
        return {125};
    default:
        break;
    }
    // Any parameter that mixComponent places in a mix (index 0 or above) is governed by 28; every
    // other parameter has no governor.
    if (mixComponent(parameter) >= 0) {
        return {28};
    }
    return {};
}

// Counts rows by outcome alone; a row's written flag plays no part.
int RestoreReport::count(RestoreOutcome outcome) const {
    return static_cast<int>(std::count_if(
        rows.begin(), rows.end(), [outcome](const RestoreRow& r) { return r.outcome == outcome; }));
}

// Counts rows whose write the meter answered, whatever their outcome, so it can exceed Restored
// plus Refused.
int RestoreReport::written() const {
    return static_cast<int>(
        std::count_if(rows.begin(), rows.end(), [](const RestoreRow& r) { return r.written; }));
}

QString outcomeText(const RestoreRow& row) {
    switch (row.outcome) {
    case RestoreOutcome::Restored:
        return QStringLiteral("restored");
    case RestoreOutcome::Refused:
        return QStringLiteral("refused");
    case RestoreOutcome::NotTried:
        return QStringLiteral("not tried: ") + row.note;
    case RestoreOutcome::StillDiffers:
        return QStringLiteral("still differs");
    case RestoreOutcome::NotVerified:
        // An unwritten NotVerified row held the file's value at its turn, but the check could not
        // read it.
        return row.written ? QStringLiteral("written, not read back")
                           : QStringLiteral("not read back");
    case RestoreOutcome::NotWritten:
        return row.note.isEmpty() ? QStringLiteral("not written")
                                  : QStringLiteral("not written: ") + row.note;
    }
    return {};
}

// A report with an error, where nothing was written, shows that error alone. Otherwise the text
// gives the write counts, then why the restore ended, then a closing verdict that is left out once
// the meter is gone.
QString restoreSummary(const RestoreReport& report) {
    if (!report.error.isEmpty()) {
        return report.error;
    }
    QString text = QStringLiteral("%1 written: %2 restored, %3 refused")
                       .arg(report.written())
                       .arg(report.count(RestoreOutcome::Restored))
                       .arg(report.count(RestoreOutcome::Refused));
    const auto writtenUnread =
        std::count_if(report.rows.begin(), report.rows.end(), [](const RestoreRow& r) {
            return r.written && r.outcome == RestoreOutcome::NotVerified;
        });
    if (writtenUnread > 0) {
        text += QStringLiteral(", %1 not read back").arg(writtenUnread);
    }
    if (const int unanswered = report.count(RestoreOutcome::NotWritten); unanswered > 0) {
        text += QStringLiteral("; %1 not written").arg(unanswered);
    }
    // The not-tried count is always shown, even at zero.
    text += QStringLiteral("; %1 not tried").arg(report.count(RestoreOutcome::NotTried));
    if (report.meterGone) {
        text += QStringLiteral(". The meter stopped answering");
    } else if (report.stopped) {
        text += QStringLiteral(". Stopped");
    }
    // A setting the check could not read is neither counted as held nor as differing; a write
    // the meter did not answer counts by what the check read.
    int unread = report.count(RestoreOutcome::NotVerified);
    int held = report.count(RestoreOutcome::Restored);
    for (const RestoreRow& r : report.rows) {
        if (r.outcome == RestoreOutcome::NotWritten) {
            unread += r.checked ? 0 : 1;
            held += r.checked && r.holds ? 1 : 0;
        }
    }
    // Each row is held, unread or differing, so Refused, NotTried and StillDiffers rows all count
    // as differing. Example: 10 rows with 6 Restored, 1 NotVerified, and one NotWritten row whose
    // check read the file's value give held 7, unread 1 and differing 2.
    const int differing = static_cast<int>(report.rows.size()) - held - unread;
    if (!report.meterGone) {
        if (differing > 0) {
            text += QStringLiteral(". The meter still differs from the file in %1 setting(s)")
                        .arg(differing);
        }
        if (unread > 0) {
            text += (differing > 0 ? QStringLiteral("; ") : QStringLiteral(". ")) +
                    QStringLiteral("%1 setting(s) could not be read back").arg(unread);
        }
        if (differing == 0 && unread == 0) {
            text += QStringLiteral(". The meter now holds every setting of the file");
        }
    }
    text += u'.';
    return text;
}

RestoreReport restoreSettings(meterlink::ParameterAccess& params, const MeterConfig& file,
                              const std::optional<QString>& password, RestoreControl& control) {
    meterlink::SerialLink& link = params.serialLink();
    RestoreReport report;
    // Unanswered exchanges in a row. Any answer resets it to 0, and reaching kSilentExchanges sets
    // meterGone for the rest of the restore.
    int silent = 0;
    // Where reads go: the link, or the replies of the check's batch.
    meterlink::Exchanges* reads = &link;
    // One exchange, counted for the rule that takes the meter for gone.
    const auto exchange = [&](const QString& request, QString* value, bool write) {
        // Once the meter is gone nothing more is sent: every later call fails at once and leaves
        // the count as it is.
        if (report.meterGone) {
            return false;
        }
        QString reply;
        // Writes always go to the link itself. Only reads are redirected, which lets the check
        // pass feed its batched replies through this same counting.
        const bool ok =
            write ? link.SendSetting(request, reply) : reads->SendCommand(request, reply);
        // Example: fail, fail gives silent 2 and meterGone; fail, answer, fail gives silent 1 and
        // the restore goes on.
        silent = ok ? 0 : silent + 1;
        report.meterGone = silent >= kSilentExchanges;
        if (ok && value != nullptr) {
            *value = meterlink::valueField(reply);
        }
        return ok;
    };

    // The plan starts from the meter as it is now, not as it was when the file was opened.
    QString error;
    const std::optional<MeterConfig> meter = readMeterConfig(params, error);
    // A failed read or another model ends the restore here with report.error set and no rows,
    // before anything is written.
    if (!meter) {
        report.error = error;
        return report;
    }
    if (QString refusal = modelRefusal(file, *meter); !refusal.isEmpty()) {
        report.error = refusal;
        return report;
    }
    // Steps keep the meter's order and cover only settings that both the meter and the file have.
    // Settings that already match still get a step, so the check pass can catch them when they
    // drift.
    std::vector<Step> steps;
    for (const SettingValue& held : meter->settings) {
        if (const SettingValue* wanted = findSetting(file, held.parameter)) {
            steps.push_back({held.parameter, wanted->value, held.value, false, std::nullopt});
        }
    }
    const auto stepOf = [&steps](int parameter) -> Step* {
        const auto it = std::find_if(steps.begin(), steps.end(), [parameter](const Step& s) {
            return s.parameter == parameter;
        });
        return it == steps.end() ? nullptr : &*it;
    };
    const Step* output = stepOf(31);
    // The output data the file asks for, not what the meter holds, picks the unit that governs the
    // output range. With no step for 31 it is taken as 0.
    const long long dataSelect = output == nullptr ? 0 : tables::LeadingInteger(output->target);

    // Why the rest of the restore is not tried: the user stopped it, or the meter is gone.
    const auto haltedNote = [&report, &control] {
        // Once the stop is seen the flag stays set, so every later row gets the same note. In the
        // note a stop wins over the meter being gone.
        report.stopped = report.stopped || control.stopRequested();
        return report.stopped     ? QStringLiteral("stopped")
               : report.meterGone ? QStringLiteral("the meter stopped answering")
                                  : QString();
    };
    bool unitWritten = false;
    // The password, when given, adds one progress step after the settings.
    const int total = static_cast<int>(steps.size()) + (password ? 1 : 0);
    for (size_t i = 0; i < steps.size(); ++i) {
        control.setProgress(static_cast<int>(i), total);
        Step& step = steps.at(i);
        // Compares with the value last read, which a governing write may have refreshed. A setting
        // that came to match on its own is skipped without a row.
        if (sameValue(step.parameter, step.held, step.target)) {
            continue;
        }
        RestoreRow row{step.parameter, settingName(step.parameter), step.target};
        // A row starts as NotTried. A note set by any of the three tests below keeps it that way
        // and says why.
        row.note = haltedNote();
        // Finds the first governor whose step, by its latest read, still differs from the file. A
        // governor with no step never blocks.
        const auto governor = [&] {
            for (const int g : governorsOf(step.parameter, dataSelect)) {
                const Step* s = stepOf(g);
                if (s != nullptr && !sameValue(s->parameter, s->held, s->target)) {
                    return s;
                }
            }
            return static_cast<const Step*>(nullptr);
        }();
        // Text the meter cannot take is never sent.
        if (row.note.isEmpty() &&
            meterlink::checkValueText(step.parameter, step.target) != meterlink::ValueText::Fits) {
            row.note = QStringLiteral("the meter cannot take this text");
        }
        if (row.note.isEmpty() && governor != nullptr) {
            row.note = QStringLiteral("%1 does not hold the file's value")
                           .arg(settingName(governor->parameter));
        }
        if (row.note.isEmpty()) {
            // A row is written only once the meter has answered the write. What it holds
            // afterwards is read all the same: a write left unanswered may still have been
            // applied, and the settings that follow it are planned from the meter as it is.
            row.written =
                exchange(meterlink::setRequest(step.parameter, step.target), nullptr, true);
            // An unanswered write makes the row NotWritten. An answered one stays NotTried until
            // the check pass gives its outcome.
            if (!row.written) {
                row.outcome = RestoreOutcome::NotWritten;
            }
            (void)exchange(meterlink::readRequest(step.parameter), &step.held, false);
            unitWritten = unitWritten || isUnit(step.parameter);
            // The settings that follow this one may mean something else now: read them again.
            for (size_t j = i + 1; j < steps.size(); ++j) {
                // Only later steps are read again, and their held value is replaced when the meter
                // answers. Their own sameValue and governor tests then see the meter's new state.
                const std::vector<int> governors = governorsOf(steps.at(j).parameter, dataSelect);
                if (std::find(governors.begin(), governors.end(), step.parameter) !=
                    governors.end()) {
                    (void)exchange(meterlink::readRequest(steps.at(j).parameter), &steps.at(j).held,
                                   false);
                }
            }
        }
        // Stored even when nothing was sent, so every step that differed at its turn reaches the
        // report.
        step.row = row;
    }

    std::optional<RestoreRow> passwordRow;
    if (password) {
        // Progress stands at total - 1 while the password is handled.
        control.setProgress(total - 1, total);
        passwordRow = RestoreRow{kPasswordParameter, settingName(kPasswordParameter),
                                 QStringLiteral("(hidden)")};
        passwordRow->note = haltedNote();
        if (passwordRow->note.isEmpty()) {
            passwordRow->written =
                exchange(meterlink::setRequest(kPasswordParameter, *password), nullptr, true);
            QString held;
            // Read back even after an unanswered write: the person must know which password
            // the meter holds now.
            passwordRow->checked =
                exchange(meterlink::readRequest(kPasswordParameter), &held, false);
            // Compared as exact text with the typed password.
            passwordRow->holds = passwordRow->checked && held == *password;
            if (!passwordRow->written) {
                passwordRow->outcome = RestoreOutcome::NotWritten;
                if (passwordRow->checked) {
                    passwordRow->note = passwordRow->holds
                                            ? QStringLiteral("the meter holds the new password")
                                            : QStringLiteral("the meter keeps its password");
                }
            } else if (passwordRow->checked) {
                passwordRow->outcome =
                    passwordRow->holds ? RestoreOutcome::Restored : RestoreOutcome::Refused;
            } else {
                passwordRow->outcome = RestoreOutcome::NotVerified;
            }
            // The value read back is never put in the row.
            passwordRow->held = QStringLiteral("(hidden)");
        }
    }

    // The check: every setting of the file is read once more, as one batch that stops where
    // the restore would take the meter for gone.
    meterlink::BatchItems checks;
    // When the meter is already gone no checks are queued, and every read below fails at once
    // inside exchange.
    if (!report.meterGone) {
        // Tells the batch whether to go on. It carries on the silent count from before the batch
        // and passes over skipped replies. Example: before = 1 and one unanswered reply give 2, so
        // the batch stops where exchange would take the meter for gone.
        const auto answering = [before = silent](const meterlink::BatchReplies& replies) {
            int unanswered = before;
            for (const meterlink::BatchReply& reply : replies) {
                if (!reply.skipped) {
                    unanswered = reply.ok ? 0 : unanswered + 1;
                }
            }
            return unanswered < kSilentExchanges;
        };
        for (const Step& step : steps) {
            checks.push_back({meterlink::readRequest(step.parameter), answering});
        }
    }
    // The loop below sends the same requests, in the same order, through exchange, which now reads
    // from checkReplies and so keeps silent and meterGone current.
    meterlink::BatchReplay checkReplies(link, checks, link.SendBatch(checks));
    reads = &checkReplies;
    for (Step& step : steps) {
        step.verified = exchange(meterlink::readRequest(step.parameter), &step.held, false);
    }
    // Reads go back to the link once the check is done.
    reads = &link;
    // Unit names are refreshed only when a unit setting was written and the meter still answers.
    if (unitWritten && !report.meterGone) {
        params.RefreshUnitNames();
    }
    control.setProgress(total, total);
    // A written row gets Restored, Refused or NotVerified from the check, while an unwritten row
    // keeps NotWritten or NotTried but records what the check read. A step with no row gets one
    // only if it drifted, or if it could not be read while the meter still answers.
    for (Step& step : steps) {
        const bool holds = step.verified && sameValue(step.parameter, step.held, step.target);
        if (step.row) {
            RestoreRow& row = *step.row;
            row.held = step.verified ? step.held : QString();
            row.checked = step.verified;
            row.holds = holds;
            if (row.written) {
                row.outcome = !step.verified ? RestoreOutcome::NotVerified
                              : holds        ? RestoreOutcome::Restored
                                             : RestoreOutcome::Refused;
            }
            report.rows.push_back(row);
        } else if (!step.verified && !report.meterGone) {
            // Held the file's value at its turn, but the check could not read it.
            report.rows.push_back({step.parameter, settingName(step.parameter), step.target,
                                   QString(), false, RestoreOutcome::NotVerified});
        } else if (step.verified && !holds) {
            report.rows.push_back({step.parameter, settingName(step.parameter), step.target,
                                   step.held, false, RestoreOutcome::StillDiffers});
        }
    }
    // The password row always comes last.
    if (passwordRow) {
        report.rows.push_back(*passwordRow);
    }
    return report;
}

// Tests in order: empty, then the two entries differing, then the meter's text rules. The first
// test that fails gives the message.
QString passwordRefusal(const QString& typed, const QString& again) {
    if (typed.isEmpty()) {
        return QStringLiteral("No password was typed.");
    }
    if (typed != again) {
        return QStringLiteral("The two entries of the password differ.");
    }
    switch (meterlink::checkValueText(kPasswordParameter, typed)) {
    case meterlink::ValueText::NotPrintable:
        return QStringLiteral("The password holds a character the meter cannot take. Use only "
                              "letters A to Z, digits, spaces and the punctuation of a plain "
                              "keyboard.");
    case meterlink::ValueText::TooLong:
        return QStringLiteral("The password is too long: the meter takes at most %1 characters.")
            .arg(meterlink::maxValueLength(kPasswordParameter));
    case meterlink::ValueText::Fits:
        break;
    }
    return {};
}

} // namespace config
