#pragma once

#include "platform/SerialFacts.h"

#include <QString>
#include <QStringList>

#include <chrono>

namespace meterlink {

// What went wrong with a port: it would not open (with the system's error), or it opened and
// no meter answered.
struct PortFailure {
    enum class Kind { OpenFailed, NoAnswer };
    Kind kind = Kind::OpenFailed;
    QString error; // the system's text for a failed open
    std::chrono::milliseconds waited{500};
};

// Why, and what to do, in plain sentences. A failure the system says no more about keeps the
// system's own text as its cause and has no remedy.
struct Diagnosis {
    QString cause;
    QString remedy;
    [[nodiscard]] QString text() const { return remedy.isEmpty() ? cause : cause + u' ' + remedy; }
};

// The ports the program lists, for a diagnosis that names the connected ones: their devices,
// and how the program names each ("COM3 (ttyUSB0)").
struct ListedPorts {
    QStringList devices;
    QStringList names;
};

// The rule: reads only `facts`, so it is the same on every system and in tests.
[[nodiscard]] Diagnosis diagnose(const PortFailure& failure, const platform::SerialFacts& facts,
                                 const ListedPorts& listed = {});

// One line about a port before it is used: the adapter, and what stands in its way ("in use by
// minicom (PID 4711)", "cannot be opened: ..."); empty parts are left out.
[[nodiscard]] QString portSummary(const platform::SerialFacts& facts);

// "FT232R USB UART, serial A6049", or "1a86:7523"; empty for a device that is no USB adapter.
[[nodiscard]] QString adapterText(const platform::UsbAdapterFacts& adapter);

// Gathers the system's facts about `device` and applies the rule.
[[nodiscard]] Diagnosis diagnosePort(const QString& device, const PortFailure& failure,
                                     const ListedPorts& listed = {});

} // namespace meterlink
