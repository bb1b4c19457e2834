/*
 * Maps dashboard rows and columns to the element names the export writes: thirteen main-data rows
 * in row order, two of them with a second version element, and three part-list fields on columns 1
 * to 3.
 */
#include "xml/dashboard_layout.h"

namespace korvane {

const std::array<MainDataElement, 13> kMainDataElements{{
    {piN, "Name", nullptr},
    {piDU, "Description", nullptr},
    {piDV, "LastEdit", "LastEditVersion"},
    {piID, "ID", nullptr},
    {piCT, "TargetCycle", nullptr},
    {piCL, "WorkCycle", nullptr},
    {piNS, "WriteOperations", nullptr},
    {piM, "Mass", nullptr},
    {8, "DiX", nullptr},
    {9, "DiY", nullptr},
    {10, "DiZ", nullptr},
    {piDC, "CreationDate", "CreationVersion"},
    {piLink, "Link", nullptr},
}};

const std::array<PartFieldElement, 3> kPartFieldElements{{
    {piCODE, 1, "PartListName"},
    {piQNT, 2, "Quantity"},
    {piEDT, 3, "Edition"},
}};

QByteArray entryElementName(int entry)
{
    return "D" + QByteArray::number(entry);
}

} // namespace korvane
