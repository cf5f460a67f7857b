#include "config/ConfigReads.h"

#include "link/ParameterAccess.h"
#include "link/SerialLink.h"
#include "tables/Catalogue.h"
#include "tables/NumberFormat.h"

namespace config {

namespace {

// The reply's value field; empty when the meter did not answer.
QString replyText(meterlink::SerialLink& link, const QString& request) {
    QString reply;
    (void)link.SendCommand(request + u'\r', reply);
    return meterlink::valueField(reply);
}

long long replyInteger(meterlink::SerialLink& link, const QString& request) {
    return tables::RoundHalfEven(replyNumber(link, request));
}

// A process variable: masked value and unit, or the failure text when the meter is silent.
app::Reading processValue(meterlink::SerialLink& link, const QString& request,
                          const std::function<QString(double)>& show) {
    QString reply;
    if (!link.SendCommand(request + u'\r', reply)) {
        return {QStringLiteral("no response"), false};
    }
    return {show(tables::LeadingNumber(meterlink::valueField(reply))), true};
}

} // namespace

double replyNumber(meterlink::SerialLink& link, const QString& request) {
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

CfgScreen readCfgScreen(meterlink::ParameterAccess& params, double firmwareVersion) {
    meterlink::SerialLink& link = params.serialLink();
    meterlink::SerialLink::PauseMs(std::chrono::milliseconds(200));
    CfgScreen s;
    s.units = params.units();
    const auto& u = s.units;
    s.cutoff = magnitudeWithUnit(replyNumber(link, QStringLiteral("R 029")), u.FlowUnit);
    s.pipeId = magnitudeWithUnit(replyNumber(link, QStringLiteral("R 032")), u.SizeUnit);
    s.refPressure = magnitudeWithUnit(replyNumber(link, QStringLiteral("R 035")), u.PressUnit);
    s.refTemp = magnitudeWithUnit(replyNumber(link, QStringLiteral("R 037")), u.TempUnit);
    s.filter = tables::MaskFormat(replyNumber(link, QStringLiteral("R 300")), u"0.0") +
               QStringLiteral(" Sec");
    s.density = tables::MagnitudeFormat(replyNumber(link, QStringLiteral("R 043"))) +
                QStringLiteral(" Kg/M3");
    s.serial = replyText(link, QStringLiteral("R 034"));
    s.mainSn = replyText(link, QStringLiteral("R 391"));
    s.bridgeSn = replyText(link, QStringLiteral("R 392"));
    s.sensorSn = replyText(link, QStringLiteral("R 393"));
    s.hiFlowLimit = magnitudeWithUnit(replyNumber(link, QStringLiteral("R 102")), u.FlowUnit);
    s.loFlowLimit = magnitudeWithUnit(replyNumber(link, QStringLiteral("R 103")), u.FlowUnit);
    s.hiTempLimit = magnitudeWithUnit(replyNumber(link, QStringLiteral("R 104")), u.TempUnit);
    s.loTempLimit = magnitudeWithUnit(replyNumber(link, QStringLiteral("R 105")), u.TempUnit);
    s.kFactor = tables::MagnitudeFormat(replyNumber(link, QStringLiteral("R 231")));
    s.dataSelect = replyInteger(link, QStringLiteral("R 31"));
    const QString outputUnit = outputDataUnit(u, s.dataSelect);
    s.value20mA = magnitudeWithUnit(replyNumber(link, QStringLiteral("R 025")), outputUnit);
    s.value4mA = magnitudeWithUnit(replyNumber(link, QStringLiteral("R 026")), outputUnit);
    s.namur = tables::RoundHalfEven(
        tables::LeadingNumber(replyText(link, QStringLiteral("R 249")).left(1)));
    s.digitalOutput = replyInteger(link, QStringLiteral("R 243"));
    s.freq = readFreqValues(link, u.FlowUnit);
    s.firmware = replyText(link, QStringLiteral("R 23"));
    s.password = maskedPassword(replyText(link, QStringLiteral("R 042")));
    s.gas = readGasDisplay(link, firmwareVersion);
    s.optionFlags = replyInteger(link, QStringLiteral("R 247"));
    return s;
}

GasDisplay readGasDisplay(meterlink::SerialLink& link, double firmwareVersion) {
    GasDisplay g;
    g.code = replyInteger(link, QStringLiteral("R 028"));
    g.lock =
        static_cast<int>(tables::LeadingNumber(replyText(link, QStringLiteral("R 109")).left(1)));
    g.mixBase = mixBase(firmwareVersion);
    g.mix = readMixPercentages(link, g.mixBase);
    g.mixMode = isMixMode(g.code);
    if (g.mixMode) {
        g.limit = readMixLimit(link);
    }
    return g;
}

MixReading readMixPercentages(meterlink::SerialLink& link, int base) {
    MixReading mix;
    for (size_t i = 0; i < kMixRows; ++i) {
        QString reply;
        mix.answered.at(i) = link.SendCommand(
            QStringLiteral("R %1\r").arg(base + static_cast<int>(i), 3, 10, QLatin1Char('0')),
            reply);
        mix.values.at(i) = tables::LeadingNumber(meterlink::valueField(reply));
    }
    return mix;
}

long long readMixLimit(meterlink::SerialLink& link) {
    return replyInteger(link, QStringLiteral("R 222"));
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

ProcessVariables readProcessVariables(meterlink::ParameterAccess& params) {
    meterlink::SerialLink& link = params.serialLink();
    const tables::CurrentUnits u = params.units();
    const auto masked = [](QStringView mask, const QString& unit) {
        return [mask, unit](double v) { return tables::MaskFormat(v, mask) + unit; };
    };
    ProcessVariables p;
    p.csv = processValue(link, QStringLiteral("R 015"), masked(u"0.00000", QStringLiteral(" V")));
    const meterlink::DisplayText elapsed =
        params.readDisplayText(21, tables::DisplayRows::kElapsedTime);
    p.elapsed = {elapsed.text + QStringLiteral(" Hrs"), elapsed.answered};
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

QString readPasswordLevel(meterlink::SerialLink& link) {
    const auto level = static_cast<double>(replyInteger(link, QStringLiteral("R 017")));
    return QStringLiteral("Level ") + tables::MaskFormat(level, u"0");
}

FreqValues readFreqValues(meterlink::SerialLink& link, const QString& flowUnit) {
    FreqValues f;
    f.maxFreq = QStringLiteral("Max Freq=") +
                tables::NumberText(replyNumber(link, QStringLiteral("R 030"))) +
                QStringLiteral(" Hz");
    f.maxFlow = QStringLiteral("Max Flow=") +
                tables::NumberText(replyNumber(link, QStringLiteral("R 044"))) + u' ' + flowUnit;
    f.pulsesPerUnit = QStringLiteral("Pulse per Unit=") +
                      tables::NumberText(replyNumber(link, QStringLiteral("R 114")));
    f.unitsPerPulse = QStringLiteral("Unit per Pulse=") +
                      tables::NumberText(replyNumber(link, QStringLiteral("R 115")));
    return f;
}

} // namespace config
