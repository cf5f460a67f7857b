#pragma once

#include "SettingRules.h"
#include "ZTestCountdown.h"

#include <QString>

#include <map>
#include <optional>
#include <set>

namespace virtualmeter {

// What the meter holds: its parameter values, and the live values a test has set and so keeps
// still.
struct MeterMemory {
    std::map<int, QString>& values;
    std::set<int>& frozen;
};

// The parameters the meter does not simply store and give back: the access level and the
// password that sets it, the meter commands, the status and alarm words that tell a running
// simulation, and the bus baud rate kept per bus type. Each has a small handler of its own.
class MeterBehaviour {
public:
    MeterBehaviour(QString factoryPassword, QString level1Password);

    // A read's reply value, or nothing when the parameter gives back what it stores.
    [[nodiscard]] std::optional<QString> read(int parameter, MeterMemory memory) const;
    // A write's reply value, or nothing when the parameter is a setting stored by its rule.
    [[nodiscard]] std::optional<QString> write(int parameter, const QString& value,
                                               MeterMemory memory, const SettingRules& rules);

    [[nodiscard]] bool simulating() const { return m_simulating; }
    [[nodiscard]] ZTestCountdown& zTest() { return m_zTest; }

private:
    struct Handler;
    [[nodiscard]] static const Handler* handlerOf(int parameter);

    [[nodiscard]] std::optional<QString> readAccessLevel(MeterMemory memory) const;
    [[nodiscard]] std::optional<QString> readPassword(MeterMemory memory) const;
    [[nodiscard]] std::optional<QString> readStatus(MeterMemory memory) const;
    [[nodiscard]] std::optional<QString> readAlarmWord(MeterMemory memory) const;
    [[nodiscard]] std::optional<QString> readBusBaud(MeterMemory memory) const;
    [[nodiscard]] std::optional<QString> writePassword(const QString& value, MeterMemory memory,
                                                       const SettingRules& rules);
    [[nodiscard]] std::optional<QString> writeCommand(const QString& value, MeterMemory memory,
                                                      const SettingRules& rules);
    [[nodiscard]] std::optional<QString> writeBusBaud(const QString& value, MeterMemory memory,
                                                      const SettingRules& rules);

    QString m_factoryPassword;
    QString m_level1Password;
    int m_accessLevel = 0;
    bool m_simulating = false;
    std::map<int, QString> m_busBaud; // bus type -> its baud code
    ZTestCountdown m_zTest;
};

} // namespace virtualmeter
