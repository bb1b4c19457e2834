#pragma once

#include "cli/exit_codes.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace korvane::cli {

// One option: given as --name VALUE, --name=VALUE or, for a flag, --name alone.
struct OptionSpec {
    QString name;
    // What the value is ("PATH", "N"); empty for a flag.
    QString valueName;
    QString help;
    // Accepted but left out of the help: a retired option that scripts may still pass.
    bool hidden = false;

    bool takesValue() const { return !valueName.isEmpty(); }
};

// The options every command takes, before or after the command's name.
struct GlobalOptions {
    QString port;
    QString tracePath;
    bool fixedWaits = false;
    // --db: the central database's connection string (else KORVANE_DB or the setting).
    QString database;
};

class CommandLine;

// One command of the tool: its help and what runs it. The help, the man page and the parser
// all come from these rows.
struct CommandSpec {
    QString name;
    // What follows the name in the usage line, e.g. "[--json] FILE.xml".
    QString synopsis;
    // One line for the list of commands.
    QString summary;
    // Its help's text; paragraphs separated by an empty line.
    QString description;
    std::vector<OptionSpec> options;
    std::function<int(const CommandLine&)> run;
};

// The parsed words of one command: its own options, the global options and its arguments.
class CommandLine {
public:
    CommandLine(const CommandSpec& command, const QStringList& words);

    const CommandSpec& command() const { return command_; }
    const GlobalOptions& global() const { return global_; }
    bool isSet(const QString& name) const { return parser_.isSet(name); }
    // The value given last; empty when the option was not given.
    QString value(const QString& name) const { return parser_.value(name); }
    // Every value, in the order given.
    QStringList values(const QString& name) const { return parser_.values(name); }
    // The words that are no option, in order.
    QStringList arguments() const { return parser_.positionalArguments(); }
    // A usage failure naming the first argument beyond the allowed count.
    void refuseArgumentsBeyond(int allowed) const;
    bool helpAsked() const { return parser_.isSet(QStringLiteral("help")); }
    bool versionAsked() const { return parser_.isSet(QStringLiteral("version")); }

private:
    const CommandSpec& command_;
    QCommandLineParser parser_;
    GlobalOptions global_;
};

// The options of every command: --port, --trace, --fixed-waits, --resync-ms, --db, --help, --version.
const std::vector<OptionSpec>& globalOptionSpecs();

// True when the words ask for JSON (--json before any "--"), whether they parse or not.
bool jsonAsked(const QStringList& words);

// The index of the command's name among words (the first word that is neither an option nor
// the value of one); nothing when there is none or an unknown option comes before it.
std::optional<int> commandWordAt(const QStringList& words, const std::vector<CommandSpec>& commands);

// Parses words (the command's name left out) against options; a failure with the tool's
// own words (exit 2) for an unknown option (unknownText, %1 the word), a missing value or a
// value given to a flag.
void parseWords(QCommandLineParser& parser, const std::vector<OptionSpec>& options, const QStringList& words,
                const QString& unknownText = QStringLiteral("unknown option or argument: %1"));

} // namespace korvane::cli
