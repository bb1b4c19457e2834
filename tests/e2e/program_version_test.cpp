#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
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

// The window takes Qt's standard options, in the forms Qt takes them, before its own: it starts
// on the platform named by -platform alone and shows its window. A form Qt would not take is
// refused, never dropped unseen.
TEST(Programs, WindowTakesQtStandardOptions)
{
    const struct {
        QStringList arguments;
        int exitCode;
    } runs[] = {
        {{"-platform", "offscreen", "-style", "fusion", "-reverse", "-session", "tests"}, 0},
        {{"--platform", "offscreen", "-style=fusion", "--reverse"}, 0},
        {{"--platform=offscreen"}, 2},
    };
    for (const auto& [arguments, exitCode] : runs) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcess window;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.insert("KORVANE_STARTUP_PROBE", "1");
        QTemporaryDir home;
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        window.setProcessEnvironment(environment);
        window.start(QStringLiteral(KORVANE_BIN_DIR "/korvane-rfid"), arguments);
        ASSERT_TRUE(window.waitForFinished(60000));
        const QByteArray errors = window.readAllStandardError();
        EXPECT_EQ(window.exitCode(), exitCode) << errors.toStdString();
        if (exitCode == 0)
            EXPECT_TRUE(window.readAllStandardOutput().startsWith("ready ")) << errors.toStdString();
        else
            EXPECT_TRUE(errors.startsWith("korvane-rfid: ")) << errors.toStdString();
    }
}

} // namespace
} // namespace korvane
