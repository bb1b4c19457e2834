#pragma once

#include "tagdata/catalogue.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <pugixml.hpp>

namespace korvane {

// One value of a dashboard file and the grid cell it belongs to.
struct FileValue {
    int section = snMainData;
    int row = 0;
    int column = 1;
    ParameterIndex index = -1; // -1: a section element that cannot be read
    QString label;             // how messages name the field: "Mass (M)", "Jx", "D5 PartListName"
    QString fieldCode;         // the code the import warning names: "M", "D5"
    QString text;              // the cell text; missing elements read as empty
    QStringList missing;       // the missing elements that make up this value
    QString fault;             // why the value cannot be read at all; empty when it can
    bool empty = true;         // every element of the value is empty or missing
    bool unusedEntry = false;  // a value of a part-list entry whose three values are empty
    bool endsProgressStep = false;
};

// Every value of a dashboard file in the order of the import's walk: the 13 MAIN DATA rows,
// the MASS and GEOMETRIC PROPERTIES rows, then 3 values per part-list entry, numbers with the
// operator's decimal separator whichever the file holds. The document is only read; nothing
// is created.
QVector<FileValue> readFileValues(const pugi::xml_node& root);

// By SectionNumber: true when every value of the section is empty or missing, as a user-mode
// export leaves MASS PROPERTIES, GEOMETRIC PROPERTIES and the part list.
std::array<bool, kSectionCount> emptySections(const QVector<FileValue>& values);

} // namespace korvane
