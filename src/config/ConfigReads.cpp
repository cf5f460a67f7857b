/*
 * Reads the configuration window's parameters from the meter and turns each reply into display
 * text, a read flag and a reason. The full refresh and each tick first send one batch holding all
 * their requests, then replay its replies through BatchReplay. For that reason the field readers
 * must ask for the same parameters in the order the batch was built. Each reader sends a request
 * through Exchanges, decodes the reply with replyValue, valueField or firstDigit, and wraps the
 * result as an app::Reading or a ListReading. Mix percentages are written back row by row with
 * writeMix.
 */
#include "config/ConfigReads.h"

#include "app/MeterActions.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "tables/Catalogue.h"
#include "tables/NumberFormat.h"

#include <algorithm>
#include <array>
#include <functional>

namespace config {

namespace {

// A reply's number, or why there is none.
meterlink::MeterValue replyValue(meterlink::Exchanges& link, const QString& request) {
    QString reply;
    const bool answered = link.SendCommand(request, reply);
    return meterlink::replyValue(answered, reply);
}

// The prefix goes before the not-read mark, so a labelled field such as "Level " keeps its label
// when nothing was read.
app::Reading notRead(const QString& why, const QString& prefix = {}) {
    return {prefix + app::notReadMark(), false, why};
}

// A number shown by `show`, or not read with its reason.
app::Reading numberField(meterlink::Exchanges& link, const QString& request,
                         const std::function<QString(double)>& show) {
    const meterlink::MeterValue v = replyValue(link, request);
    // show is called only for a value that was read; a failure keeps the reason from the reply.
    return v.read() ? app::Reading{show(v.value), true, {}} : notRead(v.why());
}

// A text field: the value field as the meter gave it, or not read when it gave no reply.
app::Reading textField(meterlink::Exchanges& link, const QString& request,
                       const std::function<QString(const QString&)>& show = {}) {
    QString reply;
    // Only a missing answer counts as a failure here. Any reply at all, whatever its value field
    // holds, is shown as read.
    if (!link.SendCommand(request, reply)) {
        return notRead(meterlink::notReadText(meterlink::NotRead::NoAnswer));
    }
    const QString field = meterlink::valueField(reply);
    // With no show function the field is shown unchanged; the password passes through
    // maskedPassword here.
    return {show ? show(field) : field, true, {}};
}

// The digit that is the first character of a reply's value field, or why there is none (the
// reason of the whole value when that is not read: "NaN" is NaN, not a text).
meterlink::MeterValue firstDigit(meterlink::Exchanges& link, const QString& request) {
    QString reply;
    const bool answered = link.SendCommand(request, reply);
    const meterlink::MeterValue whole = meterlink::replyValue(answered, reply);
    // The whole value is checked first, so a reply that is not a number keeps that reason instead
    // of having its first character parsed. When the value was read, only the first character of
    // the value field is converted, for example a field beginning with 3 gives 3.
    return whole.read() ? meterlink::valueOfText(meterlink::valueField(reply).left(1)) : whole;
}

// A list index: the whole number nearest to the reply's number, or why there is none.
ListReading listIndex(const meterlink::MeterValue& v) {
    // An unread value gives no index, and the reason is carried over. A read value is rounded to a
    // whole number by RoundHalfEven, and its reason stays empty.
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
    // A missing answer shows "no response", and any other failure shows the not-read mark. The
    // reason is kept in both cases.
    if (!v.read()) {
        return {v.notRead == meterlink::NotRead::NoAnswer ? QStringLiteral("no response")
                                                          : app::notReadMark(),
                false, v.why()};
    }
    return {show(v.value), true, {}};
}

using meterlink::Parameter;

// The screen's read of a parameter. Two of them have always written their number plain, the
// rest with three digits; the meter takes either, and the traffic stays as it was.
QString request(Parameter parameter) {
    return parameter == Parameter::AnalogOutputData || parameter == Parameter::FirmwareVersion
               ? meterlink::plainReadRequest(parameter)
               : meterlink::readRequest(parameter);
}

// Reads of parameters, as the items of a batch.
template <std::size_t N> meterlink::BatchItems requestItems(const std::array<Parameter, N>& reads) {
    meterlink::BatchItems items;
    items.reserve(N);
    for (const Parameter parameter : reads) {
        items.push_back({request(parameter), {}});
    }
    return items;
}

// The read of one mix row, its number written with three digits.
QString mixRequest(int base, int row) {
    // Row i of the mix is parameter base + i, so row 0 is base itself.
    return meterlink::readRequest(base + row);
}

} // namespace

// The text from MagnitudeFormat and the unit, with one space between them.
QString magnitudeWithUnit(double value, const QString& unit) {
    return tables::MagnitudeFormat(value) + u' ' + unit;
}

QString maskedPassword(const QString& password) {
    // One asterisk per character, so only the length shows; an empty password gives an empty
    // string.
    return QString(password.size(), u'*');
}

QString outputDataUnit(const tables::CurrentUnits& units, long long dataSelect) {
    // Any nonzero data select takes the temperature unit; only 0 gives the flow unit.
    return dataSelect != 0 ? units.TempUnit : units.FlowUnit;
}

// True only when everything a full refresh asks for was read: the 23 readings, the four list
// indices, the gas lock, every mix row and the option flags. The component limit is not checked,
// since it is only asked in mix mode.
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

// The full refresh's reads before the gas display, in the order readCfgScreen takes them.
constexpr std::array kScreenReads{
    Parameter::Cutoff,
    Parameter::PipeId,
    Parameter::ReferencePressure,
    Parameter::ReferenceTemperature,
    Parameter::Filter,
    Parameter::Density,
    Parameter::SerialNumber,
    Parameter::MainBoardSerial,
    Parameter::BridgeSerial,
    Parameter::SensorSerial,
    Parameter::HighFlowLimit,
    Parameter::LowFlowLimit,
    Parameter::HighTempLimit,
    Parameter::LowTempLimit,
    Parameter::KFactor,
    Parameter::AnalogOutputData,
    Parameter::Value20mA,
    Parameter::Value4mA,
    Parameter::NamurCurrent,
    Parameter::DigitalOutput,
    Parameter::MaxFrequency,
    Parameter::MaxFlow,
    Parameter::PulsesPerUnit,
    Parameter::UnitsPerPulse,
    Parameter::FirmwareVersion,
    Parameter::MeterPassword,
};

// The requests of readCfgScreen, in its order.
meterlink::BatchItems cfgScreenItems(double firmwareVersion) {
    meterlink::BatchItems items = requestItems(kScreenReads);
    // The position of the gas select request in the batch, captured so the component limit's
    // condition can look up that reply.
    const std::size_t gasCode = items.size();
    items.push_back({request(Parameter::GasSelect), {}});
    items.push_back({request(Parameter::GasLock), {}});
    // This is the same base readGasDisplay computes, so the batched mix rows match the requests it
    // sends later.
    const int base = mixBase(firmwareVersion);
    for (int i = 0; i < kMixRows; ++i) {
        items.push_back({mixRequest(base, i), {}});
    }
    // The component limit is asked in mix mode only.
    items.push_back(
        {request(Parameter::MixComponentLimit), [gasCode](const meterlink::BatchReplies& r) {
             const ListReading code =
                 listIndex(meterlink::replyValue(r.at(gasCode).ok, r.at(gasCode).reply));
             return code.index && isMixMode(*code.index);
         }});
    // The option flags come last, matching the final read of readCfgScreen after the gas display.
    items.push_back({request(Parameter::OptionFlags), {}});
    return items;
}

} // namespace

