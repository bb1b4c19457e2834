#pragma once

#include <QString>

namespace korvane {

enum class MessageIcon { Information, Warning, Error, Question };

// The program's name: the window caption and the title of its message boxes.
inline const QString kProgramTitle = QStringLiteral("KORVANE RFID");

// What an operation may ask the operator; front-ends answer by the question, never by its text.
enum class Question {
    CounterReset,    // reset a counter to zero
    ImportOverwrite, // replace the dashboard with a file's values
    ClearContent,    // clear a parameter, a section or the whole dashboard
    OtherTag,        // write to a tag other than the one the values came from
    EraseValues,     // replace texts or part-list entries the tag holds by empty ones
    ChangesToWrite,  // write the values listed, each with what the tag holds and what it gets
};

// The console: trace and one line per value.
class ConsoleSink {
public:
    virtual ~ConsoleSink() = default;
    // Appends one console line; a text with embedded CR LF shows as several lines.
    virtual void appendConsole(const QString& line) = 0;
    virtual void clearConsole() = 0;
    // One traced exchange took elapsedMs from writing its request to having its answer (the
    // whole wait when none came). A front-end may show it beside the trace; by default not.
    virtual void exchangeTimed(qint64 /*elapsedMs*/, bool /*answered*/) {}
};

// Message boxes and confirmations: they block the operation until answered.
class Questions {
public:
    virtual ~Questions() = default;
    // A modal box with one OK button.
    virtual void showMessage(MessageIcon icon, const QString& title, const QString& text) = 0;
    // A box with OK and Cancel, Cancel the default; true only for OK.
    virtual bool confirm(Question question, MessageIcon icon, const QString& title, const QString& text) = 0;
};

// What the reader link tells the operator (the trace, the time of each exchange) and asks of
// them (a box when the port fails). The commands' operator (commands/operator.h) adds the
// status panels and the dashboard's view.
class LinkOperator : public ConsoleSink, public Questions {};

} // namespace korvane
