/*
 * Covers TagMemory's image files and range checks, and the demo tag's content as the tool would
 * decode it. Images are saved with save() and read back with load(). Spoiled, oversized and
 * non-regular files must be refused with a message that names the file. The demo-tag tests read
 * each parameter through a ReaderSimulator and decode the hex answers with the tagdata
 * conversions, so they check the frame layout and the demo contents together.
 */
#include "reader/frame.h"
#include "sim/demo_tag.h"
#include "sim/reader_simulator.h"
#include "tagdata/conversions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace korvane {
namespace {

TEST(TagMemory, SavedImageLoadsBackEqual)
{
    QTemporaryDir folder;
    TagMemory tag = demoTag();
    // Edge byte values and the largest 32-bit counter check that nothing is lost or sign-extended
    // when the image is saved and loaded.
    tag.write(1, 4, 1000, QByteArray("\x00\xFF\x7F\x80", 4));
    tag.setCounter(TagMemory::counterCL, 0xFFFFFFFFu);
    tag.setPresent(false);
    QString error;
    ASSERT_TRUE(tag.save(folder.filePath("tag.json"), &error)) << error.toStdString();
    const auto loaded = TagMemory::load(folder.filePath("tag.json"), &error);
    ASSERT_TRUE(loaded) << error.toStdString();
    EXPECT_EQ(*loaded, tag);
    // Only the image remains in the folder, so saving leaves no temporary file behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"tag.json"});
}

TEST(TagMemory, SaveReplacesTheImageWhole)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("tag.json");
    QString error;
    ASSERT_TRUE(demoTag().save(path, &error));
    // Saving a blank tag over the demo image must replace it entirely, not merge with it.
    ASSERT_TRUE(TagMemory().save(path, &error));
    EXPECT_EQ(TagMemory::load(path, &error), TagMemory());
    // A save into a missing folder fails, and the message names the path.
    EXPECT_FALSE(TagMemory().save(folder.filePath("missing/tag.json"), &error));
    EXPECT_TRUE(error.contains("missing/tag.json"));
}

// Replaces the first occurrence of `from` in a good image, writes it, and tries to load it.
std::optional<TagMemory> loadSpoiled(const QTemporaryDir& folder, const QByteArray& from, const QByteArray& to,
                                     QString* error)
{
    const QString path = folder.filePath("tag.json");
    demoTag().save(path, error);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QByteArray text = file.readAll();
    file.close();
    // Each spoil targets text that the demo image is expected to contain; the EXPECT reports any
    // that is missing.
    const qsizetype at = text.indexOf(from);
    EXPECT_GE(at, 0) << from.constData();
    text.replace(at, from.size(), to);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    file.close();
    return TagMemory::load(path, error);
}

