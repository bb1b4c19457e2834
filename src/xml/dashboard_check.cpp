#include "xml/dashboard_xml.h"

#include "tagdata/validation.h"
#include "xml/file_values.h"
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
    return message;
}

void appendLine(QStringList& lines, const QString& line)
{
    // A missing entry element stands for its three values: say it once.
    if (lines.isEmpty() || lines.last() != line)
        lines << line;
}

void appendProblems(const FileValue& value, QStringList& lines)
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
}

} // namespace

QStringList checkDashboardFile(const QString& path, const std::array<bool, kSectionCount>& checkedWhenEmpty)
{
    pugi::xml_document doc;
    const QString loadError = loadXmlFile(path, doc);
    if (!loadError.isEmpty())
        return {QStringLiteral("Cannot read the XML file: %1").arg(loadError)};
    const QVector<FileValue> values = readFileValues(doc.document_element());
    const std::array<bool, kSectionCount> empty = emptySections(values);
    QStringList lines;
    for (const FileValue& value : values) {
        const auto section = std::size_t(value.section);
        if (!empty.at(section) || checkedWhenEmpty.at(section))
            appendProblems(value, lines);
    }
    return lines;
}

} // namespace korvane
