/*
 * Drives the reader fixture's simulated tag through the tool's commands. A dashboard filled with
 * edge values, long patterned texts and a part list with deleted entries is written with
 * verification, then read back into a fresh dashboard and compared cell by cell. Other tests check
 * where the written bytes sit in each bank, that percent signs read from a tag stay literal, and
 * that text bytes that cannot be shown are counted in both read modes. Each test starts the reader
 * with its own TagMemory before it runs a command through ctx().
 */
#include "operations/reader_fixture.h"
#include "tagdata/conversions.h"

namespace korvane {
namespace {

// Every section value as its cell text; part-list entries 10 and 20 are left empty (deleted).
const QList<QPair<QString, QString>> kValues = {
    {"N", "Shaft-1/B_2.5"}, {"DV", "12-07-2023_00-00-00 V. 05"}, {"ID", "255"}, {"CT", "16000000"},
    {"CL", "0"}, {"NS", "0"}, {"M", "655.35"}, {"DiX", "6553.5"}, {"DiY", "0.0"}, {"DiZ", "12.3"},
    {"DC", "01-02-2020_00-00-00 V. 01"}, {"Jx", "1.5"}, {"Jy", "6553.5"}, {"Jz", "0.1"}, {"Gx", "-12.3"},
    {"Gy", "-3276.8"}, {"Gz", "3276.7"}, {"RJ1", "-3.2768"}, {"RJ2", "3.2767"}, {"RJ3", "0.0001"},
    {"DX", "-0.1"}, {"DY", "100.0"}, {"DZ", "0.0"}, {"R1", "1.0000"}, {"R2", "-1.5708"}, {"R3", "0.0000"},
};

// Long texts whose 64-byte chunks differ, so a chunk at the wrong place shows.
QString patternText(int length, int seed)
{
    // The alphabet holds 40 characters, and character i is alphabet[(i + seed) % 40]. Because 64 %
    // 40 is 24, each 64-character chunk starts at a different letter: with seed 7, chunk 0 starts
    // at 'H' and chunk 1 at index (64 + 7) % 40 = 31, the digit '5'.
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./");
    QString text;
    for (int i = 0; i < length; ++i)
        text.append(alphabet.at((i + seed) % alphabet.size()));
    return text;
}

// Linear search over every parameter definition, comparing its code as Latin-1 text; gives -1 when
// no definition has the code.
ParameterIndex indexOfCode(const QString& code)
{
    for (int index = 0; index < kParameterCount; ++index)
        if (QLatin1String(parameterDef(index).code) == code)
            return index;
    return -1;
}

class RoundTrip : public ReaderFixture {
protected:
    // Fills every kValues cell, DU with 128 and Link with 192 patterned characters, and each
    // part-list entry except 10 and 20. Entries 3 and 40 are then overwritten with the values
    // whose bytes BytesLandWhereTheTagLayoutPutsThem checks.
    void fillDashboard()
    {
        for (const auto& [code, text] : kValues)
            setValue(indexOfCode(code), text);
        setValue(piDU, patternText(128, 3));
        setValue(piLink, patternText(192, 7));
        Grid& parts = dashboard.grid(snPartList);
        for (int entry = 1; entry <= kPartListEntries; ++entry) {
            // Entries 10 and 20 stay empty, so the write has to clear the 'X' and 'Y' data that
            // usedTag puts there.
            if (entry == 10 || entry == 20)
                continue;
            parts.setText(entry, 1, QStringLiteral("P-%1").arg(entry));
            // Every fourth entry gets an empty quantity; the others get entry * 25, so entry 7
            // holds 175 and entry 8 holds nothing.
            parts.setText(entry, 2, entry % 4 == 0 ? QString() : QString::number(entry * 25));
            parts.setText(entry, 3, editionText(entry));
        }
        parts.setText(3, 1, QStringLiteral("ABC"));
        parts.setText(3, 2, QStringLiteral("5"));
        parts.setText(3, 3, QStringLiteral("B"));
        parts.setText(40, 2, QStringLiteral("1023"));
        parts.setText(40, 3, QStringLiteral("BJ"));
        // Every cell as typed by the operator, the empty entries 10 and 20 too: a section write
        // sends only what was touched.
        for (int section = 0; section < kSectionCount; ++section)
            for (int row = 1; row < dashboard.grid(section).rowCount(); ++row)
                dashboard.grid(section).setOrigin(row, ValueOrigin::Edited);
    }
    // Writes column 1 of the row that holds the parameter, in the section that holds it.
    void setValue(ParameterIndex index, const QString& text)
    {
        dashboard.grid(sectionOf(index)).setText(rowOf(index), 1, text);
    }
    // A tag whose entries 10 and 20 hold data, counters above zero.
    static TagMemory usedTag()
    {
        // Bank 3 holds 24 bytes per part-list entry, so entry 10 starts at 9 * 24 = 216 and entry
        // 20 at 19 * 24 = 456.
        TagMemory memory;
        memory.write(1, 3, 9 * 24, QByteArray(24, 'X'));
        memory.write(1, 3, 19 * 24, QByteArray(24, 'Y'));
        // CL starts at 41, and the layout test expects it to read 0 after the write; NS starts at
        // 17.
        memory.setCounter(TagMemory::counterCL, 41);
        memory.setCounter(TagMemory::counterNS, 17);
        return memory;
    }
    // With verifyAfterWrite set, the write command reads the tag back, and a match shows as
    // "VERIFY OK" in the outcome status.
    void writeAll()
    {
        fillDashboard();
        ctx().verifyAfterWrite = true;
        writeAllSectionsCommand(ctx());
    }
};

TEST_F(RoundTrip, WriteAllThenReadAllGivesBackEveryValue)
{
    ASSERT_NO_FATAL_FAILURE(startReader(usedTag()));
    writeAll();
    EXPECT_EQ(op.status(spOutcome), QStringLiteral("VERIFY OK")) << op.consoleText().toStdString();
    // After the write, the part list is expected to be the active section.
    EXPECT_EQ(dashboard.activeSection, int(snPartList));
    EXPECT_EQ(op.confirmations.size(), 2);
    EXPECT_TRUE(op.messages.isEmpty());

    // A copy of the written dashboard is kept for the comparison. The fresh dashboard has all four
    // sections shown so that read-all reads each of them, and op is cleared so that only the
    // read's status and messages are checked.
    const Dashboard written = dashboard;
    dashboard = makeDashboard();
    dashboard.sectionVisible = {true, true, true, true};
    op.clear();
    readAllSectionsCommand(ctx());

    EXPECT_EQ(op.status(spOutcome), QStringLiteral("DONE"));
    EXPECT_EQ(op.activeSections, (QList<int>{0, 1, 2, 3}));
    for (int section = 0; section < kSectionCount; ++section) {
        const Grid& expected = written.grid(section);
        const Grid& actual = dashboard.grid(section);
        for (int row = 1; row < expected.rowCount(); ++row)
            for (int column = 1; column <= (section == snPartList ? 3 : 1); ++column) {
                if (section == snMainData && expected.rowTag(row) == piNS)
                    continue; // counts the writing cycles since its reset
                EXPECT_EQ(actual.text(row, column), expected.text(row, column))
                    << "section " << section << " row " << row << " column " << column;
            }
    }
    EXPECT_TRUE(op.messages.isEmpty());
}

TEST_F(RoundTrip, BytesLandWhereTheTagLayoutPutsThem)
{
    ASSERT_NO_FATAL_FAILURE(startReader(usedTag()));
    writeAll();
    const TagMemory saved = savedTag();
    const QString link = patternText(192, 7);

    struct Case {
        int bank, offset, length;
        QString hex;
    };
    // Numbers are stored little-endian as integers scaled by their decimals. Gx -12.3 becomes
    // -123, which is 0xFF85 and bytes 85 FF; CT 16000000 is 0xF42400, bytes 00 24 F4. N's 13 text
    // bytes are followed by 7 zero bytes up to its 20.
    const QList<Case> cases = {
        {1, 0, 20, QStringLiteral("53686166742D312F425F322E35") + QString(14, '0')}, // N, zero filled
        {1, 148, 5, QStringLiteral("2023071205")},                                 // DV
        {1, 153, 3, QStringLiteral("0024F4")},                                     // CT 16000000
        {1, 156, 2, QStringLiteral("FFFF")},                                       // M 655.35, unsigned
        {1, 170, 2, QStringLiteral("85FF")},                                       // Gx -12.3
        {1, 174, 2, QStringLiteral("FF7F")},                                       // Gz 3276.7
        {4, 0, 2, QStringLiteral("FF00")},                                         // ID 255
        {2, 0, 5, QStringLiteral("2020020101")},                                   // DC
        {3, 48, 24, QStringLiteral("414243") + QString(34, '0') + QStringLiteral("80500000")}, // D3
        {3, 39 * 24 + 20, 4, QStringLiteral("BFFF0000")},                          // D40: 1023, BJ
        {3, 9 * 24, 24, QString(48, '0')},                                         // D10 deleted
        {3, 19 * 24, 24, QString(48, '0')},                                        // D20 deleted
        {1, 322, 64, QString(128, '0')},                                           // never written
        {1, 386, 64, QString::fromLatin1(link.mid(128).toLatin1().toHex().toUpper())}, // Link's third chunk
    };
    for (const Case& c : cases)
        EXPECT_EQ(bankHex(saved, c.bank, c.offset, c.length), c.hex) << "bank " << c.bank << " offset " << c.offset;
    // The write resets CL, so usedTag's 41 reads back as 0.
    EXPECT_EQ(saved.counter(TagMemory::counterCL), 0U);
}

// Checks that %3 and %1 in a part code read from the tag reach both the console line and the cell
// unchanged.
TEST_F(RoundTrip, PercentSignsReadFromTheTagStayText)
{
    TagMemory memory;
    // Entry D1: code "A%3B%1", quantity 5, edition "B" (packed 0x0805 as 80 50).
    ASSERT_TRUE(memory.write(1, 3, 0, QByteArray("A%3B%1").leftJustified(20, '\0') + QByteArray::fromHex("80500000")));
    ASSERT_NO_FATAL_FAILURE(startReader(memory));
    // Selecting row 1 of the part list makes readParameterCommand read entry D1 alone.
    selectRow(snPartList, 1);

    readParameterCommand(ctx());

    EXPECT_TRUE(op.console.contains(QStringLiteral("Parameter D1: Code=A%3B%1, Qnt=5, Edition=B")))
        << op.consoleText().toStdString();
    EXPECT_EQ(dashboard.grid(snPartList).text(1, 1), QStringLiteral("A%3B%1"));
}

// Bytes of a text that cannot be shown (outside 32..126, apart from the zero fill), and a
// part-list entry's bytes 22 and 23 when not zero (no cell holds them; a write zeroes them),
// are named in the console and in the result, read per parameter or in blocks; the shown text
// leaves them out as before.
TEST_F(RoundTrip, TextBytesThatCannotBeShownAreNamed)
{
    // Expected counts: N has two bytes below 32; DU's "Plain" has only zero fill and is not named;
    // D3 has one byte 0xFF; D5's bytes 22 and 23 are 01 and 07, which gives 2; D6 has only byte 23
    // non-zero, which gives 1.
    TagMemory memory;
    // The literal is split after \x1b because a hex escape would otherwise take in the following
    // 'A'. The explicit length of 7 keeps every byte.
    ASSERT_TRUE(memory.write(1, 1, 0, QByteArray("Gear\x01\x1b" "A", 7)));        // N
    ASSERT_TRUE(memory.write(1, 1, parameterDef(piDU).offset, QByteArray("Plain")));  // DU: zero fill only
    ASSERT_TRUE(memory.write(1, 3, 2 * 24, QByteArray("X\xFFY").leftJustified(20, '\0') + QByteArray::fromHex("80500000")));
    ASSERT_TRUE(memory.write(1, 3, 4 * 24, QByteArray("P-5").leftJustified(20, '\0') + QByteArray::fromHex("80500107")));
    ASSERT_TRUE(memory.write(1, 3, 5 * 24, QByteArray("P-6").leftJustified(20, '\0') + QByteArray::fromHex("80500001")));
    ASSERT_NO_FATAL_FAILURE(startReader(memory));
    // Both read modes run on the same tag, and each run clears op and shows all sections again, so
    // both must give the same four names in tag order.
    for (const ReadMode mode : {ReadMode::PerParameter, ReadMode::Blocks}) {
        op.clear();
        dashboard.sectionVisible = {true, true, true, true};
        ctx().readMode = mode;
        const CommandResult result = readAllSectionsCommand(ctx());
        EXPECT_TRUE(result.succeeded());
        ASSERT_EQ(result.unshownBytes.size(), 4);
        EXPECT_EQ(result.unshownBytes[0].name, "N");
        EXPECT_EQ(result.unshownBytes[0].count, 2);
        EXPECT_EQ(result.unshownBytes[1].name, "D3");
        EXPECT_EQ(result.unshownBytes[1].count, 1);
        EXPECT_EQ(result.unshownBytes[2].name, "D5");
        EXPECT_EQ(result.unshownBytes[2].count, 2);
        EXPECT_EQ(result.unshownBytes[3].name, "D6");
        EXPECT_EQ(result.unshownBytes[3].count, 1);
        EXPECT_TRUE(op.console.contains(
            QStringLiteral("D5 holds 2 bytes that cannot be shown; a copy through a file will not carry them")));
        EXPECT_TRUE(op.console.contains(
            QStringLiteral("N holds 2 bytes that cannot be shown; a copy through a file will not carry them")))
            << op.consoleText().toStdString();
        EXPECT_TRUE(op.console.contains(
            QStringLiteral("D3 holds 1 byte that cannot be shown; a copy through a file will not carry them")));
        // The shown text drops the bytes that cannot be shown: "Gear\x01\x1bA" shows as "GearA"
        // and "X\xFFY" as "XY".
        EXPECT_EQ(dashboard.grid(snMainData).text(1, 1), QStringLiteral("GearA"));
        EXPECT_EQ(dashboard.grid(snPartList).text(3, 1), QStringLiteral("XY"));
    }
}

} // namespace
} // namespace korvane
