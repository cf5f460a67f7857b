/*
 * Intercepts reads and writes of the few parameters whose reply is not simply the stored value.
 * read and write look the parameter number up in a fixed table of six handlers; when there is no
 * entry, or no handler for that direction, they return nothing, and the caller falls back to plain
 * storage. Handlers work on a MeterMemory, which refers to the caller's value map and frozen set,
 * so their changes land in the caller's data. The access level, the simulation flag, the baud
 * codes per bus type and the Z-Test countdown live in this object and persist between calls.
 */
#include "MeterBehaviour.h"

#include "link/MeterParameters.h"
#include "tables/NumberFormat.h"

#include <algorithm>
#include <array>
#include <utility>

namespace virtualmeter {

namespace {

using meterlink::MeterCommand;
using meterlink::Parameter;

// Bits the meter sets while its outputs are simulated.
constexpr int kStatusSimulating = 128;
// OR-ed into the alarm word while simulating; the status bit above is instead forced on or off in
// the simulation status word.
constexpr long long kAlarmSimulating = 256;

// Returns a reference into the caller's map, and operator[] inserts an empty string when the
// parameter is absent, so even a read through it can add an entry.
QString& valueOf(MeterMemory memory, Parameter parameter) {
    return memory.values[meterlink::number(parameter)];
}

// The current bus type is the leading integer of the stored BusType value, or 0 when none is
// stored; it is the key of m_busBaud.
int busType(const std::map<int, QString>& values) {
    const auto it = values.find(meterlink::number(Parameter::BusType));
    return it == values.end() ? 0 : static_cast<int>(tables::LeadingInteger(it->second));
}

} // namespace

// A null read or write member pointer means this direction is not handled here, so the caller
// stores or returns the raw value.
struct MeterBehaviour::Handler {
    Parameter parameter;
    std::optional<QString> (MeterBehaviour::*read)(MeterMemory) const;
    std::optional<QString> (MeterBehaviour::*write)(const QString&, MeterMemory,
                                                    const SettingRules&);
};

MeterBehaviour::MeterBehaviour(QString factoryPassword, QString level1Password)
    : m_factoryPassword(std::move(factoryPassword)), m_level1Password(std::move(level1Password)) {}

// A linear search over six entries. The table is static constexpr, so it is built once. Any
// parameter without a row gets null.
const MeterBehaviour::Handler* MeterBehaviour::handlerOf(int parameter) {
    static constexpr std::array<Handler, 6> kHandlers{{
        {Parameter::AccessLevel, &MeterBehaviour::readAccessLevel, nullptr},
        {Parameter::AccessPassword, &MeterBehaviour::readPassword, &MeterBehaviour::writePassword},
        {Parameter::Command, nullptr, &MeterBehaviour::writeCommand},
        {Parameter::SimulationStatus, &MeterBehaviour::readStatus, nullptr},
        {Parameter::Status, &MeterBehaviour::readAlarmWord, nullptr},
        {Parameter::BusBaud, &MeterBehaviour::readBusBaud, &MeterBehaviour::writeBusBaud},
    }};
    const auto* it =
        std::find_if(kHandlers.begin(), kHandlers.end(), [parameter](const Handler& h) {
            return meterlink::number(h.parameter) == parameter;
        });
    return it == kHandlers.end() ? nullptr : it;
}

std::optional<QString> MeterBehaviour::read(int parameter, MeterMemory memory) const {
    const Handler* handler = handlerOf(parameter);
    if (handler == nullptr || handler->read == nullptr) {
        return std::nullopt;
    }
    // Calls the selected member function on this object.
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

// Stays 0 until a password write succeeds; see writePassword.
std::optional<QString> MeterBehaviour::readAccessLevel(MeterMemory) const {
    return QString::number(m_accessLevel);
}

std::optional<QString> MeterBehaviour::readPassword(MeterMemory) const {
    return QStringLiteral("0"); // the access password cannot be read back
}

// Takes the stored simulation status and forces bit 128 to match the simulation flag: a stored 6
// reads back as 134 while simulating, and a stored 134 reads back as 6 otherwise.
std::optional<QString> MeterBehaviour::readStatus(MeterMemory memory) const {
    const auto status =
        static_cast<int>(tables::LeadingInteger(valueOf(memory, Parameter::SimulationStatus)));
    return QString::number(m_simulating ? (status | kStatusSimulating)
                                        : (status & ~kStatusSimulating));
}

// Returning nothing when not simulating lets the caller give back the stored alarm word unchanged.
std::optional<QString> MeterBehaviour::readAlarmWord(MeterMemory memory) const {
    if (!m_simulating) {
        return std::nullopt;
    }
    // The alarm word says so while the outputs are simulated.
    return QString::number(tables::LeadingInteger(valueOf(memory, Parameter::Status)) |
                           kAlarmSimulating);
}

// Falls back to the stored BusBaud when no baud has been written for the current bus type since
// construction.
std::optional<QString> MeterBehaviour::readBusBaud(MeterMemory memory) const {
    // Each bus type keeps a baud rate of its own.
    const auto it = m_busBaud.find(busType(memory.values));
    return it == m_busBaud.end() ? valueOf(memory, Parameter::BusBaud) : it->second;
}

// The order matters. The factory password or the stored meter password gives level 2 before level
// 1 is tried, so a value that equals both gets 2. An empty factory or level-1 password never
// matches. The written value is echoed back whatever level results.
std::optional<QString> MeterBehaviour::writePassword(const QString& value, MeterMemory memory,
                                                     const SettingRules&) {
    const bool factory = !m_factoryPassword.isEmpty() && value == m_factoryPassword;
    if (factory || value == valueOf(memory, Parameter::MeterPassword)) {
        m_accessLevel = 2;
    } else if (!m_level1Password.isEmpty() && value == m_level1Password) {
        m_accessLevel = 1;
    } else {
        m_accessLevel = 0; // "?" and any wrong password log out
    }
    return value;
}

// Unknown command codes reach default and are only echoed. ResetTotal also removes Total and
// ElapsedTime from the frozen set, so they count again from zero.
std::optional<QString> MeterBehaviour::writeCommand(const QString& value, MeterMemory memory,
                                                    const SettingRules&) {
    const auto command = static_cast<MeterCommand>(tables::LeadingInteger(value));
    switch (command) {
    case MeterCommand::ResetTotal:
        for (const Parameter counter : {Parameter::Total, Parameter::ElapsedTime}) {
            valueOf(memory, counter) = QStringLiteral("0");
            memory.frozen.erase(meterlink::number(counter));
        }
        break;
    case MeterCommand::StartSimulation:
        m_simulating = true;
        break;
    case MeterCommand::HaltSimulation:
        m_simulating = false;
        break;
    case MeterCommand::StartZTest:
    case MeterCommand::StopZTest:
        // The countdown reads and writes the value map itself, timed from now.
        m_zTest.command(command, ZTestCountdown::Clock::now(), memory.values);
        break;
    case MeterCommand::SetDatabaseCrc: // recalculated: nothing to show
    default:
        break;
    }
    return value;
}

// A refused value returns nothing, so the caller's own rule check refuses it too and replies with
// the stored value. An accepted value is cut to its leading integer, so "3 baud" becomes "3", and
// it is stored both for the current bus type and as the plain parameter.
std::optional<QString> MeterBehaviour::writeBusBaud(const QString& value, MeterMemory memory,
                                                    const SettingRules& rules) {
    if (!rules.accepts(meterlink::number(Parameter::BusBaud), value)) {
        return std::nullopt; // refused like any setting: the meter keeps its value
    }
    const QString code = QString::number(tables::LeadingInteger(value));
    m_busBaud[busType(memory.values)] = code;
    valueOf(memory, Parameter::BusBaud) = code;
    return code;
}

} // namespace virtualmeter
