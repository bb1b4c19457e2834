/*
 * Replaces the dashboard's values with those of an XML file in three stages: load and show the
 * document, ask the operator, then read every value before touching any cell. A structural fault
 * anywhere refuses the whole file. Otherwise every value is written with the Imported origin, even
 * after one has been refused. Only the code of the first refused field is reported, in a warning
 * shown after the import status. The result records which sections were empty in the file.
 */
#include "xml/dashboard_xml.h"

#include "tagdata/validation.h"
#include "xml/file_values.h"
#include "xml/progress_stepper.h"
#include "xml/xml_file.h"
#include "xml/xml_logging.h"

#include <QFileInfo>
#include <algorithm>

namespace korvane {

namespace {

// The box carries no reason; the reason reaches only the log. The result has imported false and
// every section marked not empty.
ImportResult failImport(Operator& op, const QString& path, const QString& reason)
{
    qCWarning(lcXml) << "import of" << path << "failed:" << reason;
    op.showMessage(MessageIcon::Error, kProgramTitle, QStringLiteral("Impossible to read the XML file!"));
    op.setStatusText(spOutcome, QStringLiteral("XML READING ERROR"));
    return {};
}

// Returns the first fault in file order. The pointer points into values and is valid only while
// that vector lives.
const FileValue* firstFault(const QVector<FileValue>& values)
{
    const auto found =
        std::find_if(values.cbegin(), values.cend(), [](const FileValue& value) { return !value.fault.isEmpty(); });
    return found == values.cend() ? nullptr : &*found;
}

// Writes every value into its cell and checks it until the first refusal, whose code it returns.
QString applyValues(const QVector<FileValue>& values, const std::array<bool, kSectionCount>& checkedWhenEmpty,
                    Dashboard& dashboard, Operator& op, ProgressStepper& progress)
{
    const StatusSink toOutcomePanel = [&op](const QString& text) { op.setStatusText(spOutcome, text); };
    const std::array<bool, kSectionCount> empty = emptySections(values);
    QString invalidCode;
    for (const FileValue& value : values) {
        const auto section = std::size_t(value.section);
        dashboard.grid(value.section).setText(value.row, value.column, value.text);
        op.cellTextChanged(value.section, value.row, value.column, value.text);
        dashboard.grid(value.section).setOrigin(value.row, ValueOrigin::Imported);
        op.valueOriginChanged(value.section, value.row, ValueOrigin::Imported);
        // Unused part-list entries are deleted by a write: nothing to check.
        const bool checked = invalidCode.isEmpty() && !value.unusedEntry
            && (!empty.at(section) || checkedWhenEmpty.at(section));
        // Once a refusal is recorded no further value is checked, so invalidCode keeps the first
        // failing field code and later checks do not write to the panel. Unused part-list entries
        // are never checked, and neither is a section empty in the file unless checkedWhenEmpty
        // names it.
        if (checked && !checkParameterText(value.index, value.text, toOutcomePanel))
            invalidCode = value.fieldCode;
        // Progress advances at the flags readFileValues sets, not once per value.
        if (value.endsProgressStep)
            progress.step();
    }
    return invalidCode;
}

QString invalidDataWarning(const QString& invalidCode)
{
    return QStringLiteral("The selected XML file contains some empty, invalid or out of range data (%1).\r\n"
                          "The content has been imported anyway but any writing operation executed \r\n"
                          "with the imported values will be actually forced within the admissable range!")
        .arg(invalidCode);
}

} // namespace

ImportResult importDashboardFile(const QString& path, Dashboard& dashboard, Operator& op,
                                 const std::array<bool, kSectionCount>& checkedWhenEmpty)
{
    // The viewer is emptied first so that a file which fails to load leaves no earlier file's text
    // there.
    op.setViewerText(QString());
    pugi::xml_document doc;
    const QString loadError = loadXmlFile(path, doc);
    if (!loadError.isEmpty())
        return failImport(op, path, loadError);
    op.setViewerText(QString::fromUtf8(documentBytes(doc)));

    const QString fileName = QFileInfo(path).fileName();
    const QString question = QStringLiteral("Do you want to import the file \"%1\" ?\r\n"
                                            "The full dashboard content will be overwritten.")
                                 .arg(fileName);
    // Declining returns a failed result with no status and no box, while the viewer already shows
    // the file.
    if (!op.confirm(Question::ImportOverwrite, MessageIcon::Question, QStringLiteral("XML import confirmation"),
                    question))
        return {};

    ProgressStepper progress(op);
    progress.start();
    // The whole file is read and its structure checked before any cell changes.
    const QVector<FileValue> values = readFileValues(doc.document_element());
    if (const FileValue* fault = firstFault(values))
        return failImport(op, path, QStringLiteral("%1: %2").arg(fault->label, fault->fault));

    const QString invalidCode = applyValues(values, checkedWhenEmpty, dashboard, op, progress);
    progress.finish();
    op.setStatusText(spOutcome, QStringLiteral("FILE \"%1\" IMPORTED").arg(fileName));
    if (!invalidCode.isEmpty())
        op.showMessage(MessageIcon::Warning, kProgramTitle, invalidDataWarning(invalidCode));
    // emptySections is computed from the same values that applyValues used, so it matches what was
    // checked.
    return {true, emptySections(values)};
}

} // namespace korvane
