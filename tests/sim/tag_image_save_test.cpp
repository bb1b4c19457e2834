#include "sim/demo_tag.h"
#include "sim/tag_memory.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korvane {
namespace {

// A save that fails part way (the disk fills) keeps the image that was there, whole.
TEST(TagImage, FailedSaveKeepsTheOldImage)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("tag.json");
    QString error;
    ASSERT_TRUE(demoTag().save(path, &error)) << error.toStdString();
    TagMemory changed = demoTag();
    changed.setIdentity("B7", "E0040150FFFFFF");
    {
        const FileSizeLimit limit(1024);
        EXPECT_FALSE(changed.save(path, &error));
    }
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(TagMemory::load(path, &error), demoTag()) << error.toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"tag.json"});
}

} // namespace
} // namespace korvane
