/*
 * Writes the dashboard into a copy of the XML template. The template is loaded and its header gets
 * the tag UID, the program version and the current time. Then main data, the mass and geometric
 * sections and the part list are filled in that order, and the document is declared UTF-8. Every
 * problem, from an unusable target to a value that cannot be stored, is thrown as XmlFileError and
 * caught only at the two public entry points, which report it through the Operator and return
 * failure. Nothing is saved until filling has finished, so a failure part way leaves an existing
 * file untouched.
 */
#include "xml/dashboard_xml.h"

#include "tagdata/conversions.h"
#include "tagdata/text_escape.h"
#include "version/version.h"
#include "xml/dashboard_layout.h"
#include "xml/date_version_words.h"
#include "xml/progress_stepper.h"
#include "xml/xml_characters.h"
#include "xml/xml_file.h"
#include "xml/xml_file_error.h"
#include "xml/xml_logging.h"
#include "xml/xml_nodes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace korvane {

namespace {

// Every export failure box shows this fixed text first, whatever the cause, with the actual reason
// on the lines after it.
const QString kSavingError = QStringLiteral(
    "Impossible to save the XML file!\r\n"
    "Please check the presence of the \"XMLTemplate.xml\" into the application folder.");

// Position 0 is the header and section s sits at s + 1. Any node that is not an element, an absent
// one included, is refused; the message counts from 1, so position 2 is reported as child element
// 3.
pugi::xml_node rootElementAt(const pugi::xml_node& root, int position)
{
    const pugi::xml_node node = elementAt(root, position);
    if (node.type() != pugi::node_element)
        throw XmlFileError(QStringLiteral("The template's root has no child element %1 "
                                          "(the header element and the four section elements come first).")
                               .arg(position + 1));
    return node;
}

// field names the value in messages: "N", "Jx", "D5 PartListName".
void setValue(const pugi::xml_node& parent, const char* name, const QString& text, const QString& field)
{
    // The text is judged before any element is looked up or added, so an unwritable value fails
    // first. Each of the three failures throws with its own message, naming either the field or
    // the element.
    const QString fault = unwritableTextFault(text);
    if (!fault.isEmpty())
        throw XmlFileError(QStringLiteral("The value of %1 cannot be saved: %2.").arg(field, fault));
    const pugi::xml_node element = ensureChildElement(parent, name);
    if (!element)
        throw XmlFileError(QStringLiteral("The element %1 cannot be added to the template.").arg(QLatin1String(name)));
    if (!setValueText(element, text))
        throw XmlFileError(
            QStringLiteral("The template's element %1 holds an element instead of a text.").arg(QLatin1String(name)));
}

// Three attributes are set. The UID is the reader's with control characters escaped, the version
// is the four-part program version, and the time is the local time of the export as
// day-month-year_hour-minute-second on a 24-hour clock.
void fillHeader(const pugi::xml_node& root, const QString& tagUid)
{
    const pugi::xml_node header = rootElementAt(root, kHeaderPosition);
    // The UID comes from the reader: a control character in it would make the file unreadable.
    setAttributeText(header, "tagUid", escapeControlChars(tagUid));
    setAttributeText(header, "generationVersion", fileVersionText());
    setAttributeText(header, "generationDate",
                     QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy_hh-mm-ss")));
}

// "12-07-2023_00-00-00 V. 05" goes to two elements: the date word and "V. 05".
void setDateVersion(const pugi::xml_node& parent, const MainDataElement& element, const QString& text)
{
    // splitDateVersionWords separates words at blanks and commas and takes a double-quoted run as
    // one word. Words past the third are dropped, and a version given as one quoted word leaves
    // only two words and is refused.
    const QString code = QLatin1String(parameterDef(element.index).code);
    const QStringList words = splitDateVersionWords(text);
    // This is checked before the word count so that an empty cell gets its own message rather than
    // the fewer-than-three-words one.
    if (text.isEmpty())
        throw XmlFileError(QStringLiteral("%1 is empty; the file needs its date and version "
                                          "(DD-MM-YYYY_00-00-00 V. xx).").arg(code));
    if (words.size() < 3)
        throw XmlFileError(QStringLiteral("%1 \"%2\" has fewer than the three words of a date and version "
                                          "(DD-MM-YYYY_00-00-00 V. xx).").arg(code, text));
    // Neither word goes through fileText, so the decimal separator never changes a date or
    // version. Both messages name the parameter code, not the element.
    setValue(parent, element.element, words[0], code);
    setValue(parent, element.versionElement, words[1] + QLatin1Char(' ') + words[2], code);
}

// A cell's text as the file holds it.
QString fileText(ParameterIndex index, const QString& cellText, FileDecimalSeparator separator)
{
    // Locale writes the text exactly as the cell shows it. Point hands it, with its parameter
    // index, to cellTextWithPoint, so the conversion can depend on the parameter.
    return separator == FileDecimalSeparator::Point ? cellTextWithPoint(index, cellText) : cellText;
}

void fillMainData(const pugi::xml_node& root, const Grid& grid, FileDecimalSeparator separator,
                  ProgressStepper& progress)
{
    const pugi::xml_node parent = rootElementAt(root, sectionPosition(snMainData));
    // kMainDataElements is in grid-row order, so element i fills row i + 1, column 1. A
    // date-version row writes two elements; every other row writes one.
    for (int i = 0; i < int(kMainDataElements.size()); ++i) {
        const MainDataElement& element = kMainDataElements[std::size_t(i)];
        const QString text = grid.text(i + 1, 1);
        if (element.versionElement)
            setDateVersion(parent, element, text);
        else
            setValue(parent, element.element, fileText(element.index, text, separator),
                     QLatin1String(parameterDef(element.index).code));
    }
    // The whole main-data section is a single progress step. Each property member and each
    // part-list entry is a step of its own.
    progress.step();
}

void fillPropertySection(const pugi::xml_node& root, int section, const Grid& grid, FileDecimalSeparator separator,
                         ProgressStepper& progress)
{
    const pugi::xml_node parent = rootElementAt(root, sectionPosition(section));
    // Member i is read from row i + 1, column 1. The parameter's code is both the element name and
    // the name used in messages.
    const QVector<ParameterIndex> members = sectionMembers(section);
    for (int i = 0; i < members.size(); ++i) {
        const char* code = parameterDef(members[i]).code;
        setValue(parent, code, fileText(members[i], grid.text(i + 1, 1), separator), QLatin1String(code));
        progress.step();
    }
}

void fillPartList(const pugi::xml_node& root, const Grid& grid, ProgressStepper& progress)
{
    // Entries 1 to kPartListEntries are all written, empty or not. Each field comes from its
    // column of the entry's row as the cell holds it, with no decimal-separator conversion.
    const pugi::xml_node parent = rootElementAt(root, sectionPosition(snPartList));
    for (int entry = 1; entry <= kPartListEntries; ++entry) {
        const QByteArray name = entryElementName(entry);
        const pugi::xml_node entryElement = ensureChildElement(parent, name.constData());
        if (!entryElement)
            throw XmlFileError(
                QStringLiteral("The element %1 cannot be added to the template.").arg(QLatin1String(name)));
        for (const PartFieldElement& field : kPartFieldElements)
            setValue(entryElement, field.element, grid.text(entry, field.column),
                     QStringLiteral("%1 %2").arg(QLatin1String(name), QLatin1String(field.element)));
        progress.step();
    }
}

void fillDocument(const pugi::xml_node& root, const Dashboard& dashboard, const QString& tagUid,
                  FileDecimalSeparator separator, ProgressStepper& progress)
{
    // The header is filled first and then the sections in file order. The first throw stops the
    // rest, and both callers then drop the partly filled document.
    fillHeader(root, tagUid);
    fillMainData(root, dashboard.grid(snMainData), separator, progress);
    fillPropertySection(root, snMassProperties, dashboard.grid(snMassProperties), separator, progress);
    fillPropertySection(root, snGeomProperties, dashboard.grid(snGeomProperties), separator, progress);
    fillPartList(root, dashboard.grid(snPartList), progress);
}

// The template filled from the dashboard into doc.
void fillTemplate(pugi::xml_document& doc, const QString& templatePath, const Dashboard& dashboard,
                  const QString& tagUid, FileDecimalSeparator separator, ProgressStepper& progress)
{
    const QString loadError = loadXmlFile(templatePath, doc, DeclaredEncoding::Any);
    if (!loadError.isEmpty())
        throw XmlFileError(QStringLiteral("The template \"%1\" cannot be read: %2.").arg(templatePath, loadError));
    // Progress starts only once the template has loaded, so an unreadable template fails before
    // the stepper is started.
    progress.start();
    fillDocument(doc.document_element(), dashboard, tagUid, separator, progress);
    // The file is written in UTF-8 whatever the template declared.
    declareUtf8(doc);
}

void exportOrThrow(const QString& path, const QString& templatePath, const Dashboard& dashboard,
                   const QString& tagUid, FileDecimalSeparator separator, ProgressStepper& progress)
{
    // The target is judged before the template is read, so a folder or device path fails without
    // any loading or filling. A path that does not exist yet passes.
    const QString targetFault = exportTargetFault(path);
    if (!targetFault.isEmpty())
        throw XmlFileError(QStringLiteral("The file \"%1\" cannot be written: %2.").arg(path, targetFault));
    pugi::xml_document doc;
    fillTemplate(doc, templatePath, dashboard, tagUid, separator, progress);
    const QString saveError = saveXmlFileAtomically(doc, path);
    if (!saveError.isEmpty())
        throw XmlFileError(QStringLiteral("The file \"%1\" cannot be written: %2.").arg(path, saveError));
}

void reportSavingError(const QString& target, const XmlFileError& error, Operator& op)
{
    // The reason goes to the log with the target and into the box after the fixed text. The
    // outcome panel gets only a short fixed status.
    qCInfo(lcXml) << "export to" << target << "failed:" << error.reason();
    // The fixed text first, then what actually went wrong.
    op.showMessage(MessageIcon::Error, kProgramTitle, kSavingError + QStringLiteral("\r\n") + error.reason());
    op.setStatusText(spOutcome, QStringLiteral("XML SAVING ERROR"));
}

} // namespace

bool exportDashboardFile(const QString& path, const QString& templatePath, const Dashboard& dashboard,
                         const QString& tagUid, Operator& op, FileDecimalSeparator separator)
{
    ProgressStepper progress(op);
    try {
        exportOrThrow(path, templatePath, dashboard, tagUid, separator, progress);
    } catch (const XmlFileError& error) {
        reportSavingError(path, error, op);
        return false;
    }
    progress.finish();
    op.setStatusText(spOutcome, QStringLiteral("FILE \"%1\" EXPORTED").arg(QFileInfo(path).fileName()));
    return true;
}

std::optional<QByteArray> exportDashboardText(const QString& templatePath, const Dashboard& dashboard,
                                              const QString& tagUid, Operator& op, FileDecimalSeparator separator)
{
    // This is the same filling as the file export, but with no target check and no save. On
    // success the outcome panel is left as it was and the bytes come from documentBytes.
    ProgressStepper progress(op);
    pugi::xml_document doc;
    try {
        fillTemplate(doc, templatePath, dashboard, tagUid, separator, progress);
    } catch (const XmlFileError& error) {
        reportSavingError(QStringLiteral("a stream"), error, op);
        return std::nullopt;
    }
    progress.finish();
    return documentBytes(doc);
}

QString exportTargetFault(const QString& path)
{
    // A path that does not exist yet passes, and so does an existing regular file. QFileInfo
    // follows symbolic links, so a link is judged by what it points to.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        return QStringLiteral("it is not a regular file (a folder, a device or a FIFO is never replaced)");
    return {};
}

QString defaultTemplatePath()
{
    // The file beside the executable wins whenever it exists. The installed copy is taken only
    // when that file is missing and the installed one exists, and cleanPath folds the relative
    // parts of its path.
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString beside = programFolder.filePath(QStringLiteral("XMLTemplate.xml"));
    const QString installed =
        programFolder.filePath(QStringLiteral(KORVANE_DATA_FROM_BIN "/XMLTemplate.xml"));
    return !QFileInfo::exists(beside) && QFileInfo::exists(installed) ? QDir::cleanPath(installed) : beside;
}

} // namespace korvane
