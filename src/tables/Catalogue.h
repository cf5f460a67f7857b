#pragma once

#include "tables/Units.h"

#include <QString>

#include <array>
#include <optional>

namespace tables {

// How a parameter's value is written by the meter.
enum class ValueFormat { Float, Text, Code, Unsigned, Signed, Long };

struct CatalogueRow {
    QString name;
    ValueFormat format = ValueFormat::Float;
    UnitKind unitKind = UnitKind::None;
    QString unit; // for UnitKind::Own
    QString mask; // empty: no mask
    int parameter = -1;
};

// Describes the meter parameters the program reads by number; rows 0..279.
class ParameterCatalogue {
public:
    static constexpr int kSize = 280;

    ParameterCatalogue();

    // The row for a parameter, if the catalogue describes it.
    [[nodiscard]] std::optional<CatalogueRow> row(int parameter) const;

private:
    std::array<std::optional<CatalogueRow>, kSize> m_rows{};
};

// The parameters the data logger offers, in the order it offers them.
[[nodiscard]] const std::array<int, 7>& LoggedParameters();

// A display row gives a reading its mask and its unit.
struct DisplayRow {
    QString name;
    int parameter = -1;
    UnitKind unitKind = UnitKind::None;
    QString mask;
};

class DisplayRows {
public:
    static constexpr int kFlow = 0;
    static constexpr int kTotal = 8;
    static constexpr int kGasTemp = 10;
    static constexpr int kElapsedTime = 14;

    DisplayRows();
    [[nodiscard]] std::optional<DisplayRow> row(int index) const;

private:
    std::array<std::optional<DisplayRow>, 16> m_rows{};
};

} // namespace tables
