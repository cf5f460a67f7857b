#include "link/ParameterAccess.h"

#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "tables/NumberFormat.h"

#include <cmath>

namespace meterlink {

namespace {

// The position of the second space, or -1 when the reply has no value part.
qsizetype secondSpace(const QString& reply) {
    const auto first = reply.indexOf(u' ');
    if (first < 0) {
        return -1;
    }
    return reply.indexOf(u' ', first + 1);
}

// The unit code the meter writes right after its echo "R 22 "; nothing when the reply holds
// none, so that a lost reply never turns into the first unit of the list.
std::optional<int> unitCode(const QString& reply) {
    const std::optional<double> code = tables::LeadingNumberIfAny(valueAtSixth(reply, 2));
    if (!code || !std::isfinite(*code)) {
        return std::nullopt;
    }
    return static_cast<int>(tables::RoundHalfEven(*code));
}

} // namespace

QString notReadText(NotRead why) {
    switch (why) {
    case NotRead::NoAnswer:
        return QStringLiteral("Not read: the meter did not answer");
    case NotRead::NaN:
        return QStringLiteral("Not read: the meter answered NaN");
    case NotRead::NotANumber:
        return QStringLiteral("Not read: the meter's answer is not a number");
    }
    return {};
}

MeterValue valueOfText(const QString& valueText) {
    const QString text = valueText.trimmed();
    if (text.isEmpty()) {
        return {0, NotRead::NoAnswer};
    }
    // "NaN", "Nan", "-nan": the meter's own word for a value it could not work out.
    if (text.contains(QLatin1String("nan"), Qt::CaseInsensitive) &&
        !tables::LeadingNumberIfAny(text)) {
        return {0, NotRead::NaN};
    }
    const std::optional<double> number = tables::LeadingNumberIfAny(text);
    if (!number || !std::isfinite(*number)) {
        return {0, NotRead::NotANumber};
    }
    return {*number, std::nullopt};
}

MeterValue replyValue(bool answered, const QString& reply) {
    if (!answered) {
        return {0, NotRead::NoAnswer};
    }
    return valueOfText(valueField(reply));
}

QString valueField(const QString& reply) {
    const auto second = secondSpace(reply);
    return second < 0 ? QString() : reply.mid(second + 1);
}

ParameterAccess::ParameterAccess(SerialLink& link, UserDialogs dialogs)
    : m_link(link), m_dialogs(std::move(dialogs)) {}

void ParameterAccess::checkNaN(const QString& reply, int parameter) {
    if (!reply.contains(QLatin1String("NaN")) || m_nanDetectOff) {
        return;
    }
    // One question at a time, and no reading waits for it: the question may stand open for a
    // long time in one window while others go on reading (and closing).
    std::unique_lock lock(m_nanQuestion, std::try_to_lock);
    if (!lock.owns_lock() || m_nanDetectOff) {
        return;
    }
    const QString text = QStringLiteral("Invalid value detected (NaN), Index =") +
                         QString::number(parameter) +
                         QStringLiteral("     Do you want to disable Nan Detect ?");
    if (m_dialogs.question && m_dialogs.question(text)) {
        m_nanDetectOff = true;
    }
}

bool ParameterAccess::readReply(Exchanges& via, int parameter, QString& reply) {
    if (!via.SendCommand(plainReadRequest(parameter), reply)) {
        return false;
    }
    checkNaN(reply, parameter);
    return true;
}

std::optional<QString> ParameterAccess::valueField(int parameter) {
    QString reply;
    if (!readReply(m_link, parameter, reply)) {
        return std::nullopt;
    }
    const auto second = secondSpace(reply);
    if (second < 0 || second + 1 >= reply.size()) {
        return std::nullopt;
    }
    return reply.mid(second);
}

double ParameterAccess::ReadNumber(int parameter) {
    const std::optional<QString> field = valueField(parameter);
    return field ? tables::LeadingNumber(*field) : tables::kNoAnswer;
}

std::optional<double> ParameterAccess::readNumberIfAny(int parameter) {
    const std::optional<QString> field = valueField(parameter);
    return field ? tables::LeadingNumberIfAny(*field) : std::nullopt;
}

MeterValue ParameterAccess::readValue(int parameter) {
    return readValue(parameter, m_link);
}

MeterValue ParameterAccess::readValue(int parameter, Exchanges& via) {
    QString reply;
    const bool answered = readReply(via, parameter, reply);
    return replyValue(answered, reply);
}

DisplayText ParameterAccess::readDisplayText(int parameter, int displayRow) {
    return readDisplayText(parameter, displayRow, m_link);
}

DisplayText ParameterAccess::readDisplayText(int parameter, int displayRow, Exchanges& via) {
    QString reply;
    const QString request = readRequest(parameter);
    if (!via.SendCommand(request, reply)) {
        return {QStringLiteral("no_resp/") + reply, 0, false, NotRead::NoAnswer};
    }
    checkNaN(reply, parameter);
    const auto second = secondSpace(reply);
    if (second < 0 || second + 1 >= reply.size()) {
        return {QStringLiteral("????"), 0, false, NotRead::NoAnswer};
    }
    const QString field = reply.mid(second);
    const double v = tables::LeadingNumber(field);

    const auto catalogueRow = m_catalogue.row(parameter);
    if (catalogueRow && catalogueRow->format == tables::ValueFormat::Text) {
        return {field, v, true, std::nullopt};
    }
    // The text keeps its formatted 0 for callers that show it as it is; the reason says that
    // the 0 is none of the meter's.
    const std::optional<NotRead> notRead = valueOfText(field).notRead;
    const auto row = m_displayRows.row(displayRow);
    QString text = row && !row->mask.isEmpty() ? tables::MaskFormat(v, row->mask)
                                               : tables::NumberText(v).trimmed();
    const auto kind = row ? row->unitKind : tables::UnitKind::None;
    if (kind == tables::UnitKind::Own) {
        text += u' ';
    } else if (kind != tables::UnitKind::None) {
        text += u' ' + units().nameOf(kind);
    }
    if (reply.contains(QLatin1String("Nan"))) {
        text = QStringLiteral("NaN");
    }
    return {text, v, true, notRead};
}

QString ParameterAccess::ReadText(int parameter, int displayRow) {
    return readDisplayText(parameter, displayRow).text;
}

QString ParameterAccess::ReadDisplayValue(int parameter, int displayRow) {
    return displayValue(parameter, displayRow).text;
}

DisplayText ParameterAccess::displayValue(int parameter, int displayRow) {
    return displayValue(parameter, displayRow, m_link);
}

DisplayText ParameterAccess::displayValue(int parameter, int displayRow, Exchanges& via) {
    // The number is taken before display formatting, so a regional decimal comma cannot cut
    // the reading short.
    DisplayText read = readDisplayText(parameter, displayRow, via);
    read.text = tables::MaskFormat(read.value, tables::displayValueMask(read.value));
    return read;
}

void ParameterAccess::RefreshUnitNames() {
    SerialLink::PauseMs(std::chrono::milliseconds(100));
    const BatchItems items = unitReadItems();
    BatchReplay replay(m_link, items, m_link.SendBatch(items));
    readUnitNames(replay);
}

BatchItems ParameterAccess::unitReadItems(std::size_t first) {
    const auto flowAnswered = [first](const BatchReplies& replies) {
        return replies.size() > first && replies.at(first).ok;
    };
    return {{readRequest(Parameter::FlowUnit), {}},
            {readRequest(Parameter::TemperatureUnit), flowAnswered},
            {readRequest(Parameter::PressureUnit), flowAnswered}};
}

void ParameterAccess::readUnitNames(Exchanges& via) {
    QString reply;
    if (!via.SendCommand(readRequest(Parameter::FlowUnit), reply)) {
        // One box when an outage starts, none again until the meter has answered; the readings
        // go on without waiting for it to be closed.
        if (!m_unitErrorShown.exchange(true)) {
            if (m_dialogs.notice) {
                m_dialogs.notice(QStringLiteral("Error in updating unit string"));
            } else if (m_dialogs.message) {
                m_dialogs.message(QStringLiteral("Error in updating unit string"));
            }
        }
        return;
    }
    m_unitErrorShown = false;
    const std::optional<int> flowCode = unitCode(reply);
    // A unit the meter did not tell keeps the one it told last.
    const std::optional<int> tempCode =
        via.SendCommand(readRequest(Parameter::TemperatureUnit), reply) ? unitCode(reply)
                                                                        : std::nullopt;
    const std::optional<int> pressCode =
        via.SendCommand(readRequest(Parameter::PressureUnit), reply) ? unitCode(reply)
                                                                     : std::nullopt;

    std::lock_guard lock(m_unitsMutex);
    if (flowCode) {
        m_units.applyFlowCode(*flowCode);
    }
    if (tempCode) {
        m_units.applyTempCode(*tempCode);
    }
    if (pressCode) {
        m_units.applyPressCode(*pressCode);
    }
}

tables::CurrentUnits ParameterAccess::units() const {
    std::lock_guard lock(m_unitsMutex);
    return m_units;
}

} // namespace meterlink
