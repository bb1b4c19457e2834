/*
 * Parses korvane-rfid's command line and runs its --set-expert-password mode. withoutQtOptions
 * first removes the arguments QApplication handles itself, so that QCommandLineParser, which knows
 * only the program's own options, does not refuse them. parseAppOptions then fills an AppOptions
 * and reports a parse failure or a stray positional argument in its error. runSetExpertPassword
 * runs the password change from the terminal and turns its outcome into an exit code and messages
 * on standard error.
 */
#include "app/app_options.h"

#include "access/password_input.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace korvane {

namespace {

// Qt's standard options, taken by QApplication (-platform offscreen, -style=fusion, --reverse...):
// those with a value, then the flags.
const QStringList kQtValueOptions = {
    QStringLiteral("platform"),        QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),          QStringLiteral("qmljsdebugger"),      QStringLiteral("qwindowgeometry"),
    QStringLiteral("qwindowicon"),     QStringLiteral("qwindowtitle"),       QStringLiteral("session"),
    QStringLiteral("style"),           QStringLiteral("stylesheet"),         QStringLiteral("display"),
    QStringLiteral("geometry"),
};
// The value options QApplication also takes as -name=value.
const QStringList kQtInlineValueOptions = {
    QStringLiteral("style"), QStringLiteral("stylesheet"), QStringLiteral("qmljsdebugger"),
};
const QStringList kQtFlags = {
    QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
    QStringLiteral("dograb"),  QStringLiteral("sync"),
};

} // namespace

QStringList withoutQtOptions(const QStringList& arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // The program name (index 0), anything not starting with a dash, and the -- separator are
        // kept unchanged.
        if (i == 0 || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("--")) {
            kept << argument;
            continue;
        }
        // The program's own option with its value apart: the value is never taken for Qt's.
        if (argument == QLatin1String("--port") && i + 1 < arguments.size()) {
            kept << argument << arguments.at(++i);
            continue;
        }
        // This strips one or two leading dashes and everything from the first '='. For example,
        // --style=fusion gives the name style with an inline value, and -platform gives platform.
        const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1).section(QLatin1Char('='), 0, 0);
        const bool hasInlineValue = argument.contains(QLatin1Char('='));
        // A flag written with a value, such as -reverse=1, is kept and left for the parser to
        // refuse.
        if (kQtFlags.contains(name) && !hasInlineValue)
            continue;
        // For example, -platform offscreen drops both arguments and -style=fusion drops one.
        // -platform=xcb is kept, because platform takes no inline value.
        if (kQtValueOptions.contains(name) && (!hasInlineValue || kQtInlineValueOptions.contains(name))) {
            if (!hasInlineValue)
                ++i; // its value
            continue;
        }
        kept << argument;
    }
    return kept;
}

AppOptions parseAppOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("KORVANE RFID: reads, edits and writes the technical data "
                                                    "on a part's RFID tag through a serial RFID reader.\n"
                                                    "Qt's standard options (-platform, -style, -session, "
                                                    "-reverse...) are taken as well."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Adds the serial port PATH to the port list and selects it "
                                                 "(repeatable; the first is selected)."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption setPassword(QStringLiteral("set-expert-password"),
                                         QStringLiteral("Asks on the terminal for the current expert mode "
                                                        "password (once one is set), then twice for the new one, "
                                                        "stores its hash and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the program's version."));
    parser.addOptions({help, version, port, setPassword});

    AppOptions options;
    // Parsed before any application object exists, so the parser cannot know the program's name.
    options.helpText = parser.helpText().replace(QLatin1String("<executable_name>"), QLatin1String("korvane-rfid"));
    // helpText is filled before parsing, so the early return on a parse error still carries it.
    if (!parser.parse(withoutQtOptions(arguments))) {
        options.error = parser.errorText();
        return options;
    }
    // Only the first stray argument is named. The flags below are still read, so the error and the
    // flags can both be set.
    if (!parser.positionalArguments().isEmpty())
        options.error = QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().front());
    options.help = parser.isSet(help);
    options.version = parser.isSet(version);
    options.ports = parser.values(port);
    options.setExpertPassword = parser.isSet(setPassword);
    return options;
}

int runSetExpertPassword()
{
    QTextStream err(stderr);
    ExpertLock lock;
    const PasswordChange change = changeExpertPassword(lock, PasswordSource::Terminal, [&err](qint64 waitMs) {
        // The wait is rounded up to whole seconds: 1500 ms shows as 2 s, and 2000 ms also as 2 s.
        err << "korvane-rfid: waiting " << (waitMs + 999) / 1000 << " s after repeated wrong expert passwords.\n";
        err.flush();
    });
    // Any outcome other than Accepted gives exit code 1 with the change's message, which already
    // says that nothing was stored.
    if (change.outcome != PasswordOutcome::Accepted) {
        err << "korvane-rfid: " << change.message << ".\n";
        return 1;
    }
    err << "The expert mode password is set.\n";
    return 0;
}

} // namespace korvane