CfgScreen readCfgScreen(meterlink::ParameterAccess& params, double firmwareVersion,
                        long long shownDataSelect) {
    meterlink::SerialLink::PauseMs(std::chrono::milliseconds(200));
    // One batch for the whole screen; the reads below take its replies in their order.
    meterlink::SerialLink& serialLink = params.serialLink();
    const meterlink::BatchItems items = cfgScreenItems(firmwareVersion);
    // SendBatch sends every item at once, and BatchReplay then answers each SendCommand below from
    // those replies. The requests that follow must therefore match the items one for one, in
    // order.
    meterlink::BatchReplay link(serialLink, items, serialLink.SendBatch(items));
    CfgScreen s;
    s.units = params.units();
    const auto& u = s.units;
    const auto magnitude = [](const QString& unit) {
        return [unit](double v) { return magnitudeWithUnit(v, unit); };
    };
    s.cutoff = numberField(link, request(Parameter::Cutoff), magnitude(u.FlowUnit));
    s.pipeId = numberField(link, request(Parameter::PipeId), magnitude(u.SizeUnit));
    s.refPressure =
        numberField(link, request(Parameter::ReferencePressure), magnitude(u.PressUnit));
    s.refTemp = numberField(link, request(Parameter::ReferenceTemperature), magnitude(u.TempUnit));
    s.filter = numberField(link, request(Parameter::Filter), [](double v) {
        return tables::MaskFormat(v, u"0.0") + QStringLiteral(" Sec");
    });
    s.density = numberField(link, request(Parameter::Density), [](double v) {
        return tables::MagnitudeFormat(v) + QStringLiteral(" Kg/M3");
    });
    s.serial = textField(link, request(Parameter::SerialNumber));
    s.mainSn = textField(link, request(Parameter::MainBoardSerial));
    s.bridgeSn = textField(link, request(Parameter::BridgeSerial));
    s.sensorSn = textField(link, request(Parameter::SensorSerial));
    s.hiFlowLimit = numberField(link, request(Parameter::HighFlowLimit), magnitude(u.FlowUnit));
    s.loFlowLimit = numberField(link, request(Parameter::LowFlowLimit), magnitude(u.FlowUnit));
    s.hiTempLimit = numberField(link, request(Parameter::HighTempLimit), magnitude(u.TempUnit));
    s.loTempLimit = numberField(link, request(Parameter::LowTempLimit), magnitude(u.TempUnit));
    s.kFactor = numberField(link, request(Parameter::KFactor),
                            [](double v) { return tables::MagnitudeFormat(v); });
    s.dataSelect = listIndex(link, request(Parameter::AnalogOutputData));
    // When the data select was not read, the unit follows the data select the screen already
    // shows, so the 4-20 mA values still get a unit.
    const QString outputUnit = outputDataUnit(u, s.dataSelect.index.value_or(shownDataSelect));
    s.value20mA = numberField(link, request(Parameter::Value20mA), magnitude(outputUnit));
    s.value4mA = numberField(link, request(Parameter::Value4mA), magnitude(outputUnit));
    s.namur = listIndex(firstDigit(link, request(Parameter::NamurCurrent))); // its first character
    s.digitalOutput = listIndex(link, request(Parameter::DigitalOutput));
    // The four frequency reads come here, between digital output and firmware, matching their
    // place in kScreenReads.
    s.freq = readFreqValues(link, u.FlowUnit);
    s.firmware = textField(link, request(Parameter::FirmwareVersion));
    // A password that was not read shows as not read: asterisks would claim one is known.
    s.password = textField(link, request(Parameter::MeterPassword), maskedPassword);
    // This reads the gas select, the lock, every mix row and, in mix mode only, the component
    // limit, which is the same sequence cfgScreenItems appended.
    s.gas = readGasDisplay(link, firmwareVersion);
    // When the flags were not read, optionFlags stays empty, and complete() then reports the
    // screen as incomplete.
    if (const meterlink::MeterValue flags = replyValue(link, request(Parameter::OptionFlags));
        flags.read()) {
        s.optionFlags = tables::RoundHalfEven(flags.value);
    }
    return s;
}

