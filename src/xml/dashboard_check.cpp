#include "xml/dashboard_xml.h"

#include "tagdata/validation.h"
#include "xml/file_values.h"
#include "xml/xml_file.h"

#include <QSet>

namespace korvane {

namespace {

// Part-list entries whose three values are present and empty: unused entries, which a
// write stores as deleted entries.
QSet<int> unusedEntries(const QVector<FileValue>& values)
{
    QSet<int> used;
    QSet<int> all;
    for (const FileValue& value : values) {
        if (value.section != snPartList || value.index < 0)
            continue;
        all.insert(value.row);
        if (!value.text.isEmpty() || !value.missing.isEmpty() || !value.fault.isEmpty())
            used.insert(value.row);
    }
    return all.subtract(used);
}

// The refusal of a value in the check's words; empty when the value is accepted.
QString refusal(const FileValue& value)
{
    QString message;
    if (validateParameterText(value.index, value.text, [&message](const QString& text) { message = text; }))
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

void appendProblems(const FileValue& value, const QSet<int>& unused, QStringList& lines)
{
    if (!value.fault.isEmpty()) {
        appendLine(lines, QStringLiteral("%1: %2").arg(value.label, value.fault));
        return;
    }
    for (const QString& missing : value.missing)
        appendLine(lines, QStringLiteral("%1: missing element").arg(missing));
    if (!value.missing.isEmpty() || (value.section == snPartList && unused.contains(value.row)))
        return;
    const QString message = refusal(value);
    if (!message.isEmpty())
        appendLine(lines, QStringLiteral("%1: %2").arg(value.label, message));
}

} // namespace

QStringList checkDashboardFile(const QString& path)
{
    pugi::xml_document doc;
    const QString loadError = loadXmlFile(path, doc);
    if (!loadError.isEmpty())
        return {QStringLiteral("Cannot read the XML file: %1").arg(loadError)};
    const QVector<FileValue> values = readFileValues(doc.document_element());
    const QSet<int> unused = unusedEntries(values);
    QStringList lines;
    for (const FileValue& value : values)
        appendProblems(value, unused, lines);
    return lines;
}

} // namespace korvane
