/*
 * Reads the values a station writes onto each tag and hands them out one tag at a time.
 * loadStationValues reads a UTF-8 file under a size limit, splits it with CommaSeparatedReader,
 * maps the header row to parameters and converts each cell to the text a tag would hold,
 * collecting every problem before it fails. StationValues holds either a serial counter or the
 * loaded rows: next and nextSource show the current tag's values without moving, and advance steps
 * to the next number or row. Messages count the header as row 1 and name each record by the line
 * it starts on.
 */
#include "station/station_values.h"

#include "tagdata/conversions.h"
#include "tagdata/validation.h"

#include <QFile>
#include <QStringDecoder>

namespace korvane {

namespace {

// A values file holds a row per tag of a batch: far less than this.
constexpr qint64 kMaxValuesFileBytes = 16 * 1024 * 1024;

// Reads the text of a file, refusing one that is not valid UTF-8; a BOM is left out. Messages
// name it path.
std::optional<QString> readUtf8File(const QString& filePath, const QString& path, QString* error)
{
    // filePath is opened, while path is only the name used in messages.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // The size is checked before readAll, so an oversized file is refused without being read.
    if (file.size() > kMaxValuesFileBytes) {
        *error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(kMaxValuesFileBytes);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // The whole buffer is decoded in one call, so hasError covers any invalid byte sequence in the
    // file.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        *error = QStringLiteral("%1 is not valid UTF-8 text").arg(path);
        return std::nullopt;
    }
    // A leading BOM is removed so that the first header code compares equal to a parameter code.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

bool isBlankRecord(const QStringList& record)
{
    // An empty line parses as a record of one empty field; a line holding only "" does too but is
    // kept, because endRecord also checks fieldWasQuoted_.
    return record.size() == 1 && record.constFirst().isEmpty();
}

} // namespace

QString stationValueText(const StationValue& value)
{
    // E.g. code N with text 1001 gives "N=1001".
    return QStringLiteral("%1=%2").arg(QLatin1String(parameterDef(value.index).code), value.text);
}

std::optional<ParameterIndex> dataParameterOf(const QString& code)
{
    // Only the data sections snMainData through snGeomProperties are searched, and the first
    // exact, case-sensitive code match wins.
    for (int section = snMainData; section <= snGeomProperties; ++section)
        for (const ParameterIndex index : sectionMembers(section))
            if (QLatin1String(parameterDef(index).code) == code)
                return index;
    return std::nullopt;
}

std::optional<ParameterIndex> serialParameterOf(const QString& code)
{
    const std::optional<ParameterIndex> index = dataParameterOf(code);
    // A serial number is written as text, so only a pkText parameter qualifies.
    if (!index || parameterDef(*index).kind != pkText)
        return std::nullopt;
    return index;
}

// An empty result means the parameter may take a value from the file; DC and counters get a reason
// instead.
QString stationParameterRefusal(ParameterIndex index)
{
    const QString code = QLatin1String(parameterDef(index).code);
    if (index == piDC)
        return QStringLiteral("%1 is read-only: it comes from the template").arg(code);
    if (parameterDef(index).kind == pkCounter)
        return QStringLiteral("%1 is a counter: the station never writes it").arg(code);
    return {};
}

StationValues StationValues::serialNumbers(ParameterIndex index, qint64 start)
{
    StationValues values;
    // rows_ stays empty, so usedUp is false and the counter never runs out.
    values.serialIndex_ = index;
    values.serial_ = start;
    return values;
}

StationValues StationValues::rows(QVector<QVector<StationValue>> rows)
{
    StationValues values;
    values.rows_ = std::move(rows);
    return values;
}

// Only a row source can run out, e.g. 3 rows with row_ at 3.
bool StationValues::usedUp() const
{
    return rows_ && row_ >= rows_->size();
}

QVector<StationValue> StationValues::next() const
{
    // Serial mode comes first: start 1001 on N gives N=1001 for the first tag.
    if (serialIndex_)
        return {{*serialIndex_, QString::number(serial_)}};
    // Once the rows are used up, or with no source at all, a tag gets no own values.
    if (rows_ && !usedUp())
        return rows_->at(row_);
    return {};
}

// Empty in serial mode or once the rows are used up; the first data row, with row_ at 0, is "row
// 2".
QString StationValues::nextSource() const
{
    // Row 1 of the file is its header.
    return rows_ && !usedUp() ? QStringLiteral("row %1").arg(row_ + 2) : QString();
}

// Does nothing when the rows are used up or there is no source, so it cannot step past the end.
void StationValues::advance()
{
    if (serialIndex_)
        ++serial_;
    else if (rows_ && !usedUp())
        ++row_;
}

QString StationValues::rowsLeft() const
{
    if (!rows_ || usedUp())
        return {};
    // Row 1 of the file is its header.
    const qsizetype first = row_ + 2;
    // With 3 data rows, row_ at 1 gives "rows 3 to 4" and row_ at 2 gives "row 4".
    const qsizetype last = rows_->size() + 1;
    return first == last ? QStringLiteral("row %1").arg(first) : QStringLiteral("rows %1 to %2").arg(first).arg(last);
}

namespace {

// Reads comma-separated text one character at a time: records of fields, a field in double
// quotes holding delimiters, line breaks and "" for a quote.
class CommaSeparatedReader {
public:
    // Keeps a reference to text, which must outlive the reader.
    CommaSeparatedReader(const QString& text, QChar delimiter) : text_(text), delimiter_(delimiter) {}

