#include "MeterBehaviour.h"

#include "tables/NumberFormat.h"

#include <algorithm>
#include <array>
#include <utility>

namespace virtualmeter {

namespace {

// Parameters with a behaviour of their own.
constexpr int kAccessLevel = 17;
constexpr int kPassword = 24;
constexpr int kCommand = 57;
constexpr int kStatus = 100;
constexpr int kAlarmWord = 106;
constexpr int kBusBaud = 121;
constexpr int kBusType = 125;
constexpr int kLevel2Password = 42;
constexpr int kTotal = 20;
constexpr int kElapsed = 21;

// Meter commands (values written to the command parameter).
constexpr int kResetTotal = 2;
constexpr int kSimulationOn = 3;
constexpr int kSimulationOff = 4;

// Bits the meter sets while its outputs are simulated.
constexpr int kStatusSimulating = 128;
constexpr long long kAlarmSimulating = 256;

int busType(const std::map<int, QString>& values) {
    const auto it = values.find(kBusType);
    return it == values.end() ? 0 : static_cast<int>(tables::LeadingInteger(it->second));
}

} // namespace

struct MeterBehaviour::Handler {
    int parameter;
    std::optional<QString> (MeterBehaviour::*read)(MeterMemory) const;
    std::optional<QString> (MeterBehaviour::*write)(const QString&, MeterMemory,
                                                    const SettingRules&);
};

MeterBehaviour::MeterBehaviour(QString factoryPassword, QString level1Password)
    : m_factoryPassword(std::move(factoryPassword)), m_level1Password(std::move(level1Password)) {}

const MeterBehaviour::Handler* MeterBehaviour::handlerOf(int parameter) {
    static constexpr std::array<Handler, 6> kHandlers{{
        {kAccessLevel, &MeterBehaviour::readAccessLevel, nullptr},
        {kPassword, &MeterBehaviour::readPassword, &MeterBehaviour::writePassword},
        {kCommand, nullptr, &MeterBehaviour::writeCommand},
        {kStatus, &MeterBehaviour::readStatus, nullptr},
        {kAlarmWord, &MeterBehaviour::readAlarmWord, nullptr},
        {kBusBaud, &MeterBehaviour::readBusBaud, &MeterBehaviour::writeBusBaud},
    }};
    const auto* it =
        std::find_if(kHandlers.begin(), kHandlers.end(),
                     [parameter](const Handler& h) { return h.parameter == parameter; });
    return it == kHandlers.end() ? nullptr : it;
}

std::optional<QString> MeterBehaviour::read(int parameter, MeterMemory memory) const {
    const Handler* handler = handlerOf(parameter);
    if (handler == nullptr || handler->read == nullptr) {
        return std::nullopt;
    }
    return (this->*handler->read)(memory);
}

std::optional<QString> MeterBehaviour::write(int parameter, const QString& value,
                                             MeterMemory memory, const SettingRules& rules) {
    const Handler* handler = handlerOf(parameter);
    if (handler == nullptr || handler->write == nullptr) {
        return std::nullopt;
    }
    return (this->*handler->write)(value, memory, rules);
}

std::optional<QString> MeterBehaviour::readAccessLevel(MeterMemory) const {
    return QString::number(m_accessLevel);
}

std::optional<QString> MeterBehaviour::readPassword(MeterMemory) const {
    return QStringLiteral("0"); // the access password cannot be read back
}

std::optional<QString> MeterBehaviour::readStatus(MeterMemory memory) const {
    const auto status = static_cast<int>(tables::LeadingInteger(memory.values[kStatus]));
    return QString::number(m_simulating ? (status | kStatusSimulating)
                                        : (status & ~kStatusSimulating));
}

std::optional<QString> MeterBehaviour::readAlarmWord(MeterMemory memory) const {
    if (!m_simulating) {
        return std::nullopt;
    }
    // The alarm word says so while the outputs are simulated.
    return QString::number(tables::LeadingInteger(memory.values[kAlarmWord]) | kAlarmSimulating);
}

std::optional<QString> MeterBehaviour::readBusBaud(MeterMemory memory) const {
    // Each bus type keeps a baud rate of its own.
    const auto it = m_busBaud.find(busType(memory.values));
    return it == m_busBaud.end() ? memory.values[kBusBaud] : it->second;
}

std::optional<QString> MeterBehaviour::writePassword(const QString& value, MeterMemory memory,
                                                     const SettingRules&) {
    const bool factory = !m_factoryPassword.isEmpty() && value == m_factoryPassword;
    if (factory || value == memory.values[kLevel2Password]) {
        m_accessLevel = 2;
    } else if (!m_level1Password.isEmpty() && value == m_level1Password) {
        m_accessLevel = 1;
    } else {
        m_accessLevel = 0; // "?" and any wrong password log out
    }
    return value;
}

std::optional<QString> MeterBehaviour::writeCommand(const QString& value, MeterMemory memory,
                                                    const SettingRules&) {
    const auto code = static_cast<int>(tables::LeadingInteger(value));
    switch (code) {
    case kResetTotal:
        memory.values[kTotal] = QStringLiteral("0");
        memory.values[kElapsed] = QStringLiteral("0");
        memory.frozen.erase(kTotal);
        memory.frozen.erase(kElapsed);
        break;
    case kSimulationOn:
        m_simulating = true;
        break;
    case kSimulationOff:
        m_simulating = false;
        break;
    case ZTestCountdown::kStart:
    case ZTestCountdown::kStop:
        m_zTest.command(code, ZTestCountdown::Clock::now(), memory.values);
        break;
    default: // 159, the critical-data CRC recalculated, has nothing to show
        break;
    }
    return value;
}

std::optional<QString> MeterBehaviour::writeBusBaud(const QString& value, MeterMemory memory,
                                                    const SettingRules& rules) {
    if (!rules.accepts(kBusBaud, value)) {
        return std::nullopt; // refused like any setting: the meter keeps its value
    }
    const QString code = QString::number(tables::LeadingInteger(value));
    m_busBaud[busType(memory.values)] = code;
    memory.values[kBusBaud] = code;
    return code;
}

} // namespace virtualmeter
