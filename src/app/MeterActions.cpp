/*
 * Wraps the meter conversations the windows run: a live refresh sent as one batch, the alarm read,
 * the model and password checks, and the requests sent on closing. readLiveReadings builds one
 * list of requests (the unit reads, then flow, temperature, total, elapsed time and the alarm
 * word, then the caller's extra items), sends it with SendBatch and hands the replies to a
 * BatchReplay. The decoders then run in that same order against the replay, so each one takes the
 * reply to its own request. The password check swaps the master code for the factory password,
 * sets it, then reads the access level back.
 */
#include "app/MeterActions.h"

#include "app/AccessSettings.h"
#include "app/Prompt.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "tables/NumberFormat.h"
#include "tables/Units.h"

namespace app {

using meterlink::MeterCommand;
using meterlink::Parameter;

namespace {

// A unit name from its table; a code without a name falls back to the current name.
QString unitName(const QStringList& names, int code, const QString& current) {
    // For example, code 2 in a table of five names gives the third name, while code -1 or 5 keeps
    // `current`.
    return code >= 0 && code < names.size() ? names.at(code) : current;
}

} // namespace

QString alarmRequest() {
    // The batched refresh and readAlarms both use this request, so the reply the replay holds for
    // it is the one decodeAlarms expects.
    return meterlink::readRequest(Parameter::Status);
}

// Works over any Exchanges, so the same decoding serves a live link and a batch replay; the send's
// result goes to decodeAlarms along with the reply.
AlarmUpdate readAlarms(meterlink::Exchanges& via, AlarmWording wording, int lineCount) {
    QString reply;
    const bool answered = via.SendCommand(alarmRequest(), reply);
    return decodeAlarms(answered, reply, wording, lineCount);
}

AlarmUpdate readAlarms(meterlink::SerialLink& link, AlarmWording wording, int lineCount) {
    // The cast picks the Exchanges overload; called with the SerialLink itself, this overload
    // would match exactly and call itself.
    return readAlarms(static_cast<meterlink::Exchanges&>(link), wording, lineCount);
}

LiveReadings readLiveReadings(meterlink::ParameterAccess& params) {
    // No extra items, and a readAfter that leaves the replay untouched.
    return readLiveReadings(params, {}, [](meterlink::Exchanges&) {});
}

LiveReadings readLiveReadings(meterlink::ParameterAccess& params,
                              const meterlink::BatchItems& after,
                              const std::function<void(meterlink::Exchanges&)>& readAfter) {
    using tables::DisplayRows;
    // The reads go to the link as one batch: the conversation waits once for all of them.
    meterlink::SerialLink& link = params.serialLink();
    meterlink::SerialLink::PauseMs(std::chrono::milliseconds(100));
    meterlink::BatchItems items = meterlink::ParameterAccess::unitReadItems();
    for (const Parameter parameter :
         {Parameter::Flow, Parameter::Temperature, Parameter::Total, Parameter::ElapsedTime}) {
        items.push_back({meterlink::readRequest(parameter), {}});
    }
    items.push_back({alarmRequest(), {}});
    items.insert(items.end(), after.begin(), after.end());
    meterlink::BatchReplay replay(link, items, link.SendBatch(items));
    // Unit names come first in the batch, so they must be read from the replay before any value.
    params.readUnitNames(replay);
    const tables::CurrentUnits units = params.units();
    // A value the meter did not give shows as not read, never as a formatted 0.
    const auto withUnit = [](const meterlink::DisplayText& read, const QString& unit) {
        // A read of "12.3" with unit " SCFM" gives "12.3 SCFM", marked good; a failed read gives
        // the not-read mark with its reason.
        return read.read() ? Reading{read.text + unit, true, {}}
                           : Reading{notReadMark(), false, read.why()};
    };
    LiveReadings r;
    r.flow = withUnit(params.displayValue(number(Parameter::Flow), DisplayRows::kFlow, replay),
                      u' ' + unitName(tables::FlowUnitNames(), units.FlowUnitCode, units.FlowUnit));
    r.temperature =
        withUnit(params.displayValue(number(Parameter::Temperature), DisplayRows::kGasTemp, replay),
                 u' ' + unitName(tables::TempUnitNames(), units.TempUnitCode, units.TempUnit));
    r.total = withUnit(params.displayValue(number(Parameter::Total), DisplayRows::kTotal, replay),
                       u' ' + units.TotalUnit);
    r.elapsed = withUnit(
        params.readDisplayText(number(Parameter::ElapsedTime), DisplayRows::kElapsedTime, replay),
        QStringLiteral(" Hr"));
    // Four lines, for the main window's wording.
    r.alarms = readAlarms(replay, AlarmWording::MainWindow, 4);
    // The caller's items follow the alarm request in the batch, so their replies are read last.
    readAfter(replay);
    return r;
}

bool CheckMeterModel(meterlink::SerialLink& link, Prompt& prompt, const QString& model) {
    QString reply;
    (void)link.SendCommand(meterlink::plainReadRequest(Parameter::FirmwareVersion), reply);
    // The send's result is ignored, so the check depends only on the reply text.
    if (meterlink::valueAtSixth(reply).contains(model)) {
        return true;
    }
    prompt.message(QStringLiteral("Meter is not model ") + model +
                       QStringLiteral(". Please visit the Orin website to download the correct "
                                      "view software."),
                   PromptIcon::Error);
    return false;
}

PasswordResult checkPasswordDetailed(meterlink::SerialLink& link, const AccessSettings& access,
                                     QString password) {
    if (password == access.masterCode) {
        password = access.factoryPassword;
    }
    QString reply;
    (void)link.SendSetting(meterlink::setRequest(Parameter::AccessPassword, password), reply);
    // An empty reply to the setting counts as no answer, and the access level is then not asked
    // for.
    if (reply.isEmpty()) {
        return PasswordResult::NoAnswer;
    }
    (void)link.SendCommand(meterlink::readRequest(Parameter::AccessLevel), reply);
    const long long level = tables::LeadingInteger(meterlink::valueAtSixth(reply));
    // Any level other than 0 counts as accepted; 0 is refused.
    return level != 0 ? PasswordResult::Accepted : PasswordResult::Refused;
}

bool CheckPassword(meterlink::SerialLink& link, Prompt& prompt, const AccessSettings& access,
                   QString password) {
    const PasswordResult result = checkPasswordDetailed(link, access, std::move(password));
    // Only a missing answer is reported to the user; a refused password just returns false.
    if (result == PasswordResult::NoAnswer) {
        prompt.message(QStringLiteral("No Answer Detected"));
    }
    return result == PasswordResult::Accepted;
}

// The three requests go in this order (factory access, halt simulation, log out with "?"), and
// their replies are not checked.
void runExitSequence(meterlink::SerialLink& link, const AccessSettings& access) {
    QString reply;
    (void)link.SendSetting(
        meterlink::plainSetRequest(Parameter::AccessPassword, access.factoryPassword), reply);
    (void)link.SendSetting(meterlink::commandRequest(MeterCommand::HaltSimulation), reply);
    (void)link.SendSetting(
        meterlink::plainSetRequest(Parameter::AccessPassword, QStringLiteral("?")), reply);
}

} // namespace app
