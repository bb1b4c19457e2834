#pragma once

#include "tagdata/catalogue.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace korvane {

// One value a tag of a station run gets on top of the template: its serial number, or a cell
// of its row of the values file.
struct StationValue {
    ParameterIndex index = piN;
    QString text;
};

// "N=1001", as the station names a tag's own value.
QString stationValueText(const StationValue& value);

// The parameter of a data section with that code; nothing for a part-list field or an unknown
// code.
std::optional<ParameterIndex> dataParameterOf(const QString& code);
// The text parameter of a data section with that code (N, DU, Link): where a serial number
// may go. Nothing for any other code.
std::optional<ParameterIndex> serialParameterOf(const QString& code);
// Why a tag's own values may not name the parameter: DC is read-only, a counter is only ever
// reset. Empty when they may.
QString stationParameterRefusal(ParameterIndex index);

// Where each tag of a run takes its own values from: nowhere (every tag gets the template
// alone), a serial number counted up, or the rows of a values file. A tag uses its values up
// only when something was written to it; a tag that failed before that leaves them to the next.
class StationValues {
public:
    StationValues() = default;
    static StationValues serialNumbers(ParameterIndex index, qint64 start);
    static StationValues rows(QVector<QVector<StationValue>> rows);

    // Every row of the file has gone onto a tag.
    bool usedUp() const;
    // The rows of the file; 0 for serial numbers or no values.
    qsizetype rowCount() const { return rows_ ? rows_->size() : 0; }
    // The values of the next tag.
    QVector<StationValue> next() const;
    // Where they come from, for a report: "row 3" of a file; empty otherwise.
    QString nextSource() const;
    // The next tag's values went onto a tag: the tag after it gets the next ones.
    void advance();
    // The rows of a values file no tag got: "row 7" or "rows 5 to 9"; empty when none is left
    // or the values are no file's.
    QString rowsLeft() const;

private:
    std::optional<ParameterIndex> serialIndex_;
    qint64 serial_ = 0;
    std::optional<QVector<QVector<StationValue>>> rows_;
    int row_ = 0;
};

// How the cells of a values file are taken, and where to say what was found.
struct StationValueChecks {
    // A number with more decimals than its parameter keeps is taken rounded, not refused.
    bool roundNumbers = false;
    // Receives one line per cell that cannot be written as given; without it they are joined
    // into the error.
    QStringList* problems = nullptr;
    // Receives one line per number taken rounded ("row 3, line 3, column 2 (DiX): stored as 1.2").
    QStringList* notes = nullptr;
};

// A values file: comma-separated UTF-8 text, a header row of parameter codes (each a data
// parameter that may be written), then one row per tag with as many cells. A cell in double
// quotes may hold commas, line breaks and "" for a quote; empty lines are left out. A number
// with a point or a comma as its decimal separator takes the operator's. Every cell of every
// row is checked before any tag is written (as a typed value is, and a number for more decimals
// than its parameter keeps); a number is held as the tag will hold it (1.50 for M=1.5).
// Nothing, and *error saying why, when the file cannot be read, is not laid out so or has a cell
// that cannot be written as given (each named with its row, line and column). delimiter
// separates the cells (',' by default; ';' for a spreadsheet's export in many locales); messages
// name the file name (its path when empty).
std::optional<QVector<QVector<StationValue>>> loadStationValues(const QString& path, QString* error,
                                                               QChar delimiter = QLatin1Char(','),
                                                               const QString& name = {},
                                                               const StationValueChecks& checks = {});

// The records of comma-separated text, each a list of fields; nothing, and *error set, when a
// quote is left open or stray. recordLines, when given, receives the line each record starts on.
std::optional<QVector<QStringList>> parseCommaSeparated(const QString& text, QString* error,
                                                        QChar delimiter = QLatin1Char(','),
                                                        QVector<int>* recordLines = nullptr);


} // namespace korvane
