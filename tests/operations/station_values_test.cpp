// The station's own values: comma-separated files and the serial numbers.
#include "station/station_values.h"

#include "tagdata/locale_guard.h"
#include "tagdata/print_qstring.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korvane {
namespace {

// One parser case: the input text, the records it must give and the field delimiter, a comma
// unless the case names another.
struct CsvCase {
    const char* name;
    QString text;
    QVector<QStringList> records;
    QChar delimiter = QLatin1Char(',');
};

class CommaSeparated : public ::testing::TestWithParam<CsvCase> {};

// Parses with the case's delimiter and prints the parser's error when it refuses the text.
TEST_P(CommaSeparated, GivesItsRecords)
{
    QString error;
    const std::optional<QVector<QStringList>> records =
        parseCommaSeparated(GetParam().text, &error, GetParam().delimiter);
    ASSERT_TRUE(records.has_value()) << error.toStdString();
    EXPECT_EQ(*records, GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(
    Csv, CommaSeparated,
    ::testing::Values(CsvCase{"Plain", "N,DU\na,b\n", {{"N", "DU"}, {"a", "b"}}},
                      CsvCase{"NoLastLineBreak", "N,DU\na,b", {{"N", "DU"}, {"a", "b"}}},
                      CsvCase{"CrLf", "N,DU\r\na,b\r\n", {{"N", "DU"}, {"a", "b"}}},
                      CsvCase{"BlankLinesLeftOut", "N\n\na\n\n", {{"N"}, {"a"}}},
                      CsvCase{"EmptyCells", "N,DU\n,\n", {{"N", "DU"}, {"", ""}}},
                      CsvCase{"Quoted", "N\n\"a, \"\"b\"\"\nc\"\n", {{"N"}, {"a, \"b\"\nc"}}},
                      CsvCase{"QuotedEmptyKept", "N\n\"\"\n", {{"N"}, {""}}},
                      CsvCase{"BlanksKept", "N\n a \n", {{"N"}, {" a "}}},
                      // A spreadsheet's export where the decimal separator is a comma.
                      CsvCase{"Semicolons", "N;M\na;18,75\n\"b;c\";1\n", {{"N", "M"}, {"a", "18,75"}, {"b;c", "1"}},
                              QLatin1Char(';')},
                      CsvCase{"Tabs", "N\tM\na,b\t1\n", {{"N", "M"}, {"a,b", "1"}}, QLatin1Char('\t')}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCsvCase {
    const char* name;
    QString text;
    QString error;
};

class BadCommaSeparated : public ::testing::TestWithParam<BadCsvCase> {};

TEST_P(BadCommaSeparated, IsRefusedWithItsLine)
{
    QString error;
    EXPECT_FALSE(parseCommaSeparated(GetParam().text, &error).has_value());
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Csv, BadCommaSeparated,
    ::testing::Values(BadCsvCase{"OpenQuote", "N\n\"a\n", "line 2: a quoted field is not closed"},
                      BadCsvCase{"QuoteInsideField", "N\na\"b\"\n", "line 2: a quote inside a field that does not start with one"},
                      BadCsvCase{"TextAfterQuote", "N\n\"a\"b\n", "line 2: text after the closing quote of a field"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StationValues, ASerialNumberOrRowIsUsedOnlyWhenAdvanced)
{
    // Serial numbers give the same value until advance(), then the next number, from 41 to 42.
    // They are never used up.
    StationValues serial = StationValues::serialNumbers(piN, 41);
    EXPECT_EQ(stationValueText(serial.next().constFirst()), QStringLiteral("N=41"));
    EXPECT_EQ(stationValueText(serial.next().constFirst()), QStringLiteral("N=41"));
    serial.advance();
    EXPECT_EQ(stationValueText(serial.next().constFirst()), QStringLiteral("N=42"));
    EXPECT_FALSE(serial.usedUp());

    // Rows name their source from "row 2", the header being row 1. Once the last row is advanced
    // past, next() is empty and usedUp() is true.
    StationValues rows = StationValues::rows({{{piDU, "a"}}, {{piDU, "b"}}});
    EXPECT_EQ(rows.nextSource(), QStringLiteral("row 2"));
    rows.advance();
    EXPECT_EQ(rows.next().constFirst().text, QStringLiteral("b"));
    EXPECT_EQ(rows.nextSource(), QStringLiteral("row 3"));
    rows.advance();
    EXPECT_TRUE(rows.usedUp());
    EXPECT_TRUE(rows.next().isEmpty());

    // A default StationValues gives nothing and is never used up.
    EXPECT_TRUE(StationValues().next().isEmpty());
    EXPECT_FALSE(StationValues().usedUp());
}

// Writes text into path (values.csv of a test's folder).
void writeValues(const QString& path, const QByteArray& text)
{
    // The ASSERT leaves only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop the test.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

TEST(StationValues, AFileNamesItsColumnsByCode)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("values.csv");
    // The leading EF BB BF is the UTF-8 byte order mark; the first column must still be read as N,
    // so the mark is dropped before codes are matched.
    ASSERT_NO_FATAL_FAILURE(writeValues(path, "\xEF\xBB\xBFN,Link\nP-1,docs/x\n"));
    QString error;
    const auto rows = loadStationValues(path, &error);
    ASSERT_TRUE(rows.has_value()) << error.toStdString();
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->at(0).at(0).index, piN);
    EXPECT_EQ(rows->at(0).at(1).index, piLink);
    EXPECT_EQ(rows->at(0).at(1).text, QStringLiteral("docs/x"));

    ASSERT_NO_FATAL_FAILURE(writeValues(path, "N,DC,N\n"));
    EXPECT_FALSE(loadStationValues(path, &error).has_value());
    // Both header problems are reported together, each prefixed with "header row", joined by "; "
    // after the path.
    EXPECT_EQ(error, path + QStringLiteral(": header row: DC is read-only: it comes from the template; header row: N is named twice"));
}

// A values file from a spreadsheet under any locale: a number with a point or a comma takes
// the operator's separator; texts keep theirs.
TEST(StationValues, NumbersTakeEitherDecimalSeparator)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("values.csv");
    // "18,75" is quoted because the file's delimiter is a comma. N is text, so "Shaft 1.5" keeps
    // its point under either locale.
    ASSERT_NO_FATAL_FAILURE(writeValues(path, "N,M,Gx,ID\nShaft 1.5,\"18,75\",-3.5,7\n"));
    for (const bool comma : {false, true}) {
        // The guard sets the application locale for this loop pass only.
        const test::LocaleGuard locale(comma ? test::commaLocale() : test::pointLocale());
        QString error;
        const auto rows = loadStationValues(path, &error);
        ASSERT_TRUE(rows.has_value()) << error.toStdString();
        const QString point = comma ? QStringLiteral(",") : QStringLiteral(".");
        EXPECT_EQ(rows->at(0).at(0).text, QStringLiteral("Shaft 1.5"));
        EXPECT_EQ(rows->at(0).at(1).text, QStringLiteral("18") + point + QStringLiteral("75"));
        EXPECT_EQ(rows->at(0).at(2).text, QStringLiteral("-3") + point + QStringLiteral("5"));
        EXPECT_EQ(rows->at(0).at(3).text, QStringLiteral("7"));
    }
}

// Every cell of every row is checked when the file is loaded, before any tag: each bad cell is
// named with its row, line and column; a number is held as the tag will hold it.
TEST(StationValues, EveryRowIsCheckedAndHeldAsTheTagWillHoldIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("values.csv");
    ASSERT_NO_FATAL_FAILURE(writeValues(path, "N,DiX,M\nP-1,1.5,2\n\n\"Part\nwith a line break\",1.25,1\n"
                                              "A name much longer than twenty,x,1.234\nP-4,1.234,1 234\n"));
    const test::LocaleGuard locale(test::pointLocale());
    QString error;
    QStringList problems;
    // With the first option false, a value with more decimals than its parameter keeps is a
    // problem. With true, as in the second load below, it is rounded and noted. The problems list
    // receives each bad cell, and the error only counts them.
    EXPECT_FALSE(loadStationValues(path, &error, QLatin1Char(','), QStringLiteral("values.csv"), {false, &problems})
                     .has_value());
    // Seven problems are found in rows 3 to 5; row 2 has none.
    EXPECT_EQ(error, QStringLiteral("values.csv: 7 values cannot be written as given"));
    EXPECT_EQ(problems,
              QStringList({
                  "row 3, line 4, column 1 (N): Text length exceeds allowed limit (detected: 22, min: 0, max: 20)",
                  "row 3, line 4, column 2 (DiX): 1.25 has 2 decimals, DiX keeps 1: it would be stored as 1.2",
                  "row 4, line 6, column 1 (N): Text length exceeds allowed limit (detected: 30, min: 0, max: 20)",
                  "row 4, line 6, column 2 (DiX): Conversion error: input must be an number ('x' is not a valid "
                  "floating point value)",
                  "row 4, line 6, column 3 (M): 1.234 has 3 decimals, M keeps 2: it would be stored as 1.23",
                  "row 5, line 7, column 2 (DiX): 1.234 has 3 decimals, DiX keeps 1: it would be stored as 1.2",
                  "row 5, line 7, column 3 (M): Conversion error: input must be an number ('1 234' is not a valid "
                  "floating point value)",
              }));
    // Without a list the problems are joined into the error.
    EXPECT_FALSE(loadStationValues(path, &error).has_value());
    // Without a problems list, the same problems are joined after the count into the error text.
    EXPECT_TRUE(error.contains(QStringLiteral("values cannot be written as given: row 3, line 4, column 1 (N)")))
        << error.toStdString();

    ASSERT_NO_FATAL_FAILURE(writeValues(path, "N,DiX,M,ID\nP-1,1.25,1.5,007\nP-2,1.35,2,8\n"));
    QStringList notes;
    const auto rows = loadStationValues(path, &error, QLatin1Char(','), {}, {true, nullptr, &notes});
    ASSERT_TRUE(rows.has_value()) << error.toStdString();
    QStringList texts;
    for (const auto& row : *rows)
        for (const StationValue& value : row)
            texts << stationValueText(value);
    // Numbers are held as the tag will hold them: ID 007 becomes 7, M 1.5 becomes 1.50, DiX 1.25
    // becomes 1.2 and 1.35 becomes 1.4.
    EXPECT_EQ(texts, QStringList({"N=P-1", "DiX=1.2", "M=1.50", "ID=7", "N=P-2", "DiX=1.4", "M=2.00", "ID=8"}));
    // Only a value whose number changed is noted; M 1.50 and ID 7 differ from their cells in form
    // only and give no note.
    EXPECT_EQ(notes, QStringList({"row 2, line 2, column 2 (DiX): stored as 1.2",
                                  "row 3, line 3, column 2 (DiX): stored as 1.4"}));
}

} // namespace
} // namespace korvane