    // The line each record starts on, in the order of the records read.
    const QVector<int>& recordLines() const { return recordLines_; }

    std::optional<QVector<QStringList>> read(QString* error)
    {
        // Quoted mode takes every character until the closing quote; readPlain returning false
        // stops at the first error.
        for (at_ = 0; at_ < text_.size(); ++at_) {
            if (quoted_)
                readQuoted();
            else if (!readPlain())
                break;
        }
        // An open quote at the end is reported on the line where the quoted field began.
        if (error_.isEmpty() && quoted_)
            error_ = QStringLiteral("line %1: a quoted field is not closed").arg(quoteLine_);
        if (!error_.isEmpty()) {
            *error = error_;
            return std::nullopt;
        }
        // The last record needs no closing line break; a trailing newline has already ended it,
        // and an empty text gives no record.
        if (!field_.isEmpty() || !record_.isEmpty() || fieldWasQuoted_)
            endRecord();
        return records_;
    }

private:
    // Bounds-checked, so a quote or CR as the last character sees no next character.
    bool nextIs(QChar c) const { return at_ + 1 < text_.size() && text_[at_ + 1] == c; }

    void readQuoted()
    {
        const QChar c = text_[at_];
        // A doubled quote inside quotes stands for one quote, and the second is skipped.
        if (c == QLatin1Char('"') && nextIs(QLatin1Char('"'))) {
            field_.append(c);
            ++at_;
        } else if (c == QLatin1Char('"')) {
            quoted_ = false;
        } else {
            // Line breaks inside a quoted field still count, so that later line numbers stay
            // right.
            line_ += c == QLatin1Char('\n') ? 1 : 0;
            field_.append(c);
        }
    }

    // False, with the error, at a quote out of place.
    bool readPlain()
    {
        const QChar c = text_[at_];
        if (c == QLatin1Char('"')) {
            // A quote may only open a field; a"b or "a""b" after closing is refused.
            if (!field_.isEmpty() || fieldWasQuoted_) {
                error_ = QStringLiteral("line %1: a quote inside a field that does not start with one").arg(line_);
                return false;
            }
            quoted_ = true;
            fieldWasQuoted_ = true;
            quoteLine_ = line_;
        } else if (c == delimiter_) {
            record_.append(field_);
            field_.clear();
            fieldWasQuoted_ = false;
        } else if (c == QLatin1Char('\n')) {
            endRecord();
            // The next record starts on the line after this break.
            recordStart_ = ++line_;
        } else if (c == QLatin1Char('\r') && nextIs(QLatin1Char('\n'))) {
            return true;
        } else if (fieldWasQuoted_) {
            error_ = QStringLiteral("line %1: text after the closing quote of a field").arg(line_);
            return false;
        } else {
            field_.append(c);
        }
        return true;
    }

    void endRecord()
    {
        record_.append(field_);
        // Blank lines are skipped, but a quoted empty field is kept as a record.
        if (!isBlankRecord(record_) || fieldWasQuoted_) {
            records_.append(record_);
            recordLines_.append(recordStart_);
        }
        record_.clear();
        field_.clear();
        fieldWasQuoted_ = false;
    }

