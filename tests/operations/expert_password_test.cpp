#include "operations/commands.h"
#include "operations/expert_password.h"
#include "operations/settings.h"
#include "version/version.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korvane {
namespace {

// Every test gets its own empty settings folder.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    }
    QTemporaryDir dir_;
};

TEST_F(SettingsTest, NoPasswordConfiguredRefusesEverything)
{
    EXPECT_FALSE(isExpertPasswordConfigured());
    EXPECT_FALSE(verifyExpertPassword(QString()));
    EXPECT_FALSE(verifyExpertPassword(QStringLiteral("anything")));
}

TEST_F(SettingsTest, StoredPasswordVerifiesExactlyAndIsKeptOnlyAsHash)
{
    const QString password = QStringLiteral("abcdef1234xyz");
    ASSERT_TRUE(setExpertPassword(password));
    EXPECT_TRUE(isExpertPasswordConfigured());
    EXPECT_TRUE(verifyExpertPassword(password));
    for (const QString& wrong : {QStringLiteral("Abcdef1234xyz"), QStringLiteral("abcdef1234xyz "),
                                 QStringLiteral("abcdef1234xy"), QString()})
        EXPECT_FALSE(verifyExpertPassword(wrong)) << wrong.toStdString();

    const QString stored = openToolSettings().value(settings_keys::expertPasswordHash).toString();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(stored.contains(password));
}

TEST_F(SettingsTest, EmptyPasswordIsNotStored)
{
    EXPECT_FALSE(setExpertPassword(QString()));
    EXPECT_FALSE(isExpertPasswordConfigured());
}

TEST_F(SettingsTest, ReaderPacingDefaultsToPacedAndKeepsFixed)
{
    EXPECT_EQ(readerPacingSetting(), ReaderPacing::ReaderPaced);
    setReaderPacingSetting(ReaderPacing::FixedWaits);
    EXPECT_EQ(readerPacingSetting(), ReaderPacing::FixedWaits);
    EXPECT_EQ(openToolSettings().value(settings_keys::readerPacing).toString(), QStringLiteral("fixed"));
}

TEST_F(SettingsTest, ReadModeDefaultsToPerParameterAndKeepsBlocks)
{
    EXPECT_EQ(readModeSetting(), ReadMode::PerParameter);
    setReadModeSetting(ReadMode::Blocks);
    EXPECT_EQ(readModeSetting(), ReadMode::Blocks);
    EXPECT_EQ(openToolSettings().value(settings_keys::readMode).toString(), QStringLiteral("blocks"));
    setReadModeSetting(ReadMode::PerParameter);
    EXPECT_EQ(readModeSetting(), ReadMode::PerParameter);
}

TEST(VersionText, IsTheFourNumberVersion)
{
    EXPECT_EQ(fileVersionText(), QStringLiteral("1.1.0.5"));
}

} // namespace
} // namespace korvane
