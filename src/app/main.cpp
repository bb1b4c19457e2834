#include "app/app_options.h"
#include "app/main_window.h"
#include "app/startup_probe.h"
#include "commands/commands.h"
#include "commands/signal_stop.h"
#include "log/session_log.h"
#include "version/version.h"

#include <QApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTextStream>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace korvane;

namespace {

// SIGTERM, SIGINT and SIGHUP end the running command as its Stop does (its records written)
// and close the window without asking; a second signal ends the process at once. The
// notifier lives as long as the window listens (none when no pipe could be made).
std::unique_ptr<QSocketNotifier> closeOnSignals(MainWindow& window, SignalStop& signalStop)
{
    int signalPipe[2] = {-1, -1};
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    signalStop.notifyOn(signalPipe[1]);
    auto notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &window, [&window, fd = signalPipe[0]] {
        char byte = 0;
        while (::read(fd, &byte, 1) > 0) {
        }
        window.closeOnSignal();
    });
    return notifier;
}

} // namespace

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
    // What support needs to know of this run: kept on disk whoever started the window.
    startSessionLog(QStringLiteral("korvane-rfid"), arguments);
    if (options.setExpertPassword) {
        QCoreApplication app(argc, argv);
        return runSetExpertPassword();
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(korvane::kProgramTitle);
    QApplication::setApplicationVersion(fileVersionText());
    MainWindow window(options.ports);
    SignalStop signalStop;
    const std::unique_ptr<QSocketNotifier> signalNotifier = closeOnSignals(window, signalStop);
    // Without a window manager "maximised" means nothing: start at the screen's size.
    window.resize(window.screen()->availableSize());
    window.showMaximized();
    armStartupProbe();
    const int code = QApplication::exec();
    logSession(QStringLiteral("ended, exit code %1").arg(code));
    if (const int signal = SignalStop::received(); signal != 0)
        return SignalStop::exitCodeOf(signal);
    return code;
}
