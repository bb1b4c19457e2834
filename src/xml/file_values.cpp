/*
 * Reads a parsed dashboard document into a flat list of FileValue records, each tied to a section,
 * row and column, and reports which sections came out empty or hold none of their expected
 * elements. readFileValues finds each section by its root position through sectionElement, which
 * appends a fault value when the section is absent, then fills MAIN DATA, the two property
 * sections and the part list in that order. readElement is the one place that records missing
 * elements, the first element offset, unreadable content and emptiness on a value. emptySections
 * and sectionsWithoutElements only read the list readFileValues returns; the latter also looks
 * back into the document to name what a section holds.
 */
#include "xml/file_values.h"

#include "tagdata/conversions.h"
#include "xml/dashboard_layout.h"
#include "xml/xml_nodes.h"

namespace korvane {

namespace {

FileValue makeValue(int section, int row, int column, ParameterIndex index)
{
    FileValue value;
    value.section = section;
    value.row = row;
    value.column = column;
    value.index = index;
    return value;
}

QString codeOf(ParameterIndex index)
{
    return QString::fromLatin1(parameterDef(index).code);
}

// The text of a named value element; records a missing element or unreadable content.
QString readElement(const pugi::xml_node& parent, const char* name, const QString& elementLabel, FileValue& value)
{
    // A missing element adds its label to missing but leaves empty untouched, so a value made only
    // of missing elements still counts as empty; missing tells the two cases apart. Only the first
    // element found sets the offset.
    const pugi::xml_node element = childElement(parent, name);
    if (!element) {
        value.missing << elementLabel;
        return {};
    }
    // The element's offset is that of its name, one after its "<".
    if (value.offset < 0)
        value.offset = qsizetype(element.offset_debug()) - 1;
    const std::optional<QString> text = valueText(element);
    if (!text) {
        value.fault = QStringLiteral("element %1 holds an element instead of a text").arg(QLatin1String(name));
        return {};
    }
    // empty starts true and stays true only while every element read so far is empty, so one
    // non-empty part of a two-element value makes the whole value non-empty.
    value.empty = value.empty && text->isEmpty();
    return *text;
}

// The section's element at its root position; a fault value in its place when there is none.
pugi::xml_node sectionElement(const pugi::xml_node& root, int section, QVector<FileValue>& values)
{
    const int position = sectionPosition(section);
    const pugi::xml_node node = elementAt(root, position);
    // A null handle or a non-element node at that position counts as absent. The position is
    // 0-based but reported 1-based, so position 2 is "child element 3 of the root". The null node
    // returned makes the caller skip the section.
    if (node.type() == pugi::node_element)
        return node;
    FileValue fault = makeValue(section, 0, 0, -1);
    fault.label = QStringLiteral("%1 section (child element %2 of the root)")
                      .arg(sectionCaption(section)).arg(position + 1);
    fault.fault = QStringLiteral("missing, the root has fewer than %1 child elements").arg(position + 1);
    values << fault;
    return {};
}

void readMainData(const pugi::xml_node& parent, QVector<FileValue>& values)
{
    for (int i = 0; i < int(kMainDataElements.size()); ++i) {
        const MainDataElement& element = kMainDataElements[std::size_t(i)];
        const QString code = codeOf(element.index);
        const QString name = QLatin1String(element.element);
        FileValue value = makeValue(snMainData, i + 1, 1, element.index);
        value.fieldCode = code;
        value.text = readElement(parent, element.element, QStringLiteral("%1 (%2)").arg(name, code), value);
        // With a version element, the two texts are joined by one blank into the single cell text.
        if (element.versionElement) {
            const QString version = QLatin1String(element.versionElement);
            value.label = QStringLiteral("%1/%2 (%3)").arg(name, version, code);
            value.text += QLatin1Char(' ')
                + readElement(parent, element.versionElement, QStringLiteral("%1 (%2)").arg(version, code), value);
        } else {
            value.label = QStringLiteral("%1 (%2)").arg(name, code);
        }
        values << value;
    }
    // Only the last MAIN DATA row ends a progress step, so the whole section advances progress
    // once.
    values.last().endsProgressStep = true;
}

void readPropertySection(const pugi::xml_node& parent, int section, QVector<FileValue>& values)
{
    const QVector<ParameterIndex> members = sectionMembers(section);
    for (int i = 0; i < members.size(); ++i) {
        const ParameterIndex index = members[i];
        FileValue value = makeValue(section, i + 1, 1, index);
        value.label = value.fieldCode = codeOf(index);
        value.text = readElement(parent, parameterDef(index).code, value.label, value);
        value.endsProgressStep = true;
        values << value;
    }
}

void readPartList(const pugi::xml_node& parent, QVector<FileValue>& values)
{
    // An absent entry element marks each of its fields missing under the entry name (e.g. "D5")
    // rather than under the field's label.
    for (int entry = 1; entry <= kPartListEntries; ++entry) {
        const QByteArray entryName = entryElementName(entry);
        const pugi::xml_node entryElement = childElement(parent, entryName.constData());
        for (const PartFieldElement& field : kPartFieldElements) {
            FileValue value = makeValue(snPartList, entry, field.column, field.index);
            value.fieldCode = QString::fromLatin1(entryName);
            value.label = QStringLiteral("%1 %2").arg(value.fieldCode, QLatin1String(field.element));
            if (entryElement)
                value.text = readElement(entryElement, field.element, value.label, value);
            else
                value.missing << value.fieldCode;
            values << value;
        }
        // The values appended last are this entry's fields; when isUnusedPartEntry judges their
        // texts unused, every one of them is flagged.
        const qsizetype code = values.size() - 3;
        if (isUnusedPartEntry({values[code].text, values[code + 1].text, values[code + 2].text})) {
            for (qsizetype i = code; i < values.size(); ++i)
                values[i].unusedEntry = true;
        }
        values.last().endsProgressStep = true;
    }
}

} // namespace

QVector<FileValue> readFileValues(const pugi::xml_node& root)
{
    QVector<FileValue> values;
    if (const pugi::xml_node main = sectionElement(root, snMainData, values))
        readMainData(main, values);
    for (const int section : {snMassProperties, snGeomProperties}) {
        if (const pugi::xml_node node = sectionElement(root, section, values))
            readPropertySection(node, section, values);
    }
    if (const pugi::xml_node partList = sectionElement(root, snPartList, values))
        readPartList(partList, values);
    // A file made under another locale holds numbers with the other decimal separator.
    for (FileValue& value : values)
        value.text = cellTextFromFile(value.index, value.text);
    return values;
}

std::array<bool, kSectionCount> emptySections(const QVector<FileValue>& values)
{
    // One value with text, a fault or a missing element clears its section's flag; a section with
    // no value in the list stays true.
    std::array<bool, kSectionCount> empty;
    empty.fill(true);
    for (const FileValue& value : values) {
        if (!value.empty || !value.fault.isEmpty() || !value.missing.isEmpty())
            empty.at(std::size_t(value.section)) = false;
    }
    return empty;
}

namespace {

// The distinct names of the child elements, in document order.
QStringList childNames(const pugi::xml_node& parent)
{
    // Only elements are kept, each name once: children a, b, a, c give a, b, c.
    QStringList names;
    for (const pugi::xml_node& node : parent.children()) {
        const QString name = QString::fromUtf8(node.name());
        if (node.type() == pugi::node_element && !names.contains(name))
            names << name;
    }
    return names;
}

// What a section element holds: its children's names; for a part list whose entries are there,
// the names inside them.
QStringList foundNames(const pugi::xml_node& section, int sectionNumber)
{
    QStringList names = childNames(section);
    // Only a part list whose first entry element exists is looked into; the entry names are then
    // replaced by the names inside all entries, in order of first appearance.
    if (sectionNumber != snPartList || !childElement(section, entryElementName(1).constData()))
        return names;
    QStringList inside;
    for (const pugi::xml_node& entry : section.children())
        for (const QString& name : childNames(entry))
            if (!inside.contains(name))
                inside << name;
    return inside;
}

QString listed(const QStringList& names)
{
    // Eight names give the first six and "and 2 more".
    constexpr int kShown = 6;
    if (names.size() <= kShown)
        return names.join(QStringLiteral(", "));
    return QStringLiteral("%1 and %2 more").arg(names.mid(0, kShown).join(QStringLiteral(", "))).arg(names.size() - kShown);
}

} // namespace

std::array<QString, kSectionCount> sectionsWithoutElements(const pugi::xml_node& root,
                                                          const QVector<FileValue>& values)
{
    // allMissing stays true only when every value of the section lacks some element and none has a
    // fault; a section absent from the root gets no line, since its fault value clears the flag.
    std::array<bool, kSectionCount> allMissing;
    allMissing.fill(true);
    std::array<bool, kSectionCount> seen{};
    for (const FileValue& value : values) {
        seen.at(std::size_t(value.section)) = true;
        if (value.missing.isEmpty() || !value.fault.isEmpty())
            allMissing.at(std::size_t(value.section)) = false;
    }
    std::array<QString, kSectionCount> lines;
    for (int section = 0; section < kSectionCount; ++section) {
        // seen keeps out sections with no values, which would otherwise pass the allMissing test
        // vacuously.
        if (!seen.at(std::size_t(section)) || !allMissing.at(std::size_t(section)))
            continue;
        const int position = sectionPosition(section);
        const QStringList found = foundNames(elementAt(root, position), section);
        lines.at(std::size_t(section)) =
            QStringLiteral("%1 section (child element %2 of the root): none of its elements is there; %3")
                .arg(sectionCaption(section))
                .arg(position + 1)
                .arg(found.isEmpty() ? QStringLiteral("it holds no element")
                                     : QStringLiteral("it holds %1 instead").arg(listed(found)));
    }
    return lines;
}

} // namespace korvane