GasDisplay readGasDisplay(meterlink::Exchanges& link, double firmwareVersion) {
    GasDisplay g;
    g.code = listIndex(link, request(Parameter::GasSelect));
    // The lock is the first digit of its reply; when that is not read, g.lock stays empty.
    if (const meterlink::MeterValue lock = firstDigit(link, request(Parameter::GasLock));
        lock.read()) {
        g.lock = static_cast<int>(lock.value);
    }
    g.mixBase = mixBase(firmwareVersion);
    g.mix = readMixPercentages(link, g.mixBase);
    // Mix mode is known only when the gas code was read. Otherwise the limit is not asked and
    // stays empty.
    g.mixMode = g.code.index && isMixMode(*g.code.index);
    if (g.mixMode) {
        g.limit = readMixLimit(link);
    }
    return g;
}

MixReading readMixPercentages(meterlink::Exchanges& link, int base) {
    MixReading mix;
    // Every row is asked even after an earlier row fails. Each row keeps its own answered flag,
    // value and reason, and the value is stored even for a row that was not read.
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
    const ListReading limit = listIndex(link, request(Parameter::MixComponentLimit));
    return limit.index;
}

MixAnswered writeMix(meterlink::SerialLink& link, int base, const MixValues& values) {
    // Every row starts as written, and the hidden row is never sent, so it always reports true.
    // Every other row is sent as a plain-numbered set request of its percentage text and reports
    // what SendSetting returned.
    MixAnswered answered{};
    for (int i = 0; i < kMixRows; ++i) {
        auto& written = answered.at(static_cast<size_t>(i));
        written = true;
        if (i != kHiddenMixRow) {
            QString reply;
            written =
                link.SendSetting(meterlink::plainSetRequest(
                                     base + i, percentText(values.at(static_cast<size_t>(i)))),
                                 reply);
        }
    }
    return answered;
}

