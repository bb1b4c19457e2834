#include "app/app_options.h"
#include "app/main_window.h"
#include "app/startup_probe.h"
#include "commands/commands.h"
#include "version/version.h"

#include <QApplication>
#include <QScreen>
#include <QTextStream>

using namespace korvane;

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const AppOptions options = parseAppOptions(arguments);
    if (!options.error.isEmpty()) {
        QTextStream(stderr) << "korvane-rfid: " << options.error << "\n\n" << options.helpText;
        return 2;
    }
    if (options.help) {
        QTextStream(stdout) << options.helpText;
        return 0;
    }
    if (options.version) {
        QTextStream(stdout) << versionLine(QStringLiteral("korvane-rfid")) << '\n';
        return 0;
    }
    if (options.setExpertPassword) {
        QCoreApplication app(argc, argv);
        return runSetExpertPassword();
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(korvane::kProgramTitle);
    QApplication::setApplicationVersion(fileVersionText());
    MainWindow window(options.ports);
    // Without a window manager "maximised" means nothing: start at the screen's size.
    window.resize(window.screen()->availableSize());
    window.showMaximized();
    armStartupProbe();
    return QApplication::exec();
}
