#include "xml/dashboard_xml.h"

#include "tagdata/validation.h"
#include "xml/file_values.h"
#include "xml/xml_characters.h"
#include "xml/xml_file.h"

namespace korvane {

namespace {

// The refusal of a value in the check's words; empty when the value is accepted.
QString refusal(const FileValue& value)
{
    QString message;
    if (checkParameterText(value.index, value.text, [&message](const QString& text) { message = text; }))
        return {};
    if (message.isEmpty())
        message = QStringLiteral("Format error: expected DD-MM-YYYY_00-00-00 V. xx (inserted: %1)").arg(value.text);
    if (const QString stored = lossyTextStoredAs(value.text); !stored.isEmpty())
        message += QStringLiteral("; characters above U+00FF keep only their low byte: it would be stored as %1")
                       .arg(stored);
    return message;
}

void appendLine(QStringList& lines, const QString& line)
{
    // A missing entry element stands for its three values: say it once.
    if (lines.isEmpty() || lines.last() != line)
        lines << line;
}

// How a file's number with more decimals than its parameter keeps is taken, and where to say so.
struct Precision {
    const QByteArray& text; // the parsed text, for positions
    bool round = false;
    QStringList* notes = nullptr;
};

QString positionOf(const FileValue& value, const QByteArray& text)
{
    return value.offset < 0 ? QString() : textPosition(text, value.offset) + QStringLiteral(": ");
}

// A number that would be rounded: refused at its position, or noted as stored when rounding.
void checkPrecision(const FileValue& value, const Precision& precision, QStringList& lines)
{
    const QString problem = excessDecimalsProblem(value.index, value.text);
    if (problem.isEmpty())
        return;
    const QString position = positionOf(value, precision.text);
    if (!precision.round)
        lines << QStringLiteral("%1%2: %3").arg(position, value.label, problem);
    else if (precision.notes)
        *precision.notes << QStringLiteral("%1%2 stored as %3")
                                .arg(position, value.fieldCode, roundedNumberText(value.index, value.text));
}

void appendProblems(const FileValue& value, const Precision& precision, QStringList& lines)
{
    if (!value.fault.isEmpty()) {
        appendLine(lines, QStringLiteral("%1: %2").arg(value.label, value.fault));
        return;
    }
    for (const QString& missing : value.missing)
        appendLine(lines, QStringLiteral("%1: missing element").arg(missing));
    if (!value.missing.isEmpty() || value.unusedEntry)
        return;
    const QString message = refusal(value);
    if (!message.isEmpty())
        appendLine(lines, QStringLiteral("%1: %2").arg(value.label, message));
    else
        checkPrecision(value, precision, lines);
}

} // namespace

QStringList checkDashboardFile(const QString& path, const std::array<bool, kSectionCount>& checkedWhenEmpty,
                               bool roundNumbers, QStringList* rounded)
{
    pugi::xml_document doc;
    QByteArray text;
    const QString loadError = loadXmlFile(path, doc, DeclaredEncoding::Utf8, &text);
    if (!loadError.isEmpty())
        return {QStringLiteral("Cannot read the XML file: %1").arg(loadError)};
    const QVector<FileValue> values = readFileValues(doc.document_element());
    const std::array<bool, kSectionCount> empty = emptySections(values);
    // A section whose elements all have other names is one line, not one per element.
    const std::array<QString, kSectionCount> renamed = sectionsWithoutElements(doc.document_element(), values);
    const Precision precision{text, roundNumbers, rounded};
    QStringList lines;
    for (const FileValue& value : values) {
        const auto section = std::size_t(value.section);
        if (!renamed.at(section).isEmpty())
            appendLine(lines, renamed.at(section));
        else if (!empty.at(section) || checkedWhenEmpty.at(section))
            appendProblems(value, precision, lines);
    }
    return lines;
}

QStringList sectionsWithoutElementsIn(const QString& path)
{
    pugi::xml_document doc;
    if (!loadXmlFile(path, doc).isEmpty())
        return {};
    QStringList lines;
    for (const QString& line : sectionsWithoutElements(doc.document_element(), readFileValues(doc.document_element())))
        if (!line.isEmpty())
            lines << line;
    return lines;
}

} // namespace korvane
