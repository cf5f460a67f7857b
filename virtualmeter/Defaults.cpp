#include "Defaults.h"

namespace virtualmeter {

std::map<int, QString> defaultValues() {
    const std::map<int, const char*> table{
        // live values (flow, mass flow, temperature, alarm codes, CSV, total, elapsed, ...)
        {0, "125.4"},
        {7, "2.556"},
        {12, "70.2"},
        {13, "0"},
        {15, "1.23456"},
        {20, "1520.75"},
        {21, "12.3"},
        {43, "1.204"},
        {67, "1012.5"},
        {106, "0"},
        // units: flow SCFM, pressure Psia, temperature Deg F
        {22, "0"},
        {36, "1"},
        {38, "0"},
        // identity and access
        {17, "0"},
        {23, "KR420 V2.10"},
        {24, "0"},
        {34, "KR-004217"},
        {59, "KR420"},
        {124, "0"},
        {391, "MB-10001"},
        {392, "BB-20002"},
        {393, "SN-30003"},
        // settings
        {25, "1000"},
        {26, "0"},
        {28, "0"},
        {29, "0.5"},
        {30, "1000"},
        {31, "0"},
        {32, "2.067"},
        {35, "14.696"},
        {37, "70"},
        {42, "1234"},
        {44, "1000"},
        {102, "1000"},
        {103, "0"},
        {104, "200"},
        {105, "-40"},
        {109, "0"},
        {114, "1"},
        {115, "1"},
        {222, "12"},
        {231, "1"},
        {243, "0"},
        {247, "1"},
        {249, "0"},
        {300, "1.0"},
        // simulation
        {45, "0"},
        {46, "0"},
        {58, "0"},
        {100, "0"},
        // validation
        {248, "0"},
        {266, "0"},
        {268, "0"},
        {270, "2"},
        {274, "0"},
        {276, "0"},
        // field bus
        {39, "1"},     // Modbus address
        {121, "1"},    // 9600 baud
        {122, "1"},    // even parity
        {125, "1"},    // Modbus
        {278, "1"},    // Modbus and BACnet fitted
        {279, "1"},    // HART fitted
        {280, "5"},    // BACnet MAC address
        {281, "127"},  // BACnet Max Master
        {282, "KR420"},
        {283, "456789"},
        {419, "0"},    // HART address
        // display screens
        {52, "0"},
        {53, "1"},
        {54, "0"},
        {55, "0"},
        {56, "0"}};
    std::map<int, QString> values;
    for (const auto& [parameter, text] : table) {
        values[parameter] = QString::fromLatin1(text);
    }
    // Z-Test date and time fields
    for (int p = 251; p <= 262; ++p) {
        values[p] = QStringLiteral("0");
    }
    // Gas mix components: 184 to 195 before firmware 5, 496 to 507 from 5 on. Pure methane.
    for (int i = 0; i < 12; ++i) {
        values[184 + i] = i == 0 ? QStringLiteral("100") : QStringLiteral("0");
        values[496 + i] = i == 0 ? QStringLiteral("100") : QStringLiteral("0");
    }
    return values;
}

} // namespace virtualmeter