    const QString& text_;
    const QChar delimiter_;
    qsizetype at_ = 0;
    QVector<QStringList> records_;
    QStringList record_;
    QString field_;
    bool quoted_ = false;
    bool fieldWasQuoted_ = false;
    // Lines are counted from 1, as the messages give them.
    int line_ = 1;
    int quoteLine_ = 1;
    int recordStart_ = 1;
    QVector<int> recordLines_;
    QString error_;
};

} // namespace

std::optional<QVector<QStringList>> parseCommaSeparated(const QString& text, QString* error, QChar delimiter,
                                                        QVector<int>* recordLines)
{
    CommaSeparatedReader reader(text, delimiter);
    std::optional<QVector<QStringList>> records = reader.read(error);
    // Record lines are handed out even when parsing failed, in which case they cover the records
    // read so far.
    if (recordLines)
        *recordLines = reader.recordLines();
    return records;
}

namespace {

// A cell's text as the tag will hold it: a number as a read shows it (DiX=1.5 for 1.50, with
// roundNumbers 1.2 for 1.25), any other text as it stands. Empty, with *problem, when the cell
// cannot be written as given.
QString storedCellText(ParameterIndex index, const QString& text, bool roundNumbers, QString* problem)
{
    *problem = parameterTextProblem(index, text);
    // Excess decimals are a problem only when rounding is off; with rounding on, the value is
    // stored rounded.
    if (problem->isEmpty() && !roundNumbers)
        *problem = excessDecimalsProblem(index, text);
    const ParameterKind kind = parameterDef(index).kind;
    // Only scaled and unsigned numbers are reformatted; a cell with a problem, or text, is
    // returned as given.
    if (!problem->isEmpty() || (kind != pkScaled && kind != pkUnsigned))
        return text;
    // Converting to the stored integer and formatting it back makes the text match what a read of
    // the tag shows.
    return formatStoredValue(index, storedIntegerOf(index, text));
}

// The rows after the header as the tag will hold them; nothing, with one line per bad cell in
// *problems, when a cell cannot be written as given. lines are the records' first lines.
std::optional<QVector<QVector<StationValue>>> storedStationRows(const QVector<QStringList>& records,
                                                               const QVector<ParameterIndex>& columns,
                                                               const QVector<int>& lines, bool roundNumbers,
                                                               QStringList* problems, QStringList* notes)
{
    QVector<QVector<StationValue>> rows;
    // Row 0 is the header, so data starts at 1.
    for (qsizetype row = 1; row < records.size(); ++row) {
        QVector<StationValue> values;
        for (qsizetype column = 0; column < columns.size(); ++column) {
            const ParameterIndex index = columns[column];
            const QString text = cellTextFromFile(index, records.at(row).at(column));
            QString problem;
            // A bad cell is still appended so that the scan goes on and every problem is listed;
            // the rows are dropped at the end.
            values.append({index, storedCellText(index, text, roundNumbers, &problem)});
            // Row numbers count the header as row 1; without a known line, the row number is used
            // as the line.
            const QString place = QStringLiteral("row %1, line %2, column %3 (%4)")
                                      .arg(row + 1)
                                      .arg(lines.value(row, int(row) + 1))
                                      .arg(column + 1)
                                      .arg(QLatin1String(parameterDef(index).code));
            if (!problem.isEmpty())
                problems->append(QStringLiteral("%1: %2").arg(place, problem));
            else if (notes && !roundedNumberText(index, text).isEmpty())
                notes->append(QStringLiteral("%1: stored as %2").arg(place, values.back().text));
        }
        rows.append(values);
    }
    if (!problems->isEmpty())
        return std::nullopt;
    return rows;
}

} // namespace

std::optional<QVector<QVector<StationValue>>> loadStationValues(const QString& filePath, QString* error,
                                                               QChar delimiter, const QString& name,
                                                               const StationValueChecks& checks)
{
    const QString path = name.isEmpty() ? filePath : name;
    const std::optional<QString> text = readUtf8File(filePath, path, error);
    if (!text)
        return std::nullopt;
    QString parseError;
    QVector<int> lines;
    // Parsing works on the decoded text, so line numbers count the lines of the file.
    const std::optional<QVector<QStringList>> records = parseCommaSeparated(*text, &parseError, delimiter, &lines);
    if (!records) {
        *error = QStringLiteral("%1: %2").arg(path, parseError);
        return std::nullopt;
    }
    // An empty file, or one holding only blank lines, has no header.
    if (records->isEmpty()) {
        *error = QStringLiteral("%1 has no header row of parameter codes").arg(path);
        return std::nullopt;
    }
    QVector<ParameterIndex> columns;
    QStringList problems;
    // Header codes are trimmed; an unknown code, a refused parameter or a repeated one each adds a
    // problem, and only accepted codes become columns.
    for (const QString& code : records->constFirst()) {
        const std::optional<ParameterIndex> index = dataParameterOf(code.trimmed());
        if (!index)
            problems.append(QStringLiteral("header row: '%1' is not the code of a parameter").arg(code));
        else if (const QString refusal = stationParameterRefusal(*index); !refusal.isEmpty())
            problems.append(QStringLiteral("header row: ") + refusal);
        else if (columns.contains(*index))
            problems.append(QStringLiteral("header row: %1 is named twice").arg(code));
        else
            columns.append(*index);
    }
    for (qsizetype row = 1; row < records->size() && problems.isEmpty(); ++row)
        if (records->at(row).size() != columns.size())
            problems.append(QStringLiteral("row %1 (line %2) has %3 cells, the header %4")
                                .arg(row + 1)
                                .arg(lines.value(row))
                                .arg(records->at(row).size())
                                .arg(columns.size()));
    if (!problems.isEmpty()) {
        *error = QStringLiteral("%1: %2").arg(path, problems.join(QStringLiteral("; ")));
        return std::nullopt;
    }
    QStringList valueProblems;
    std::optional<QVector<QVector<StationValue>>> rows =
        storedStationRows(*records, columns, lines, checks.roundNumbers, &valueProblems, checks.notes);
    if (rows)
        return rows;
    *error = QStringLiteral("%1: %2 cannot be written as given")
                 .arg(path, valueProblems.size() == 1 ? QStringLiteral("1 value")
                                                      : QStringLiteral("%1 values").arg(valueProblems.size()));
    // With a problems list, the caller receives the per-cell lines; otherwise they are appended to
    // the error, separated by semicolons.
    if (checks.problems)
        *checks.problems = valueProblems;
    else
        *error += QStringLiteral(": ") + valueProblems.join(QStringLiteral("; "));
    return std::nullopt;
}

} // namespace korvane
