#include "xml/dashboard_xml.h"

#include "version/version.h"
#include "xml/dashboard_layout.h"
#include "xml/date_version_words.h"
#include "xml/progress_stepper.h"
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

pugi::xml_node rootElementAt(const pugi::xml_node& root, int position)
{
    const pugi::xml_node node = childAt(root, position);
    if (node.type() != pugi::node_element)
        throw XmlFileError(QStringLiteral("the template's root child %1 is not an element").arg(position));
    return node;
}

void setValue(const pugi::xml_node& parent, const char* name, const QString& text)
{
    const pugi::xml_node element = ensureChildElement(parent, name);
    if (!element)
        throw XmlFileError(QStringLiteral("element %1 cannot be created").arg(QLatin1String(name)));
    if (!setValueText(element, text))
        throw XmlFileError(QStringLiteral("element %1 holds more than a single text").arg(QLatin1String(name)));
}

void fillHeader(const pugi::xml_node& root, const QString& tagUid)
{
    const pugi::xml_node header = rootElementAt(root, kHeaderPosition);
    setAttributeText(header, "tagUid", tagUid);
    setAttributeText(header, "generationVersion", fileVersionText());
    setAttributeText(header, "generationDate",
                     QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy_hh-mm-ss")));
}

// "12-07-2023_00-00-00 V. 05" goes to two elements: the date word and "V. 05".
void setDateVersion(const pugi::xml_node& parent, const MainDataElement& element, const QString& text)
{
    const QStringList words = splitDateVersionWords(text);
    if (words.size() < 3)
        throw XmlFileError(QStringLiteral("%1 \"%2\" has fewer than three words")
                               .arg(QLatin1String(parameterDef(element.index).code), text));
    setValue(parent, element.element, words[0]);
    setValue(parent, element.versionElement, words[1] + QLatin1Char(' ') + words[2]);
}

void fillMainData(const pugi::xml_node& root, const Grid& grid, ProgressStepper& progress)
{
    const pugi::xml_node parent = rootElementAt(root, sectionPosition(snMainData));
    for (int i = 0; i < int(kMainDataElements.size()); ++i) {
        const MainDataElement& element = kMainDataElements[std::size_t(i)];
        const QString text = grid.text(i + 1, 1);
        if (element.versionElement)
            setDateVersion(parent, element, text);
        else
            setValue(parent, element.element, text);
    }
    progress.step();
}

void fillPropertySection(const pugi::xml_node& root, int section, const Grid& grid, ProgressStepper& progress)
{
    const pugi::xml_node parent = rootElementAt(root, sectionPosition(section));
    const QVector<ParameterIndex> members = sectionMembers(section);
    for (int i = 0; i < members.size(); ++i) {
        setValue(parent, parameterDef(members[i]).code, grid.text(i + 1, 1));
        progress.step();
    }
}

void fillPartList(const pugi::xml_node& root, const Grid& grid, ProgressStepper& progress)
{
    const pugi::xml_node parent = rootElementAt(root, sectionPosition(snPartList));
    for (int entry = 1; entry <= kPartListEntries; ++entry) {
        const QByteArray name = entryElementName(entry);
        const pugi::xml_node entryElement = ensureChildElement(parent, name.constData());
        if (!entryElement)
            throw XmlFileError(QStringLiteral("element %1 cannot be created").arg(QLatin1String(name)));
        for (const PartFieldElement& field : kPartFieldElements)
            setValue(entryElement, field.element, grid.text(entry, field.column));
        progress.step();
    }
}

void fillDocument(const pugi::xml_node& root, const Dashboard& dashboard, const QString& tagUid,
                  ProgressStepper& progress)
{
    fillHeader(root, tagUid);
    fillMainData(root, dashboard.grid(snMainData), progress);
    fillPropertySection(root, snMassProperties, dashboard.grid(snMassProperties), progress);
    fillPropertySection(root, snGeomProperties, dashboard.grid(snGeomProperties), progress);
    fillPartList(root, dashboard.grid(snPartList), progress);
}

void exportOrThrow(const QString& path, const QString& templatePath, const Dashboard& dashboard,
                   const QString& tagUid, ProgressStepper& progress)
{
    pugi::xml_document doc;
    const QString loadError = loadXmlFile(templatePath, doc);
    if (!loadError.isEmpty())
        throw XmlFileError(QStringLiteral("template %1: %2").arg(templatePath, loadError));
    progress.start();
    fillDocument(doc.document_element(), dashboard, tagUid, progress);
    const QString saveError = saveXmlFileAtomically(doc, path);
    if (!saveError.isEmpty())
        throw XmlFileError(QStringLiteral("saving %1: %2").arg(path, saveError));
}

} // namespace

bool exportDashboardFile(const QString& path, const QString& templatePath, const Dashboard& dashboard,
                         const QString& tagUid, Operator& op)
{
    ProgressStepper progress(op);
    try {
        exportOrThrow(path, templatePath, dashboard, tagUid, progress);
    } catch (const XmlFileError& error) {
        qCWarning(lcXml) << "export to" << path << "failed:" << error.reason();
        op.showMessage(MessageIcon::Error, kProgramTitle,
                       QStringLiteral("Impossible to save the XML file!\r\n"
                                      "Please check the presence of the \"XMLTemplate.xml\" into the application folder."));
        op.setStatusText(spOutcome, QStringLiteral("XML SAVING ERROR"));
        return false;
    }
    progress.finish();
    op.setStatusText(spOutcome, QStringLiteral("FILE \"%1\" EXPORTED").arg(QFileInfo(path).fileName()));
    return true;
}

QString defaultTemplatePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("XMLTemplate.xml"));
}

} // namespace korvane
