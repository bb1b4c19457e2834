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
    qsizetype offset = -1;     // where its (first) element starts in the parsed text; -1 when missing
};

// Every value of a dashboard file in the order of the import's walk: the 13 MAIN DATA rows,
// the MASS and GEOMETRIC PROPERTIES rows, then 3 values per part-list entry, numbers with the
// operator's decimal separator whichever the file holds. The document is only read; nothing
// is created.
QVector<FileValue> readFileValues(const pugi::xml_node& root);

// By SectionNumber: true when every value element of the section is there and empty, as a
// user-mode export leaves MASS PROPERTIES, GEOMETRIC PROPERTIES and the part list. A section
// whose elements are missing is not empty: its elements were named otherwise.
std::array<bool, kSectionCount> emptySections(const QVector<FileValue>& values);

// By SectionNumber: for a section none of whose value elements is there, one line saying what
// its element holds instead ("MASS PROPERTIES section (child element 3 of the root): none of its
// elements is there; it holds jx, jy, jz, ... instead"); empty for every other section.
std::array<QString, kSectionCount> sectionsWithoutElements(const pugi::xml_node& root,
                                                          const QVector<FileValue>& values);

} // namespace korvane
