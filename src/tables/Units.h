#pragma once

#include <QString>
#include <QStringList>

namespace tables {

// Which current unit a value is shown in.
enum class UnitKind : int {
    None = 0,
    Flow = 1,
    Total = 2,
    Temperature = 3,
    Velocity = 4,
    Size = 5,
    Own = 6, // a unit text of the row's own
    Pressure = 7,
};

inline constexpr int kFlowUnitCount = 25; // table indices 0..24

[[nodiscard]] const QStringList& FlowUnitNames();
[[nodiscard]] const QStringList& TotalUnitNames();
[[nodiscard]] const QStringList& VelocityUnitNames();
[[nodiscard]] const QStringList& SizeUnitNames();
[[nodiscard]] const QStringList& TempUnitNames();
[[nodiscard]] const QStringList& PressUnitNames();

// Meter flow unit code (0..27) to table index; codes 12 to 14 are not offered and show as 0.
// Returns -1 for a code outside 0..27.
[[nodiscard]] int UnitIndexOfCode(int code);
// Table index (0..24) to the code written to the meter; -1 outside the table.
[[nodiscard]] int UnitCodeOfIndex(int index);

// The units in force, as last read from the meter. Empty until the first refresh.
struct CurrentUnits {
    int FlowUnitCode = 0;
    QString FlowUnit;
    QString TotalUnit;
    QString VelocityUnit;
    QString SizeUnit;
    int TempUnitCode = 0;
    QString TempUnit;
    int PressUnitCode = 0;
    QString PressUnit;

    // Applies the meter's flow unit code; an unknown code leaves the names as they are.
    void applyFlowCode(int meterCode);
    // Temperature and pressure codes are kept even when they have no name.
    void applyTempCode(int code);
    void applyPressCode(int code);

    [[nodiscard]] QString nameOf(UnitKind kind) const;
};

} // namespace tables
