// The tag image format: what a file holds comes back as it was; a document that is not a
// whole image of the tool's values is refused.
#include "commands/tag_image.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korvane {
namespace {

// put takes area, bank, offset and length, in the order the JSON ranges use them. The time carries
// milliseconds in UTC, so the round trip and the backup file name both have to keep the .250.
TagImage sampleImage()
{
    TagImage image;
    image.uid = QStringLiteral("E00401508C3D27");
    image.type = QStringLiteral("A5");
    image.taken = QDateTime(QDate(2024, 3, 12), QTime(9, 30, 5, 250), Qt::UTC);
    image.put({1, 1, 156, 2}, QByteArray::fromHex("D204"));          // M
    image.put({1, 1, 0, 20}, QByteArray("Gearbox").leftJustified(20, '\0')); // N
    image.put({1, 3, 24, 24}, QByteArray(24, 'x'));                   // D2
    image.counterNS = 17;
    return image;
}

// Builds a version 1 image document with the sample's uid, type and time, appends the given ranges
// and counters text, and closes the object.
QByteArray document(const QByteArray& rangesAndCounters)
{
    return R"({"format": "korvane-rfid-tag-image", "version": 1, "uid": "E00401508C3D27", "type": "A5",
               "taken": "2024-03-12T09:30:05.250Z", )" + rangesAndCounters + "}";
}

TEST(TagImageFormat, JsonAndFilesGiveBackTheSameImage)
{
    const TagImage image = sampleImage();
    QString error;
    // A JSON round trip and a file save and load must each give back an image equal to the one
    // written.
    EXPECT_EQ(tagImageFromJson(tagImageToJson(image), &error), image) << error.toStdString();

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("dump.json"));
    ASSERT_TRUE(saveTagImage(image, path, &error)) << error.toStdString();
    EXPECT_EQ(loadTagImage(path, &error), image) << error.toStdString();

    // Two images of the same millisecond: two files, neither replaces the other.
    const std::optional<QString> first = saveNewTagImage(image, folder.filePath("backups"), &error);
    const std::optional<QString> second = saveNewTagImage(image, folder.filePath("backups"), &error);
    ASSERT_TRUE(first && second) << error.toStdString();
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(first->endsWith(QStringLiteral("20240312T093005.250Z.json"))) << first->toStdString();
    EXPECT_EQ(QDir(folder.filePath("backups")).entryList(QDir::Files).size(), 2);
}

// The same key in two objects, or a key's text as a value, is no repetition.
TEST(TagImageFormat, KeysRepeatedOnlyAcrossObjectsAreTaken)
{
    QString error;
    // "hex" and "offset" appear in both range objects and "uid" appears as a value; none of these
    // counts as a repeated key. The unknown key "note" does not refuse the image either.
    const QByteArray json = document(R"("ranges": [{"area": 1, "bank": 1, "offset": 156, "hex": "D204"},
                                                   {"area": 1, "bank": 1, "offset": 0,
                                                    "hex": "4869646578000000000000000000000000000000"}],
                                        "counters": {"NS": 17}, "note": "uid")");
    EXPECT_TRUE(tagImageFromJson(json, &error).has_value()) << error.toStdString();
}

TEST(TagImageFormat, RefusesWhatIsNotAWholeImageOfTheToolsValues)
{
    const struct {
        const char* name;
        QByteArray json;
        const char* error;
    } cases[] = {
        {"not JSON", "{", "not a JSON document"},
        {"another format", R"({"format": "korvane-tag-image", "version": 1})", "not a tag image"},
        {"a later version", R"({"format": "korvane-rfid-tag-image", "version": 2})", "not a tag image"},
        {"no uid", R"({"format": "korvane-rfid-tag-image", "version": 1, "taken": "2024-03-12T09:30:05Z", "ranges": []})",
         "it needs a uid"},
        {"odd digits", document(R"("ranges": [{"area": 1, "bank": 1, "offset": 156, "hex": "D20"}])"), "even number"},
        {"not hex", document(R"("ranges": [{"area": 1, "bank": 1, "offset": 156, "hex": "D2X4"}])"), "even number"},
        {"part of a value", document(R"("ranges": [{"area": 1, "bank": 1, "offset": 0, "hex": "4142"}])"),
         "only part of N"},
        {"bytes of no value", document(R"("ranges": [{"area": 1, "bank": 1, "offset": 330, "hex": "4142"}])"),
         "belong to no value"},
        {"twice the same bytes",
         document(R"("ranges": [{"area": 1, "bank": 1, "offset": 156, "hex": "D204"},
                                {"area": 1, "bank": 1, "offset": 156, "hex": "D204"}])"),
         "two ranges hold the same bytes"},
        {"negative counter", document(R"("ranges": [], "counters": {"CL": -1})"), "counter CL"},
        // A parser keeps one of two values silently: the image is refused, the key named.
        {"a key twice", document(R"("uid": "E0040100000099", "ranges": [])"), R"(the key "uid" is given twice)"},
        {"a counter twice", document(R"("ranges": [], "counters": {"NS": 3, "NS": 4})"), R"(the key "NS" is given twice)"},
        {"a range field twice",
         document(R"("ranges": [{"area": 1, "bank": 1, "offset": 156, "hex": "D204", "hex": "0000"}])"),
         R"(the key "hex" is given twice)"},
        {"an escaped key twice", document(R"("ranges": [], "counters": {"CL": 1, "CL": 2})"),
         R"(the key "CL" is given twice)"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(tagImageFromJson(c.json, &error).has_value()) << c.name;
        // The error is matched as a substring, so only the quoted phrase has to appear in the
        // message.
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << c.name << ": " << error.toStdString();
    }
}

} // namespace
} // namespace korvane
