/*
 * Holds the constant table of the 32 tag parameters and lays out the dashboard's four grids from
 * it. Each data section is a bit mask over catalogue rows. sectionMembers turns a mask into the
 * rows of its grid in catalogue order. fillDataSection then writes one grid row per member with
 * its code, unit, description and range, and tags the row with its catalogue index so a value cell
 * can later be traced back to its parameter. The part list tags its columns instead, and
 * makeDashboard runs the layout for every section with all value cells left empty.
 */
#include "tagdata/catalogue.h"

#include "tagdata/conversion_error.h"
#include "tagdata/conversions.h"

namespace korvane {

const std::array<ParameterDef, kParameterCount> ParameterCatalogue = {{
    // area, bank, length, minimum, maximum, offset, kind, code, scale, displayFormat, unit, description
    {1, 1, 20, 0, 20, 0, pkText, "N", 0.0, "%s", "-", "Name"},
    {1, 1, 128, 0, 128, 20, pkText, "DU", 0.0, "%s", "-", "Description"},
    {1, 1, 5, 5, 5, 148, pkDateVersion, "DV", 0.0, "%s", "-", "User latest date and version"},
    {1, 4, 2, 0, 255, 0, pkUnsigned, "ID", 1.0, "%.0f", "-", "User ID"},
    {1, 1, 3, 0, 16000000, 153, pkUnsigned, "CT", 1.0, "%.0f", "-", "Target cycles"},
    {2, 1, 48, 0, 16000000, 0, pkCounter, "CL", 1.0, "%.0f", "-", "Working cycles"},
    {3, 1, 48, 0, 16000000, 0, pkCounter, "NS", 1.0, "%.0f", "-", "Writing cycles"},
    {1, 1, 2, 0, 65535, 156, pkScaled, "M", 0.01, "%.2f", "kg", "Mass"},
    {1, 1, 2, 0, 65535, 158, pkScaled, "DiX", 0.1, "%.1f", "mm", "X dimension"},
    {1, 1, 2, 0, 65535, 160, pkScaled, "DiY", 0.1, "%.1f", "mm", "Y dimension"},
    {1, 1, 2, 0, 65535, 162, pkScaled, "DiZ", 0.1, "%.1f", "mm", "Z dimension"},
    {1, 2, 5, 5, 5, 0, pkDateVersion, "DC", 0.1, "%s", "-", "Creation date and version"},
    {1, 1, 2, 0, 65535, 164, pkScaled, "Jx", 0.1, "%.1f", "kg cm^2", "X moment of inertia"},
    {1, 1, 2, 0, 65535, 166, pkScaled, "Jy", 0.1, "%.1f", "kg cm^2", "Y moment of inertia"},
    {1, 1, 2, 0, 65535, 168, pkScaled, "Jz", 0.1, "%.1f", "kg cm^2", "Z moment of inertia"},
    {1, 1, 2, -32768, 32767, 170, pkScaled, "Gx", 0.1, "%.1f", "mm", "Center of mass X coordinate"},
    {1, 1, 2, -32768, 32767, 172, pkScaled, "Gy", 0.1, "%.1f", "mm", "Center of mass Y coordinate"},
    {1, 1, 2, -32768, 32767, 174, pkScaled, "Gz", 0.1, "%.1f", "mm", "Center of mass Z coordinate"},
    {1, 1, 2, -32768, 32767, 176, pkScaled, "RJ1", 0.0001, "%.4f", "rad", "Main axis of inertia angle A"},
    {1, 1, 2, -32768, 32767, 178, pkScaled, "RJ2", 0.0001, "%.4f", "rad", "Main axis of inertia angle B"},
    {1, 1, 2, -32768, 32767, 180, pkScaled, "RJ3", 0.0001, "%.4f", "rad", "Main axis of inertia angle C"},
    {1, 1, 2, -32768, 32767, 182, pkScaled, "DX", 0.1, "%.1f", "mm", "Total length in X dimension"},
    {1, 1, 2, -32768, 32767, 184, pkScaled, "DY", 0.1, "%.1f", "mm", "Total length in Y dimension"},
    {1, 1, 2, -32768, 32767, 186, pkScaled, "DZ", 0.1, "%.1f", "mm", "Total length in Z dimension"},
    {1, 1, 2, -32768, 32767, 188, pkScaled, "R1", 0.0001, "%.4f", "rad", "Orientation angle A"},
    {1, 1, 2, -32768, 32767, 190, pkScaled, "R2", 0.0001, "%.4f", "rad", "Orientation angle B"},
    {1, 1, 2, -32768, 32767, 192, pkScaled, "R3", 0.0001, "%.4f", "rad", "Orientation angle C"},
    {1, 1, 192, 0, 192, 194, pkText, "Link", 0.0, "%s", "-", "Link to documents folder"},
    {1, 3, 20, 1, 20, 0, pkText, "CODE", 0.0, "%s", "-", "Ordering code"},
    {1, 3, 2, 0, 1023, 0, pkUnsigned, "QNT", 1.0, "%.0f", "-", "Quantity"},
    {1, 3, 1, 1, 2, 0, pkText, "EDT", 0.0, "%s", "-", "Edition"},
    {1, 3, 24, 1, 24, 0, pkText, "D", 0.0, "%s", "-", "Full part data"},
}};

namespace {

// Bit i set means catalogue row i belongs to the section. For example, 0x1FF000 sets bits 12 to
// 20, so MASS PROPERTIES holds Jx to RJ3. The part list has no mask here, so sectionSet gives it
// 0.
constexpr std::array<std::uint32_t, 3> kSectionSets = {0x8000FFF, 0x1FF000, 0x7E00000};

const QStringList kSectionHeader = {"Parameter", "Value", "Unit", "Description", "Range/Format"};
const QStringList kPartListHeader = {"Item", "Ordering Code", "Quantity", "Edition"};

// Grid rows follow the order of sectionMembers, and row 0 is the header. The Value column (1) is
// left empty for a read to fill. The header row and every column get tag -1, so only the data rows
// map to a catalogue index.
void fillDataSection(int section, Grid& grid)
{
    const QVector<ParameterIndex> members = sectionMembers(section);
    grid.resize(int(members.size()) + 1, int(kSectionHeader.size()));
    for (int column = 0; column < grid.columnCount(); ++column) {
        grid.setText(0, column, kSectionHeader[column]);
        grid.columnTags[column] = -1;
    }
    grid.rowTags[0] = -1;
    for (int row = 1; row < grid.rowCount(); ++row) {
        const ParameterIndex index = members[row - 1];
        const ParameterDef& def = parameterDef(index);
        // This row tag is what cellParameterIndex reads to learn which parameter a value cell
        // edits.
        grid.rowTags[row] = index;
        grid.setText(row, 0, QString::fromLatin1(def.code));
        grid.setText(row, 2, QString::fromLatin1(def.unit));
        grid.setText(row, 3, QString::fromLatin1(def.description));
        grid.setText(row, 4, formatRangeText(index));
    }
}

// Lays out 40 entry rows under a header. Here the columns carry the catalogue index (CODE, QNT,
// EDT) and every row tag is -1, the reverse of a data section, because each entry row holds the
// same three parameters. Row r is labelled D<r>, from D1 to D40.
void fillPartList(Grid& grid)
{
    grid.resize(kPartListEntries + 1, int(kPartListHeader.size()));
    for (int column = 0; column < grid.columnCount(); ++column)
        grid.setText(0, column, kPartListHeader[column]);
    grid.columnTags = {-1, piCODE, piQNT, piEDT};
    for (int row = 0; row < grid.rowCount(); ++row) {
        grid.rowTags[row] = -1;
        if (row > 0)
            grid.setText(row, 0, QStringLiteral("D%1").arg(row));
    }
}

} // namespace

// Every index is range-checked, so a bad tag from a grid becomes a ConversionError that the
// calling operation reports, rather than a read past the table.
const ParameterDef& parameterDef(ParameterIndex index)
{
    if (index < 0 || index >= kParameterCount)
        throw ConversionError(QStringLiteral("No catalogue row has the index %1").arg(index));
    return ParameterCatalogue[std::size_t(index)];
}

// An unknown section, the part list included, gives the empty mask, so isSectionMember is false
// for it and sectionMembers is empty.
std::uint32_t sectionSet(int section)
{
    if (section < 0 || section >= int(kSectionSets.size()))
        return 0;
    return kSectionSets[std::size_t(section)];
}

bool isSectionMember(int section, ParameterIndex index)
{
    // The index check comes first so that the shift never runs with a negative or too large count.
    return index >= 0 && index < kParameterCount && (sectionSet(section) >> index) & 1U;
}

QVector<ParameterIndex> sectionMembers(int section)
{
    QVector<ParameterIndex> members;
    for (ParameterIndex index = 0; index < kParameterCount; ++index) {
        if (isSectionMember(section, index))
            members.append(index);
    }
    return members;
}

// Example: Gx spans -32768..32767 at scale 0.1 with one decimal, giving "Range: [-3276.8,3276.7]".
// A text row shows its maximum as the length, so Link gives 192 characters.
QString formatRangeText(ParameterIndex index)
{
    const ParameterDef& def = parameterDef(index);
    switch (def.kind) {
    case pkText:
        return QStringLiteral("Max length %1 characters").arg(def.maximum);
    case pkUnsigned:
    case pkScaled:
    case pkCounter:
        // The comma between the bounds stays a comma whatever the decimal separator.
        return QStringLiteral("Range: [%1,%2]")
            .arg(formatStoredValue(index, def.minimum), formatStoredValue(index, def.maximum));
    case pkDateVersion:
        return QStringLiteral("Format: DD-MM-YYYY_00-00-00 V. xx");
    }
    // Reached only for a kind the switch does not list.
    return {};
}

// A section number outside both ranges leaves the grid untouched.
void fillSectionGrid(int section, Grid& grid)
{
    if (section == snPartList)
        fillPartList(grid);
    else if (section >= snMainData && section < snPartList)
        fillDataSection(section, grid);
}

QString sectionCaption(int section)
{
    static const char* const captions[kSectionCount] = {"MAIN DATA", "MASS PROPERTIES", "GEOMETRIC PROPERTIES",
                                                        "PART LIST"};
    return QLatin1String(captions[section]);
}

Dashboard makeDashboard()
{
    Dashboard dashboard;
    for (int section = 0; section < kSectionCount; ++section)
        fillSectionGrid(section, dashboard.grid(section));
    // Only MAIN DATA starts active and visible; the other three grids are laid out but hidden.
    dashboard.activeSection = snMainData;
    dashboard.sectionVisible = {true, false, false, false};
    return dashboard;
}

} // namespace korvane