namespace {

// The requests of readProcessVariables, in its order.
meterlink::BatchItems processItems() {
    // Nine reads in the order readProcessVariables takes them; readConfigTick appends two more
    // after these.
    return requestItems(std::array{Parameter::Csv, Parameter::ElapsedTime, Parameter::MassFlow,
                                   Parameter::Flow, Parameter::Total, Parameter::Temperature,
                                   Parameter::Ghv, Parameter::Density, Parameter::AlarmCodes});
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
    // The alarms and the access level follow the process reads in the batch, so below they are
    // taken after readProcessVariables, in that same order.
    items.push_back({app::alarmRequest(), {}});
    items.push_back({request(Parameter::AccessLevel), {}});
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
    p.csv = processValue(link, request(Parameter::Csv), masked(u"0.00000", QStringLiteral(" V")));
    // There are three outcomes. A read value is shown with " Hrs". An answer that could not be
    // read shows the not-read mark. No answer at all still shows the text readDisplayText
    // returned, with " Hrs", but marked as not read.
    const meterlink::DisplayText elapsed = params.readDisplayText(
        meterlink::number(Parameter::ElapsedTime), tables::DisplayRows::kElapsedTime, link);
    p.elapsed = elapsed.read() ? app::Reading{elapsed.text + QStringLiteral(" Hrs"), true, {}}
                : elapsed.answered
                    ? notRead(elapsed.why())
                    : app::Reading{elapsed.text + QStringLiteral(" Hrs"), false, elapsed.why()};
    p.massFlow =
        processValue(link, request(Parameter::MassFlow), masked(u"0.##", QStringLiteral(" Kg/Hr")));
    p.flow = processValue(link, request(Parameter::Flow), masked(u"0.###", u' ' + u.FlowUnit));
    p.total = processValue(link, request(Parameter::Total),
                           [&u](double v) { return magnitudeWithUnit(v, u.TotalUnit); });
    p.temperature =
        processValue(link, request(Parameter::Temperature), masked(u"0.##", u' ' + u.TempUnit));
    p.ghv = processValue(link, request(Parameter::Ghv), masked(u"0.0", QStringLiteral(" BTU/Ft3")));
    p.density = processValue(link, request(Parameter::Density), [](double v) {
        return tables::MagnitudeFormat(v) + QStringLiteral(" Kg/M3");
    });
    QString reply;
    // Any reply is shown as its value field, unparsed; no answer shows "No response".
    p.alarmCodes = link.SendCommand(request(Parameter::AlarmCodes), reply)
                       ? meterlink::valueField(reply)
                       : QStringLiteral("No response");
    return p;
}

app::Reading readPasswordLevel(meterlink::Exchanges& link) {
    const ListReading level = listIndex(link, request(Parameter::AccessLevel));
    // A level that was not read keeps the "Level " prefix before the not-read mark.
    if (!level.index) {
        return notRead(level.why, QStringLiteral("Level "));
    }
    return {QStringLiteral("Level ") + tables::MaskFormat(static_cast<double>(*level.index), u"0"),
            true,
            {}};
}

FreqValues readFreqValues(meterlink::Exchanges& link, const QString& flowUnit) {
    // Each field carries its label as a prefix, kept even when the value is not read, for example
    // "Max Freq=" followed by the not-read mark. The reads go in the order kScreenReads lists
    // them.
    const auto field = [&link](const QString& request, const QString& prefix,
                               const QString& suffix) {
        const meterlink::MeterValue v = replyValue(link, request);
        return v.read() ? app::Reading{prefix + tables::NumberText(v.value) + suffix, true, {}}
                        : notRead(v.why(), prefix);
    };
    FreqValues f;
    f.maxFreq =
        field(request(Parameter::MaxFrequency), QStringLiteral("Max Freq="), QStringLiteral(" Hz"));
    f.maxFlow = field(request(Parameter::MaxFlow), QStringLiteral("Max Flow="), u' ' + flowUnit);
    f.pulsesPerUnit =
        field(request(Parameter::PulsesPerUnit), QStringLiteral("Pulse per Unit="), {});
    f.unitsPerPulse =
        field(request(Parameter::UnitsPerPulse), QStringLiteral("Unit per Pulse="), {});
    return f;
}

} // namespace config
