#pragma once

#include "config/Editors.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace config {

// The meter's field bus: bus types, baud and parity codes, which fields each bus type uses,
// and the click-to-edit fields of the serial-bus window.

enum BusType : int { BusNone = 0, BusModbus = 1, BusHart = 4, BusBacnet = 5 };

// List position <-> baud code (the mapping is its own inverse).
[[nodiscard]] int baudCodeAt(int position);
[[nodiscard]] int baudPositionOf(int code); // -1 when no position has the code
// The baud list entries for a bus type: BACnet blanks the rates it does not offer.
[[nodiscard]] std::vector<QString> baudEntries(int busType);

// The bus types offered by the option flags (278: Modbus and BACnet, 279: HART), with their
// codes, and whether the list is enabled. Nothing when the flags are not 0 or 1.
struct BusTypeList {
    std::vector<std::pair<QString, int>> entries;
    bool enabled = true;
};
[[nodiscard]] std::optional<BusTypeList> busTypeList(int modbusBacnet, int hart);

// Which fields a bus type uses.
struct BusFields {
    bool baud = false;
    bool address = false;
    bool parity = false;
    bool bacnet = false; // Max Master, BACnet ID, Name
};
[[nodiscard]] BusFields busFields(int busType);

// The baud code a choice writes: Modbus replaces 38400 and up by 19200, BACnet its blank
// entries by 9600; other bus types write nothing.
[[nodiscard]] std::optional<int> baudCodeToWrite(int busType, int chosenCode);

// The bus address's parameter for a bus type; 0 when it has none.
[[nodiscard]] int addressParameter(int busType);

// The editor of a click on `control` while `busType` is in force; nothing when there is none.
[[nodiscard]] const EditorRow* busEditorRow(const QString& control, int busType);

} // namespace config
