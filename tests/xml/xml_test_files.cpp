/*
 * Builds the dashboards and files that the XML tests share: a dashboard with every value cell
 * filled, a copy of it with numbers in the operator's locale, file reading and writing, an export
 * with the shipped template, element replacement in raw bytes, and a flat list of value cells.
 * fullDashboard feeds exportFullDashboard, and valueCells is how the tests compare whole
 * dashboards.
 */
#include "xml/xml_test_files.h"

#include "support/recording_operator.h"
#include "tagdata/catalogue.h"
#include "tagdata/conversions.h"
#include "xml/dashboard_xml.h"

#include <QFile>
#include <gtest/gtest.h>

namespace korvane::test {

namespace {

// One text per Main data row, in row order; fullDashboard passes a count of 13, which must match
// this list's length, just as 9 and 6 match the two lists below.
const char* const kMainValues[] = {
    "Shaft-1/B_2.5", "Main drive shaft", "12-07-2023_00-00-00 V. 05", "42", "16000000", "1234", "56",
    "655.35", "1.5", "6553.5", "0.0", "01-01-2020_00-00-00 V. 01", "\\\\server\\docs\\shaft",
};
const char* const kMassValues[] = {"12.3", "0.1", "6553.5", "-3276.8", "3276.7", "0.0", "-3.2768", "3.2767", "0.1234"};
const char* const kGeomValues[] = {"100.0", "-20.5", "3276.7", "1.5708", "-1.5708", "0.0000"};
// Indexed by entry % 7, so entry 1 gets B, entry 6 gets BJ and entry 7 wraps to A.
const char* const kEditions[] = {"A", "B", "Z", "AA", "AZ", "BA", "BJ"};

void fillColumn(Grid& grid, const char* const* values, int count)
{
    for (int row = 1; row <= count; ++row)
        grid.setText(row, 1, QString::fromLatin1(values[row - 1]));
}

} // namespace

QString shippedTemplatePath()
{
    // KORVANE_BIN_DIR must expand to a string literal, since it is joined to the file name at
    // compile time.
    return QStringLiteral(KORVANE_BIN_DIR "/XMLTemplate.xml");
}

Dashboard fullDashboard()
{
    Dashboard dashboard = makeDashboard();
    fillColumn(dashboard.grid(snMainData), kMainValues, 13);
    fillColumn(dashboard.grid(snMassProperties), kMassValues, 9);
    fillColumn(dashboard.grid(snGeomProperties), kGeomValues, 6);
    Grid& parts = dashboard.grid(snPartList);
    for (int entry = 1; entry <= kPartListEntries; ++entry) {
        // Entry 7 gets the code PART-007/X, quantity 175 and edition A; the three-digit number
        // keeps every code distinct.
        parts.setText(entry, 1, QStringLiteral("PART-%1/X").arg(entry, 3, 10, QLatin1Char('0')));
        parts.setText(entry, 2, QString::number(entry * 25));
        parts.setText(entry, 3, QString::fromLatin1(kEditions[entry % 7]));
    }
    return dashboard;
}

Dashboard localized(Dashboard dashboard)
{
    // Only the three value sections pass through cellTextFromFile; the part list keeps its texts.
    for (const int section : {snMainData, snMassProperties, snGeomProperties}) {
        const QVector<ParameterIndex> members = sectionMembers(section);
        Grid& grid = dashboard.grid(section);
        for (int row = 1; row <= members.size(); ++row)
            grid.setText(row, 1, cellTextFromFile(members[row - 1], grid.text(row, 1)));
    }
    return dashboard;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // An ASSERT in this void helper ends only the helper, not the calling test, so the caller goes
    // on even if the write failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array rather than a failure.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray exportFullDashboard(const QString& path)
{
    RecordingOperator op;
    // EXPECT rather than ASSERT, so a failed export still returns whatever the file holds, or
    // empty bytes.
    EXPECT_TRUE(exportDashboardFile(path, shippedTemplatePath(), fullDashboard(), QStringLiteral("E0040100AABBCC"), op));
    return readFile(path);
}

QByteArray replaceElement(QByteArray bytes, const QByteArray& name, const QByteArray& replacement)
{
    // Only a start tag without attributes matches. The end tag is searched from the start tag on,
    // and the replaced span ends after it: for "<N>ab</N>" at offset 0, end is 5 and the length
    // replaced is 5 + 4 - 0 = 9.
    const qsizetype start = bytes.indexOf("<" + name + ">");
    const QByteArray endTag = "</" + name + ">";
    const qsizetype end = bytes.indexOf(endTag, start);
    EXPECT_TRUE(start >= 0 && end > start) << name.constData();
    return bytes.replace(start, end + endTag.size() - start, replacement);
}

QStringList valueCells(const Dashboard& dashboard)
{
    QStringList cells;
    for (int section = 0; section < kSectionCount; ++section) {
        const Grid& grid = dashboard.grid(section);
        // The part list compares its code, quantity and edition columns, the other grids only
        // their value column; rows start at 1, as fillColumn fills them.
        const int lastColumn = section == snPartList ? 3 : 1;
        for (int row = 1; row < grid.rowCount(); ++row) {
            for (int column = 1; column <= lastColumn; ++column)
                cells << grid.text(row, column);
        }
    }
    return cells;
}

} // namespace korvane::test
