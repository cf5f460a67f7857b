/*
 * Fills two fixed lookup tables once, at construction. ParameterCatalogue keeps rows in a 280-slot
 * array indexed by meter parameter number, and DisplayRows keeps them in a 16-slot array indexed
 * by display position. Each row() copies out a row, or gives nothing for an index out of range or
 * a slot never filled. LoggedParameters lists the parameter numbers the logger offers, and each of
 * them has a catalogue row here.
 */
#include "tables/Catalogue.h"

namespace tables {

ParameterCatalogue::ParameterCatalogue() {
    // Every row added here is Float and stores its own number. at() throws for a number outside
    // 0..279.
    const auto add = [this](int p, const char* name, UnitKind kind, const char* unit,
                            const char* mask) {
        m_rows.at(static_cast<size_t>(p)) =
            CatalogueRow{QString::fromLatin1(name), ValueFormat::Float,        kind,
                         QString::fromLatin1(unit), QString::fromLatin1(mask), p};
    };
    add(0, "Flow", UnitKind::Flow, "", "0.##");
    add(8, "FloVol", UnitKind::Own, "NM3/H", "");
    add(12, "Gas_temp", UnitKind::Temperature, "", "");
    add(15, "Csv", UnitKind::None, "", "");
    add(20, "Total", UnitKind::Total, "", "0.########");
    add(21, "ElapsedTime", UnitKind::None, "", "");
    add(117, "Tsi_volt", UnitKind::None, "", "");
}

std::optional<CatalogueRow> ParameterCatalogue::row(int parameter) const {
    // The bounds test comes before at(), so a bad number gives nullopt rather than an exception.
    if (parameter < 0 || parameter >= kSize) {
        return std::nullopt;
    }
    // A slot inside the range that was never filled is itself nullopt.
    return m_rows.at(static_cast<size_t>(parameter));
}

const std::array<int, 7>& LoggedParameters() {
    static constexpr std::array<int, 7> kList{15, 0, 8, 12, 20, 21, 117};
    return kList;
}

DisplayRows::DisplayRows() {
    // Each display row names a catalogue parameter (Flow 0, Total 20, Gas Temp 12, Elapsed Time
    // 21). The slots between them stay empty.
    m_rows.at(kFlow) =
        DisplayRow{QStringLiteral("Flow"), 0, UnitKind::Flow, QStringLiteral("0.###")};
    m_rows.at(kTotal) =
        DisplayRow{QStringLiteral("Total"), 20, UnitKind::Total, QStringLiteral("0.###")};
    m_rows.at(kGasTemp) =
        DisplayRow{QStringLiteral("Gas Temp"), 12, UnitKind::Temperature, QStringLiteral("0.0")};
    m_rows.at(kElapsedTime) =
        DisplayRow{QStringLiteral("Elapsed Time"), 21, UnitKind::Own, QStringLiteral("0.#")};
}

std::optional<DisplayRow> DisplayRows::row(int index) const {
    if (index < 0 || index >= static_cast<int>(m_rows.size())) {
        return std::nullopt;
    }
    return m_rows.at(static_cast<size_t>(index));
}

} // namespace tables
