/*
 * Checks the parameter catalogue against fixed expectations: the order of codes by index, the byte
 * layout of bank 1, the bit set and member list of each section, the range text of every row under
 * a point and a comma locale, and the grids that makeDashboard builds for each section. The helper
 * codes maps indexes to their catalogue codes so that a whole order can be compared as one joined
 * string. Range and grid texts depend on the decimal separator, so those tests install a locale
 * through LocaleGuard before formatting.
 */
#include "tagdata/catalogue.h"
#include "tagdata/conversion_error.h"
#include "locale_guard.h"
#include "print_qstring.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvane {
namespace {

// Each index goes through parameterDef, so an index outside the table throws ConversionError here
// too.
QStringList codes(const QVector<ParameterIndex>& indexes)
{
    QStringList list;
    for (ParameterIndex index : indexes)
        list << QString::fromLatin1(parameterDef(index).code);
    return list;
}

TEST(Catalogue, CodesInIndexOrder)
{
    QVector<ParameterIndex> all;
    // Every index from 0 to kParameterCount - 1 in turn, so the expected string pins both the
    // number of rows and their order.
    for (ParameterIndex i = 0; i < kParameterCount; ++i)
        all << i;
    EXPECT_EQ(codes(all).join(' '),
              "N DU DV ID CT CL NS M DiX DiY DiZ DC Jx Jy Jz Gx Gy Gz RJ1 RJ2 RJ3 DX DY DZ R1 R2 R3 "
              "Link CODE QNT EDT D");
}

// Bank 1 rows follow each other without gaps from N at 0 to the end of Link at 385.
TEST(Catalogue, BankOneIsContiguous)
{
    QVector<const ParameterDef*> bankOne;
    for (const ParameterDef& def : ParameterCatalogue) {
        if (def.area == 1 && def.bank == 1)
            bankOne << &def;
    }
    // Sorting by offset lets the loop check that each row starts exactly where the previous one
    // ended; a row at offset 0 with length 20 requires the next one at offset 20, and a gap or
    // overlap fails on that row's code.
    std::sort(bankOne.begin(), bankOne.end(), [](auto a, auto b) { return a->offset < b->offset; });
    int next = 0;
    for (const ParameterDef* def : bankOne) {
        EXPECT_EQ(def->offset, next) << def->code;
        next = def->offset + def->length;
    }
    // next ends one past the last byte, so 386 means the last bank 1 row, Link, ends at byte 385.
    EXPECT_EQ(next, 386);
}

TEST(Catalogue, OtherBanksAndCounters)
{
    EXPECT_EQ(parameterDef(piID).bank, 4);
    EXPECT_EQ(parameterDef(piDC).bank, 2);
    EXPECT_EQ(parameterDef(piDC).offset, 0);
    EXPECT_EQ(parameterDef(piCL).kind, pkCounter);
    EXPECT_EQ(parameterDef(piNS).kind, pkCounter);
    const ParameterDef& d = parameterDef(piD);
    EXPECT_EQ(d.bank, 3);
    // The part list entries sit back to back with equal length, so the last one starts at offset +
    // (kPartListEntries - 1) * length and ends one byte before offset + kPartListEntries * length;
    // 959 - 936 + 1 gives an entry length of 24.
    EXPECT_EQ(d.offset + (kPartListEntries - 1) * d.length, 936);
    EXPECT_EQ(d.offset + kPartListEntries * d.length - 1, 959);
    EXPECT_EQ(parameterDef(piQNT).maximum, 1023);
    EXPECT_EQ(parameterDef(piEDT).minimum, 1);
    EXPECT_EQ(parameterDef(piEDT).maximum, 2);
}

TEST(Catalogue, IndexOutsideTheTableIsAnError)
{
    EXPECT_THROW(parameterDef(-1), ConversionError);
    EXPECT_THROW(parameterDef(kParameterCount), ConversionError);
}

TEST(Catalogue, SectionSets)
{
    // One bit per parameter index: 0x8000FFF holds bits 0 to 11 (N to DC) and bit 27 (Link),
    // matching the member list checked below; the part list rows belong to no set.
    EXPECT_EQ(sectionSet(snMainData), 0x8000FFFU);
    EXPECT_EQ(sectionSet(snMassProperties), 0x1FF000U);
    EXPECT_EQ(sectionSet(snGeomProperties), 0x7E00000U);
    EXPECT_EQ(sectionSet(snPartList), 0U);
    EXPECT_EQ(codes(sectionMembers(snMainData)).join(' '), "N DU DV ID CT CL NS M DiX DiY DiZ DC Link");
    EXPECT_EQ(codes(sectionMembers(snMassProperties)).join(' '), "Jx Jy Jz Gx Gy Gz RJ1 RJ2 RJ3");
    EXPECT_EQ(codes(sectionMembers(snGeomProperties)).join(' '), "DX DY DZ R1 R2 R3");
    EXPECT_TRUE(sectionMembers(snPartList).isEmpty());
}

// One expected range text shared by all listed codes, once for the point locale and once for the
// comma locale.
struct RangeCase {
    QStringList codes;
    const char* point;
    const char* comma;
};

// Every row's range text in a point and a comma locale; the bounds' separator stays a comma.
TEST(Catalogue, RangeTextsInBothLocales)
{
    const RangeCase cases[] = {
        {{"N"}, "Max length 20 characters", "Max length 20 characters"},
        {{"DU"}, "Max length 128 characters", "Max length 128 characters"},
        {{"Link"}, "Max length 192 characters", "Max length 192 characters"},
        {{"CODE"}, "Max length 20 characters", "Max length 20 characters"},
        {{"EDT"}, "Max length 2 characters", "Max length 2 characters"},
        {{"D"}, "Max length 24 characters", "Max length 24 characters"},
        {{"DV", "DC"}, "Format: DD-MM-YYYY_00-00-00 V. xx", "Format: DD-MM-YYYY_00-00-00 V. xx"},
        {{"ID"}, "Range: [0,255]", "Range: [0,255]"},
        {{"CT", "CL", "NS"}, "Range: [0,16000000]", "Range: [0,16000000]"},
        {{"QNT"}, "Range: [0,1023]", "Range: [0,1023]"},
        {{"M"}, "Range: [0.00,655.35]", "Range: [0,00,655,35]"},
        {{"DiX", "DiY", "DiZ", "Jx", "Jy", "Jz"}, "Range: [0.0,6553.5]", "Range: [0,0,6553,5]"},
        {{"Gx", "Gy", "Gz", "DX", "DY", "DZ"}, "Range: [-3276.8,3276.7]", "Range: [-3276,8,3276,7]"},
        {{"RJ1", "RJ2", "RJ3", "R1", "R2", "R3"}, "Range: [-3.2768,3.2767]", "Range: [-3,2768,3,2767]"},
    };
    // Counts every row matched by some case; a row listed in no case leaves it below
    // kParameterCount, a row listed twice pushes it above.
    int covered = 0;
    for (const RangeCase& c : cases) {
        for (ParameterIndex i = 0; i < kParameterCount; ++i) {
            if (!c.codes.contains(QString::fromLatin1(parameterDef(i).code)))
                continue;
            ++covered;
            {
                test::LocaleGuard locale(test::pointLocale());
                EXPECT_EQ(formatRangeText(i), c.point) << parameterDef(i).code;
            }
            test::LocaleGuard locale(test::commaLocale());
            EXPECT_EQ(formatRangeText(i), c.comma) << parameterDef(i).code;
        }
    }
    EXPECT_EQ(covered, kParameterCount);
}

TEST(Catalogue, DataSectionGrids)
{
    test::LocaleGuard locale(test::pointLocale());
    const Dashboard dashboard = makeDashboard();
    const Grid& main = dashboard.grid(snMainData);
    // 14 rows are the header plus the 13 main data members; below the header each row holds the
    // member at one less than its row, e.g. M, index 7, in row 8.
    ASSERT_EQ(main.rowCount(), 14);
    ASSERT_EQ(main.columnCount(), 5);
    const QStringList header{"Parameter", "Value", "Unit", "Description", "Range/Format"};
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(main.text(0, column), header[column]);
    // The header row carries no parameter, marked -1; data rows carry the index of their
    // parameter.
    EXPECT_EQ(main.rowTag(0), -1);
    EXPECT_EQ(main.rowTag(12), piDC);
    EXPECT_EQ(main.rowTag(13), piLink);
    EXPECT_EQ(main.text(13, 0), "Link");
    EXPECT_EQ(main.text(13, 3), "Link to documents folder");
    EXPECT_EQ(main.text(8, 0), "M");
    EXPECT_EQ(main.text(8, 1), "");
    EXPECT_EQ(main.text(8, 2), "kg");
    EXPECT_EQ(main.text(8, 3), "Mass");
    EXPECT_EQ(main.text(8, 4), "Range: [0.00,655.35]");

    const Grid& mass = dashboard.grid(snMassProperties);
    // Header plus the 9 mass members; row 9 is RJ3, whose index is 20 in the order checked above.
    ASSERT_EQ(mass.rowCount(), 10);
    EXPECT_EQ(mass.text(1, 0), "Jx");
    EXPECT_EQ(mass.text(1, 2), "kg cm^2");
    EXPECT_EQ(mass.text(9, 0), "RJ3");
    EXPECT_EQ(mass.rowTag(9), 20);
    EXPECT_EQ(mass.text(4, 3), "Center of mass X coordinate");

    const Grid& geom = dashboard.grid(snGeomProperties);
    // Header plus the 6 geometry members, starting with DX at index 21.
    ASSERT_EQ(geom.rowCount(), 7);
    EXPECT_EQ(geom.text(1, 0), "DX");
    EXPECT_EQ(geom.rowTag(1), 21);
    EXPECT_EQ(geom.text(6, 0), "R3");
    EXPECT_EQ(geom.text(6, 2), "rad");
}

TEST(Catalogue, PartListGrid)
{
    const Dashboard dashboard = makeDashboard();
    const Grid& parts = dashboard.grid(snPartList);
    // Header plus the 40 entries D1 to D40; here the parameter comes from the column tag, so every
    // row tag is -1 and the Item column has none either.
    ASSERT_EQ(parts.rowCount(), 41);
    ASSERT_EQ(parts.columnCount(), 4);
    EXPECT_EQ(QStringList(parts.cells[0].begin(), parts.cells[0].end()),
              QStringList({"Item", "Ordering Code", "Quantity", "Edition"}));
    EXPECT_EQ(parts.text(1, 0), "D1");
    EXPECT_EQ(parts.text(40, 0), "D40");
    EXPECT_EQ(parts.columnTags, QVector<int>({-1, piCODE, piQNT, piEDT}));
    for (int row = 0; row < parts.rowCount(); ++row)
        EXPECT_EQ(parts.rowTag(row), -1) << row;
}

TEST(Catalogue, OnlyMainDataVisibleAndRelayoutKeepsValues)
{
    Dashboard dashboard = makeDashboard();
    // Only the main data section starts visible and active.
    EXPECT_EQ(dashboard.sectionVisible, (std::array<bool, 4>{true, false, false, false}));
    EXPECT_EQ(dashboard.activeSection, snMainData);
    Grid& main = dashboard.grid(snMainData);
    main.setText(1, 1, "kept");
    // Filling an existing grid again keeps the value already typed in its cells.
    fillSectionGrid(snMainData, main);
    EXPECT_EQ(main.text(1, 1), "kept");
}

} // namespace
} // namespace korvane
