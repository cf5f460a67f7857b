#include "config/ConfigReads.h"

#include "app/MeterActions.h"
#include "link/ParameterAccess.h"
#include "link/SerialLink.h"
#include "tables/Catalogue.h"
#include "tables/NumberFormat.h"

#include <algorithm>
#include <functional>

namespace config {

namespace {

// The reply's value field; empty when the meter did not answer.
QString replyText(meterlink::Exchanges& link, const QString& request) {
    QString reply;
    (void)link.SendCommand(request + u'\r', reply);
    return meterlink::valueField(reply);
}

// A reply's number, or why there is none.
meterlink::MeterValue replyValue(meterlink::Exchanges& link, const QString& request) {
    QString reply;
    const bool answered = link.SendCommand(request + u'\r', reply);
    return meterlink::replyValue(answered, reply);
}

app::Reading notRead(const QString& why, const QString& prefix = {}) {
    return {prefix + app::notReadMark(), false, why};
}

// A number shown by `show`, or not read with its reason.
app::Reading numberField(meterlink::Exchanges& link, const QString& request,
                         const std::function<QString(double)>& show) {
    const meterlink::MeterValue v = replyValue(link, request);
    return v.read() ? app::Reading{show(v.value), true, {}} : notRead(v.why());
}

// A text field: the value field as the meter gave it, or not read when it gave no reply.
app::Reading textField(meterlink::Exchanges& link, const QString& request,
                       const std::function<QString(const QString&)>& show = {}) {
    QString reply;
    if (!link.SendCommand(request + u'\r', reply)) {
        return notRead(meterlink::notReadText(meterlink::NotRead::NoAnswer));
    }
    const QString field = meterlink::valueField(reply);
    return {show ? show(field) : field, true, {}};
}

// The digit that is the first character of a reply's value field, or why there is none (the
// reason of the whole value when that is not read: "NaN" is NaN, not a text).
meterlink::MeterValue firstDigit(meterlink::Exchanges& link, const QString& request) {
    QString reply;
    const bool answered = link.SendCommand(request + u'\r', reply);
    const meterlink::MeterValue whole = meterlink::replyValue(answered, reply);
    return whole.read() ? meterlink::valueOfText(meterlink::valueField(reply).left(1)) : whole;
}

// A list index: the whole number nearest to the reply's number, or why there is none.
ListReading listIndex(const meterlink::MeterValue& v) {
    if (!v.read()) {
        return {std::nullopt, v.why()};
    }
    return {tables::RoundHalfEven(v.value), {}};
}

ListReading listIndex(meterlink::Exchanges& link, const QString& request) {
    return listIndex(replyValue(link, request));
}

// A process variable: masked value and unit, or the failure text when the meter gives none.
app::Reading processValue(meterlink::Exchanges& link, const QString& request,
                          const std::function<QString(double)>& show) {
    const meterlink::MeterValue v = replyValue(link, request);
    if (!v.read()) {
        return {v.notRead == meterlink::NotRead::NoAnswer ? QStringLiteral("no response")
                                                          : app::notReadMark(),
                false, v.why()};
    }
    return {show(v.value), true, {}};
}

// Read requests, each with its CR, as the items of a batch.
meterlink::BatchItems requestItems(std::initializer_list<QStringView> requests) {
    meterlink::BatchItems items;
    items.reserve(requests.size());
    for (const QStringView request : requests) {
        items.push_back({request.toString() + u'\r', {}});
    }
    return items;
}

// The read of one mix row, its number written with three digits.
QString mixRequest(int base, int row) {
    return QStringLiteral("R %1\r").arg(base + row, 3, 10, QLatin1Char('0'));
}

} // namespace

double replyNumber(meterlink::Exchanges& link, const QString& request) {
    return tables::LeadingNumber(replyText(link, request));
}

QString magnitudeWithUnit(double value, const QString& unit) {
    return tables::MagnitudeFormat(value) + u' ' + unit;
}

QString maskedPassword(const QString& password) {
    return QString(password.size(), u'*');
}

QString outputDataUnit(const tables::CurrentUnits& units, long long dataSelect) {
    return dataSelect != 0 ? units.TempUnit : units.FlowUnit;
}

bool CfgScreen::complete() const {
    const std::array<const app::Reading*, 23> fields{&cutoff,
                                                     &pipeId,
                                                     &refPressure,
                                                     &refTemp,
                                                     &filter,
                                                     &density,
                                                     &serial,
                                                     &mainSn,
                                                     &bridgeSn,
                                                     &sensorSn,
                                                     &hiFlowLimit,
                                                     &loFlowLimit,
                                                     &hiTempLimit,
                                                     &loTempLimit,
                                                     &kFactor,
                                                     &value20mA,
                                                     &value4mA,
                                                     &freq.maxFreq,
                                                     &freq.maxFlow,
                                                     &freq.pulsesPerUnit,
                                                     &freq.unitsPerPulse,
                                                     &firmware,
                                                     &password};
    const bool mixRead = std::all_of(gas.mix.answered.begin(), gas.mix.answered.end(),
                                     [](bool answered) { return answered; });
    return std::all_of(fields.begin(), fields.end(),
                       [](const app::Reading* r) { return r->good; }) &&
           dataSelect.index && namur.index && digitalOutput.index && gas.code.index && gas.lock &&
           mixRead && optionFlags.has_value();
}

namespace {

// The requests of readCfgScreen, in its order.
meterlink::BatchItems cfgScreenItems(double firmwareVersion) {
    meterlink::BatchItems items = requestItems(
        {u"R 029", u"R 032", u"R 035", u"R 037", u"R 300", u"R 043", u"R 034", u"R 391", u"R 392",
         u"R 393", u"R 102", u"R 103", u"R 104", u"R 105", u"R 231", u"R 31",  u"R 025", u"R 026",
         u"R 249", u"R 243", u"R 030", u"R 044", u"R 114", u"R 115", u"R 23",  u"R 042"});
    const std::size_t gasCode = items.size();
    items.push_back({QStringLiteral("R 028\r"), {}});
    items.push_back({QStringLiteral("R 109\r"), {}});
    const int base = mixBase(firmwareVersion);
    for (int i = 0; i < kMixRows; ++i) {
        items.push_back({mixRequest(base, i), {}});
    }
    // The component limit is asked in mix mode only.
    items.push_back({QStringLiteral("R 222\r"), [gasCode](const meterlink::BatchReplies& r) {
                         const ListReading code = listIndex(
                             meterlink::replyValue(r.at(gasCode).ok, r.at(gasCode).reply));
                         return code.index && isMixMode(*code.index);
                     }});
    items.push_back({QStringLiteral("R 247\r"), {}});
    return items;
}

} // namespace

CfgScreen readCfgScreen(meterlink::ParameterAccess& params, double firmwareVersion,
                        long long shownDataSelect) {
    meterlink::SerialLink::PauseMs(std::chrono::milliseconds(200));
    // One batch for the whole screen; the reads below take its replies in their order.
    meterlink::SerialLink& serialLink = params.serialLink();
    const meterlink::BatchItems items = cfgScreenItems(firmwareVersion);
    meterlink::BatchReplay link(serialLink, items, serialLink.SendBatch(items));
    CfgScreen s;
    s.units = params.units();
    const auto& u = s.units;
    const auto magnitude = [](const QString& unit) {
        return [unit](double v) { return magnitudeWithUnit(v, unit); };
    };
    s.cutoff = numberField(link, QStringLiteral("R 029"), magnitude(u.FlowUnit));
    s.pipeId = numberField(link, QStringLiteral("R 032"), magnitude(u.SizeUnit));
    s.refPressure = numberField(link, QStringLiteral("R 035"), magnitude(u.PressUnit));
    s.refTemp = numberField(link, QStringLiteral("R 037"), magnitude(u.TempUnit));
    s.filter = numberField(link, QStringLiteral("R 300"), [](double v) {
        return tables::MaskFormat(v, u"0.0") + QStringLiteral(" Sec");
    });
    s.density = numberField(link, QStringLiteral("R 043"), [](double v) {
        return tables::MagnitudeFormat(v) + QStringLiteral(" Kg/M3");
    });
    s.serial = textField(link, QStringLiteral("R 034"));
    s.mainSn = textField(link, QStringLiteral("R 391"));
    s.bridgeSn = textField(link, QStringLiteral("R 392"));
    s.sensorSn = textField(link, QStringLiteral("R 393"));
    s.hiFlowLimit = numberField(link, QStringLiteral("R 102"), magnitude(u.FlowUnit));
    s.loFlowLimit = numberField(link, QStringLiteral("R 103"), magnitude(u.FlowUnit));
    s.hiTempLimit = numberField(link, QStringLiteral("R 104"), magnitude(u.TempUnit));
    s.loTempLimit = numberField(link, QStringLiteral("R 105"), magnitude(u.TempUnit));
    s.kFactor = numberField(link, QStringLiteral("R 231"),
                            [](double v) { return tables::MagnitudeFormat(v); });
    s.dataSelect = listIndex(link, QStringLiteral("R 31"));
    const QString outputUnit = outputDataUnit(u, s.dataSelect.index.value_or(shownDataSelect));
    s.value20mA = numberField(link, QStringLiteral("R 025"), magnitude(outputUnit));
    s.value4mA = numberField(link, QStringLiteral("R 026"), magnitude(outputUnit));
    s.namur = listIndex(firstDigit(link, QStringLiteral("R 249"))); // its first character
    s.digitalOutput = listIndex(link, QStringLiteral("R 243"));
    s.freq = readFreqValues(link, u.FlowUnit);
    s.firmware = textField(link, QStringLiteral("R 23"));
    // A password that was not read shows as not read: asterisks would claim one is known.
    s.password = textField(link, QStringLiteral("R 042"), maskedPassword);
    s.gas = readGasDisplay(link, firmwareVersion);
    if (const meterlink::MeterValue flags = replyValue(link, QStringLiteral("R 247"));
        flags.read()) {
        s.optionFlags = tables::RoundHalfEven(flags.value);
    }
    return s;
}

GasDisplay readGasDisplay(meterlink::Exchanges& link, double firmwareVersion) {
    GasDisplay g;
    g.code = listIndex(link, QStringLiteral("R 028"));
    if (const meterlink::MeterValue lock = firstDigit(link, QStringLiteral("R 109")); lock.read()) {
        g.lock = static_cast<int>(lock.value);
    }
    g.mixBase = mixBase(firmwareVersion);
    g.mix = readMixPercentages(link, g.mixBase);
    g.mixMode = g.code.index && isMixMode(*g.code.index);
    if (g.mixMode) {
        g.limit = readMixLimit(link);
    }
    return g;
}

MixReading readMixPercentages(meterlink::Exchanges& link, int base) {
    MixReading mix;
    for (size_t i = 0; i < kMixRows; ++i) {
        QString reply;
        const bool answered = link.SendCommand(mixRequest(base, static_cast<int>(i)), reply);
        const meterlink::MeterValue v = meterlink::replyValue(answered, reply);
        mix.answered.at(i) = v.read();
        mix.values.at(i) = v.value;
        mix.why.at(i) = v.why();
    }
    return mix;
}

std::optional<long long> readMixLimit(meterlink::Exchanges& link) {
    const ListReading limit = listIndex(link, QStringLiteral("R 222"));
    return limit.index;
}

MixAnswered writeMix(meterlink::SerialLink& link, int base, const MixValues& values) {
    MixAnswered answered{};
    for (int i = 0; i < kMixRows; ++i) {
        auto& written = answered.at(static_cast<size_t>(i));
        written = true;
        if (i != kHiddenMixRow) {
            QString reply;
            written = link.SendSetting(QStringLiteral("S %1 %2\r")
                                           .arg(base + i)
                                           .arg(percentText(values.at(static_cast<size_t>(i)))),
                                       reply);
        }
    }
    return answered;
}

namespace {

// The requests of readProcessVariables, in its order.
meterlink::BatchItems processItems() {
    return requestItems(
        {u"R 015", u"R 021", u"R 007", u"R 000", u"R 020", u"R 012", u"R 067", u"R 043", u"R 013"});
}

} // namespace

ProcessVariables readProcessVariables(meterlink::ParameterAccess& params) {
    meterlink::SerialLink& link = params.serialLink();
    const meterlink::BatchItems items = processItems();
    meterlink::BatchReplay replay(link, items, link.SendBatch(items));
    return readProcessVariables(params, replay);
}

ConfigTick readConfigTick(meterlink::ParameterAccess& params, int alarmLines) {
    meterlink::SerialLink& link = params.serialLink();
    meterlink::BatchItems items = processItems();
    items.push_back({app::alarmRequest(), {}});
    items.push_back({QStringLiteral("R 017\r"), {}});
    meterlink::BatchReplay replay(link, items, link.SendBatch(items));
    ConfigTick tick;
    tick.process = readProcessVariables(params, replay);
    tick.alarms = app::readAlarms(replay, app::AlarmWording::ConfigWindow, alarmLines);
    tick.level = readPasswordLevel(replay);
    return tick;
}

ProcessVariables readProcessVariables(meterlink::ParameterAccess& params,
                                      meterlink::Exchanges& link) {
    const tables::CurrentUnits u = params.units();
    const auto masked = [](QStringView mask, const QString& unit) {
        return [mask, unit](double v) { return tables::MaskFormat(v, mask) + unit; };
    };
    ProcessVariables p;
    p.csv = processValue(link, QStringLiteral("R 015"), masked(u"0.00000", QStringLiteral(" V")));
    const meterlink::DisplayText elapsed =
        params.readDisplayText(21, tables::DisplayRows::kElapsedTime, link);
    p.elapsed = elapsed.read() ? app::Reading{elapsed.text + QStringLiteral(" Hrs"), true, {}}
                : elapsed.answered
                    ? notRead(elapsed.why())
                    : app::Reading{elapsed.text + QStringLiteral(" Hrs"), false, elapsed.why()};
    p.massFlow =
        processValue(link, QStringLiteral("R 007"), masked(u"0.##", QStringLiteral(" Kg/Hr")));
    p.flow = processValue(link, QStringLiteral("R 000"), masked(u"0.###", u' ' + u.FlowUnit));
    p.total = processValue(link, QStringLiteral("R 020"),
                           [&u](double v) { return magnitudeWithUnit(v, u.TotalUnit); });
    p.temperature = processValue(link, QStringLiteral("R 012"), masked(u"0.##", u' ' + u.TempUnit));
    p.ghv = processValue(link, QStringLiteral("R 067"), masked(u"0.0", QStringLiteral(" BTU/Ft3")));
    p.density = processValue(link, QStringLiteral("R 043"), [](double v) {
        return tables::MagnitudeFormat(v) + QStringLiteral(" Kg/M3");
    });
    QString reply;
    p.alarmCodes = link.SendCommand(QStringLiteral("R 013\r"), reply)
                       ? meterlink::valueField(reply)
                       : QStringLiteral("No response");
    return p;
}

app::Reading readPasswordLevel(meterlink::Exchanges& link) {
    const ListReading level = listIndex(link, QStringLiteral("R 017"));
    if (!level.index) {
        return notRead(level.why, QStringLiteral("Level "));
    }
    return {QStringLiteral("Level ") + tables::MaskFormat(static_cast<double>(*level.index), u"0"),
            true,
            {}};
}

FreqValues readFreqValues(meterlink::Exchanges& link, const QString& flowUnit) {
    const auto field = [&link](const QString& request, const QString& prefix,
                               const QString& suffix) {
        const meterlink::MeterValue v = replyValue(link, request);
        return v.read() ? app::Reading{prefix + tables::NumberText(v.value) + suffix, true, {}}
                        : notRead(v.why(), prefix);
    };
    FreqValues f;
    f.maxFreq = field(QStringLiteral("R 030"), QStringLiteral("Max Freq="), QStringLiteral(" Hz"));
    f.maxFlow = field(QStringLiteral("R 044"), QStringLiteral("Max Flow="), u' ' + flowUnit);
    f.pulsesPerUnit = field(QStringLiteral("R 114"), QStringLiteral("Pulse per Unit="), {});
    f.unitsPerPulse = field(QStringLiteral("R 115"), QStringLiteral("Unit per Pulse="), {});
    return f;
}

} // namespace config
