#pragma once

#include "tagdata/dashboard.h"
#include "tagdata/parameter_kind.h"

#include <QString>
#include <array>
#include <cstdint>

namespace korvane {

// Index of a catalogue row: N = 0 ... D = 31.
using ParameterIndex = int;
constexpr int kParameterCount = 32;

// Rows the operations name directly.
enum ParameterIndexes : int {
    piN = 0, piDU = 1, piDV = 2, piID = 3, piCT = 4, piCL = 5, piNS = 6, piM = 7,
    piDiX = 8, piDiY = 9, piDiZ = 10,
    piDC = 11, piJx = 12, piJy = 13, piJz = 14, piGx = 15, piGy = 16, piGz = 17,
    piRJ1 = 18, piRJ2 = 19, piRJ3 = 20, piDX = 21, piDY = 22, piDZ = 23, piR1 = 24, piR2 = 25, piR3 = 26,
    piLink = 27, piCODE = 28, piQNT = 29, piEDT = 30, piD = 31,
};

constexpr int kPartListEntries = 40;
constexpr int kPartEntryLength = 24;

// One row of the catalogue.
struct ParameterDef {
    std::int32_t area;
    std::int32_t bank;
    std::int32_t length;
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t offset;
    ParameterKind kind;
    const char* code;
    double scale;
    const char* displayFormat;
    const char* unit;
    const char* description;
};

// The constant catalogue of the 32 parameters.
extern const std::array<ParameterDef, kParameterCount> ParameterCatalogue;
const ParameterDef& parameterDef(ParameterIndex index);

// Section sets of MAIN DATA, MASS PROPERTIES, GEOMETRIC PROPERTIES (bit i = row i).
std::uint32_t sectionSet(int section);
bool isSectionMember(int section, ParameterIndex index);
// Members of a data section in grid-row order (row 1 first).
QVector<ParameterIndex> sectionMembers(int section);

// "Max length 20 characters", "Range: [0.00,655.35]" in the operator's locale, ...
QString formatRangeText(ParameterIndex index);

// Lays out one grid of the dashboard: header row, codes, tags, units, descriptions, ranges.
void fillSectionGrid(int section, Grid& grid);
// A dashboard with all four grids laid out and every value cell empty.
Dashboard makeDashboard();

} // namespace korvane