TEST(TagMemory, RefusesSpoiledImagesWithAReason)
{
    QTemporaryDir folder;
    // Each pair swaps the first match of the left text for the right text in the demo image,
    // breaking exactly one rule per case.
    const std::pair<QByteArray, QByteArray> spoils[] = {
        {"{", "["},                                        // not an object
        {"\"banks\"", "\"bunks\""},                        // no banks
        {"\"47656172", "\"4765617"},                       // a bank one digit short
        {"\"47656172", "\"ZZ656172"},                      // not hexadecimal
        {"\"E00401508C3D27\"", "\"E00401508C3D2\""},      // UID of 13 characters
        {"\"A5\"", "\"A\\r\""},                            // a control character in the type
        {"153872", "-1"},                                  // negative counter
        {"153872", "4294967296"},                          // counter over 32 bits
        {"153872", "1.5"},                                 // counter not whole
        {"\"present\": true", "\"present\": 1"},           // present not a truth value
        {"\"version\": 1", "\"version\": 2"},              // a version of the future
        {"\"korvane-tag-image\"", "\"something-else\""},   // another format
    };
    for (const auto& [from, to] : spoils) {
        QString error;
        EXPECT_FALSE(loadSpoiled(folder, from, to, &error)) << to.constData();
        // Every refusal message must name the file.
        EXPECT_TRUE(error.contains("tag.json")) << error.toStdString();
    }
    QString error;
    EXPECT_FALSE(TagMemory::load(folder.filePath("absent.json"), &error));
    EXPECT_TRUE(error.contains("absent.json"));
    QFile huge(folder.filePath("huge.json"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 2 << 20 is 2 MiB of spaces; the load must refuse it by size with a "larger than" message.
    huge.write(QByteArray(2 << 20, ' '));
    huge.close();
    EXPECT_FALSE(TagMemory::load(huge.fileName(), &error));
    EXPECT_TRUE(error.contains("larger than"));
}

// A device would be read without end and a FIFO would block forever: neither is an image.
TEST(TagMemory, OnlyARegularFileIsAnImage)
{
    QTemporaryDir folder;
    const QString fifo = folder.filePath("fifo.json");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString zero = folder.filePath("zero.json");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    // A FIFO, a symlink to /dev/zero and a directory must each be refused before any read is
    // attempted.
    for (const QString& path : {fifo, zero, folder.path()}) {
        QString error;
        EXPECT_FALSE(TagMemory::load(path, &error)) << path.toStdString();
        EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
    }
}

TEST(TagMemory, RangesOutsideTheMemoryAreRefused)
{
    TagMemory tag;
    // Banks run from 0 to 1023, so one byte at 1023 fits and two bytes do not.
    EXPECT_TRUE(tag.write(1, 4, 1023, "X"));
    EXPECT_FALSE(tag.write(1, 4, 1023, "XY"));
    EXPECT_FALSE(tag.write(1, 5, 0, "X"));
    EXPECT_FALSE(tag.write(0, 1, 0, "X"));
    EXPECT_FALSE(tag.read(1, 1, 0xFFFF, 2));
    EXPECT_FALSE(tag.read(1, 1, 0, 0));
    // 1 + 0xFFFFFFFF wraps to 0 in 32 bits, so a range check that added them in 32 bits would see
    // an empty range; the read must still be refused.
    EXPECT_FALSE(tag.read(1, 1, 1, 0xFFFFFFFFu));
    // Offset 1022 is still zero, and 1023 holds the "X" written above.
    EXPECT_EQ(tag.read(1, 4, 1022, 2), QByteArray("\0X", 2));
}

// A parameter's hex text as the tool collects it: chunks of 64 at start + 32*k*(k+1).
QString readThroughReader(ReaderSimulator& simulator, ParameterIndex index)
{
    const ParameterDef& row = parameterDef(index);
    QString hex;
    for (int k = 0, done = 0; done < row.length; ++k) {
        // A read asks for at most 64 bytes. For example, a 100-byte parameter is read as 64 bytes
        // at its offset (k = 0) and 36 bytes at offset + 64 (k = 1).
        const int size = std::min(64, row.length - done);
        const auto offset = static_cast<std::uint32_t>(row.offset + 32 * k * (k + 1));
        const QByteArray answer = simulator.handleRequest(buildReadFrame(row.area, row.bank, offset, size)).bytes();
        // The data hex starts at byte 8, after SOH, "FF", STX and "E200", with two hex digits per
        // byte.
        hex += QString::fromLatin1(answer.mid(8, 2 * size));
        done += size;
    }
    return hex;
}

TEST(DemoTag, EveryParameterReadsAsARealisticValue)
{
    const std::pair<ParameterIndex, const char*> expected[] = {
        {0, "Gearbox housing GX40"},
        {1, "Cast aluminium housing of the GX-40 two-stage helical gearbox - machined and painted RAL 7035"},
        {2, "12-03-2024_00-00-00 V. 03"}, {3, "42"},       {4, "2000000"},    {7, "18.75"},
        {8, "420.0"},   {9, "310.5"},   {10, "265.0"},   {11, "05-09-2022_00-00-00 V. 01"},
        {12, "1520.3"}, {13, "1189.7"}, {14, "964.2"},   {15, "-12.4"},     {16, "3.8"},
        {17, "-45.1"},  {18, "0.1234"}, {19, "-0.0412"}, {20, "1.5708"},    {21, "420.0"},
        {22, "310.5"},  {23, "265.0"},  {24, "0.0000"},  {25, "-1.5708"},   {26, "3.1416"},
        {27, "\\\\fileserver\\parts\\GX-40\\docs"},
    };
    ReaderSimulator simulator(demoTag());
    for (const auto& [index, text] : expected)
        EXPECT_EQ(decodeParameterHex(index, readThroughReader(simulator, index)), text) << parameterDef(index).code;
    // CL is not read from a bank: it comes from the counter read answer, whose 8 hex digits also
    // start at byte 8.
    EXPECT_EQ(decodeParameterHex(piCL, QString::fromLatin1(simulator.handleRequest(frames::counterReadCL).bytes().mid(8, 8))),
              "153872");
}

TEST(DemoTag, PartListHoldsEightEntries)
{
    const TagMemory tag = demoTag();
    const auto entry = [&](int n) {
        // The part list in bank 3 holds 24-byte entries, so entry n starts at (n - 1) × 24.
        return decomposePartEntry(QString::fromLatin1(tag.bank(3).mid((n - 1) * 24, 24).toHex()));
    };
    EXPECT_EQ(entry(1).code, "BRG-6205-2RS");
    EXPECT_EQ(entry(1).quantity, "4");
    EXPECT_EQ(entry(1).edition, "A");
    EXPECT_EQ(entry(4).edition, "AB");
    EXPECT_EQ(entry(7).quantity, "12");
    EXPECT_EQ(entry(8).edition, "BJ");
    // Entry 9 is all zero bytes and decomposes to empty fields.
    EXPECT_EQ(entry(9).code, "");
    EXPECT_EQ(entry(9).edition, "");
    // After 8 entries (192 bytes) the remaining 832 bytes of bank 3 are zero.
    EXPECT_EQ(tag.bank(3).mid(8 * 24), QByteArray(1024 - 8 * 24, '\0'));
}

} // namespace
} // namespace korvane
