#include <QProcess>
#include <gtest/gtest.h>

namespace korvane {
namespace {

// Each program names itself and the one version set in CMake, and --help works without a
// display or a reader.
TEST(Programs, ShowTheirVersionAndHelp)
{
    for (const char* program : {"korvane-rfid", "korvane-rfid-cli", "korvane-reader-sim"}) {
        SCOPED_TRACE(program);
        const QString path = QStringLiteral(KORVANE_BIN_DIR "/") + QLatin1String(program);
        QProcess version;
        version.start(path, {"--version"});
        ASSERT_TRUE(version.waitForFinished(30000));
        EXPECT_EQ(version.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(version.readAllStandardOutput()),
                  QLatin1String(program) + QStringLiteral(" " KORVANE_PROJECT_VERSION "\n"));
        QProcess help;
        help.start(path, {"--help"});
        ASSERT_TRUE(help.waitForFinished(30000));
        EXPECT_EQ(help.exitCode(), 0);
        EXPECT_TRUE(help.readAllStandardOutput().contains("--version"));
    }
}

} // namespace
} // namespace korvane
