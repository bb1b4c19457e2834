#pragma once

#include "tagdata/catalogue.h"

#include <QByteArray>
#include <array>

namespace korvane {

// Root children by position: the header element, then one element per section.
constexpr int kHeaderPosition = 0;
constexpr int sectionPosition(int section) { return section + 1; }

// A value element of the main-data element. The two date-version rows take two elements:
// the date word and the "V. xx" words.
struct MainDataElement {
    ParameterIndex index;
    const char* element;
    const char* versionElement; // nullptr for single-element rows
};
// In grid-row order: row 1 first.
extern const std::array<MainDataElement, 13> kMainDataElements;

// A value element of a part-list entry and the part-list column it fills.
struct PartFieldElement {
    ParameterIndex index;
    int column;
    const char* element;
};
extern const std::array<PartFieldElement, 3> kPartFieldElements;

// "D1" .. "D40".
QByteArray entryElementName(int entry);

} // namespace korvane
