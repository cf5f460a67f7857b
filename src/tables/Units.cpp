/*
 * Keeps parallel tables of unit names, all indexed by one table index, and converts between the
 * meter's flow unit codes and that index. CurrentUnits looks its names up in these tables. The
 * flow code picks the flow, total, velocity and size names together, while temperature and
 * pressure codes index their own short tables.
 */
#include "tables/Units.h"

namespace tables {

// Entry i of the flow, total, velocity and size tables belongs to table index i, so all four must
// keep 25 entries in the same order.
const QStringList& FlowUnitNames() {
    static const QStringList names{
        "SCFM",   "SCFH",  "NM3/Hr", "NM3/Min", "KG/Hr", "KG/Min", "KG/Sec", "LB/Hr", "LB/Min",
        "LB/Sec", "NLPH",  "NLPM",   "MMSCFD",  "LBS/D", "SLPM",   "NLPS",   "MSCFD", "SM3/Hr",
        "MT/Hr",  "NM3/D", "MMSCFM", "SCFD",    "MCFD",  "SM3/M",  "SM3/D"};
    return names;
}

// Each total unit is its flow unit without the time part: index 1 "SCFH" gives "SCF".
const QStringList& TotalUnitNames() {
    static const QStringList names{"SCF", "SCF", "NM3",  "NM3", "KG",  "KG",    "KG",
                                   "LB",  "LB",  "LB",   "NLP", "NLP", "MMSCF", "LB",
                                   "SL",  "NL",  "MSCF", "SM3", "MT",  "NM3",   "MMSCF",
                                   "SCF", "MCF", "SM3",  "SM3"};
    return names;
}

const QStringList& VelocityUnitNames() {
    static const QStringList names{
        "SFT/Min", "SFT/Hr", "NM/Hr",  "M/Min",  "NM/Hr", "NM/Min", "NM/Sec", "SFT/Hr", "SFT/Min",
        "SFT/Sec", "NM/Hr",  "NM/Min", "MMSFPD", "SFT/D", "NM/Min", "NM/Sec", "MSFPD",  "NM/Hr",
        "MT/Hr",   "NM/D",   "MMSFPM", "SFPD",   "MFPD",  "SMPM",   "SMPD"};
    return names;
}

const QStringList& SizeUnitNames() {
    static const QStringList names{"In", "In", "mm", "mm", "mm", "mm", "mm", "In", "In",
                                   "In", "mm", "mm", "In", "In", "mm", "mm", "In", "mm",
                                   "mm", "mm", "In", "In", "In", "mm", "mm"};
    return names;
}

const QStringList& TempUnitNames() {
    static const QStringList names{"Deg F", "Deg C"};
    return names;
}

const QStringList& PressUnitNames() {
    static const QStringList names{"mmHG", "Psia", "Bara"};
    return names;
}

// Later codes shift down by three to close the gap left by codes 12 to 14: code 15 gives index 12
// ("MMSCFD"), and code 27 gives 24 ("SM3/D").
int UnitIndexOfCode(int code) {
    if (code < 0 || code > 27) {
        return -1;
    }
    if (code <= 11) {
        return code;
    }
    if (code <= 14) {
        return 0;
    }
    return code - 3;
}

int UnitCodeOfIndex(int index) {
    if (index < 0 || index >= kFlowUnitCount) {
        return -1;
    }
    // This undoes UnitIndexOfCode for codes outside 12 to 14: index 12 gives 15. Index 0 gives 0,
    // so a code of 12 to 14 is not returned.
    return index <= 11 ? index : index + 3;
}

void CurrentUnits::applyFlowCode(int meterCode) {
    const int index = UnitIndexOfCode(meterCode);
    if (index < 0) {
        return;
    }
    // This is reached only with an index from 0 to 24, so at() stays in range and the code and all
    // four names change together.
    FlowUnitCode = index;
    FlowUnit = FlowUnitNames().at(index);
    TotalUnit = TotalUnitNames().at(index);
    VelocityUnit = VelocityUnitNames().at(index);
    SizeUnit = SizeUnitNames().at(index);
}

void CurrentUnits::applyTempCode(int code) {
    TempUnitCode = code;
    if (code >= 0 && code < TempUnitNames().size()) {
        TempUnit = TempUnitNames().at(code);
    }
}

void CurrentUnits::applyPressCode(int code) {
    PressUnitCode = code;
    if (code >= 0 && code < PressUnitNames().size()) {
        PressUnit = PressUnitNames().at(code);
    }
}

QString CurrentUnits::nameOf(UnitKind kind) const {
    switch (kind) {
    case UnitKind::Flow:
        return FlowUnit;
    case UnitKind::Total:
        return TotalUnit;
    case UnitKind::Temperature:
        return TempUnit;
    case UnitKind::Velocity:
        return VelocityUnit;
    case UnitKind::Size:
        return SizeUnit;
    case UnitKind::Pressure:
        return PressUnit;
    // None and Own have no current unit, so they fall through to an empty string.
    case UnitKind::None:
    case UnitKind::Own:
        break;
    }
    return {};
}

} // namespace tables
