#include "app/app_options.h"

#include "operations/expert_password.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace korvane {

AppOptions parseAppOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("KORVANE RFID: reads, edits and writes the technical data "
                                                    "on a part's RFID tag through a serial RFID reader."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Adds the serial port PATH to the port list and selects it "
                                                 "(repeatable; the first is selected)."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption setPassword(QStringLiteral("set-expert-password"),
                                         QStringLiteral("Asks twice on the terminal for the expert mode password "
                                                        "and stores its hash, then exits."));
    parser.addOptions({help, port, setPassword});

    AppOptions options;
    // Parsed before any application object exists, so the parser cannot know the program's name.
    options.helpText = parser.helpText().replace(QLatin1String("<executable_name>"), QLatin1String("korvane-rfid"));
    if (!parser.parse(arguments)) {
        options.error = parser.errorText();
        return options;
    }
    if (!parser.positionalArguments().isEmpty())
        options.error = QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().front());
    options.help = parser.isSet(help);
    options.ports = parser.values(port);
    options.setExpertPassword = parser.isSet(setPassword);
    return options;
}

int runSetExpertPassword()
{
    QTextStream err(stderr);
    const auto first = promptPasswordOnTerminal(QStringLiteral("New expert mode password: "));
    if (!first) {
        err << "korvane-rfid: no terminal to ask for the password on.\n";
        return 1;
    }
    const auto second = promptPasswordOnTerminal(QStringLiteral("Repeat the password: "));
    if (!second || *second != *first) {
        err << "korvane-rfid: the two passwords differ; nothing was stored.\n";
        return 1;
    }
    if (!setExpertPassword(*first)) {
        err << "korvane-rfid: the password could not be stored (an empty password is not allowed).\n";
        return 1;
    }
    err << "The expert mode password is set.\n";
    return 0;
}

} // namespace korvane
