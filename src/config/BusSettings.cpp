/*
 * Maps the meter's field-bus settings between list positions, baud codes and bus types, and finds
 * the click-to-edit editor for a control. The baud tables pair each list position with the code
 * the meter stores. baudCodeAt and baudPositionOf read that pairing in each direction, and
 * baudEntries lists the rates the window shows. busTypeList and busFields decide what the
 * serial-bus window offers for the chosen bus, and baudCodeToWrite turns a choice into the code
 * actually written. addressParameter goes through busEditorRow, which scans kBusEditors in order
 * and returns the first row that matches.
 */
#include "config/BusSettings.h"

#include "link/MeterParameters.h"

#include <array>

namespace config {

namespace {

using meterlink::number;
using meterlink::Parameter;

// Position i of the baud list holds code kBaudCodes[i]: position 0 (1200) is code 4 and position 4
// (19200) is code 0, while codes 5 to 8 sit at their own positions. Applying the table twice gives
// back the start, so the same table serves both directions.
constexpr std::array<int, 9> kBaudCodes{4, 3, 2, 1, 0, 5, 6, 7, 8};
// kBaudRates[i] is the text shown at position i, so it must stay in step with kBaudCodes.
constexpr std::array<const char*, 9> kBaudRates{"1200",  "2400",  "4800",  "9600",  "19200",
                                                "38400", "57600", "76800", "115200"};

// One click-to-edit field and the bus type it belongs to. The address control has one row per bus
// type because each bus keeps its address in a different parameter.
struct BusEditor {
    int busType; // -1: any bus type
    EditorRow row;
};

// clang-format off
constexpr std::array kBusEditors{
    BusEditor{BusModbus, EditorRow{"Text_Address", "Enter Meter address", "Meter Address",
              number(Parameter::ModbusAddress),
              ValueForm::WholeNumber, ReadBack::Request, Shown::Integer}},
    BusEditor{BusBacnet, EditorRow{"Text_Address", "Enter MAC address", "BACnet Meter Address",
              number(Parameter::BacnetAddress),
              ValueForm::WholeNumber, ReadBack::Request, Shown::Integer}},
    BusEditor{BusHart, EditorRow{"Text_Address", "Enter HART address", "HART Meter Address",
              number(Parameter::HartAddress),
              ValueForm::WholeNumber, ReadBack::Request, Shown::Integer}},
    BusEditor{-1, EditorRow{"Text_bacnet_max_master", "Enter Max Master", "BACnet Max Master",
              number(Parameter::BacnetMaxMaster),
              ValueForm::WholeNumber, ReadBack::Request, Shown::Integer}},
    BusEditor{-1, EditorRow{"Text_bacnet_id", "Enter MAC Address", "BACnet MAC Address",
              number(Parameter::BacnetId),
              ValueForm::WholeNumber, ReadBack::Request, Shown::Integer}},
    BusEditor{-1, EditorRow{"Text_bacnet_name", "Enter BACnet Name", "BACnet Name",
              number(Parameter::BacnetName),
              ValueForm::Typed, ReadBack::Request, Shown::ReplyText}},
};
// clang-format on

} // namespace

// A position out of range, a negative one included, gives -1 rather than reaching at() and
// throwing.
int baudCodeAt(int position) {
    return position >= 0 && position < static_cast<int>(kBaudCodes.size())
               ? kBaudCodes.at(static_cast<size_t>(position))
               : -1;
}

// A linear search over nine codes. A code not in the table, such as 9 or -1, gives -1.
int baudPositionOf(int code) {
    for (size_t i = 0; i < kBaudCodes.size(); ++i) {
        if (kBaudCodes.at(i) == code) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// There are always nine entries, so list positions stay aligned with kBaudCodes. For BACnet,
// positions 0 to 2 (1200 to 4800) become a single space instead of being removed, because removing
// them would shift every later position.
std::vector<QString> baudEntries(int busType) {
    std::vector<QString> entries;
    for (size_t i = 0; i < kBaudRates.size(); ++i) {
        entries.push_back(busType == BusBacnet && i < 3 ? QStringLiteral(" ")
                                                        : QLatin1String(kBaudRates.at(i)));
    }
    return entries;
}

// A flag other than 0 or 1 in either argument falls through to nullopt. With both flags at 0 the
// list holds only None and is disabled.
std::optional<BusTypeList> busTypeList(int modbusBacnet, int hart) {
    const std::pair<QString, int> none{QStringLiteral("None"), BusNone};
    const std::pair<QString, int> modbus{QStringLiteral("Modbus"), BusModbus};
    const std::pair<QString, int> bacnet{QStringLiteral("BACnet"), BusBacnet};
    const std::pair<QString, int> hartEntry{QStringLiteral("HART"), BusHart};
    if (modbusBacnet == 1 && hart == 1) {
        return BusTypeList{{none, modbus, bacnet, hartEntry}, true};
    }
    if (modbusBacnet == 1 && hart == 0) {
        return BusTypeList{{none, modbus, bacnet}, true};
    }
    if (modbusBacnet == 0 && hart == 1) {
        return BusTypeList{{none, hartEntry}, true};
    }
    if (modbusBacnet == 0 && hart == 0) {
        return BusTypeList{{none}, false};
    }
    return std::nullopt;
}

// The fields are set in the order baud, address, parity, bacnet. Any other bus type, BusNone
// included, uses none of them.
BusFields busFields(int busType) {
    switch (busType) {
    case BusModbus:
        return {true, true, true, false};
    case BusBacnet:
        return {true, true, false, true};
    case BusHart:
        return {false, true, false, false};
    default:
        return {};
    }
}

// chosenCode is a kBaudCodes value. For Modbus, codes above 4 are 38400 and up, and each is
// written as 0, the 19200 code; for example 115200 (code 8) writes 0. For BACnet, codes 2 to 4 are
// the blanked 4800, 2400 and 1200 entries, and each is written as 1, the 9600 code.
std::optional<int> baudCodeToWrite(int busType, int chosenCode) {
    if (busType == BusModbus) {
        return chosenCode > 4 ? 0 : chosenCode;
    }
    if (busType == BusBacnet) {
        return chosenCode >= 2 && chosenCode <= 4 ? 1 : chosenCode;
    }
    return std::nullopt;
}

int addressParameter(int busType) {
    // The address box's editor names the parameter of each bus type that has an address.
    const EditorRow* row = busEditorRow(QStringLiteral("Text_Address"), busType);
    return row == nullptr ? 0 : row->parameter;
}

// The first matching row wins, and a row with busType -1 matches whatever bus is in force. The
// returned pointer points into the static table, so it stays valid for the program's life.
const EditorRow* busEditorRow(const QString& control, int busType) {
    for (const BusEditor& editor : kBusEditors) {
        if (control == QLatin1String(editor.row.control) &&
            (editor.busType == -1 || editor.busType == busType)) {
            return &editor.row;
        }
    }
    return nullptr;
}

} // namespace config
