/*
 * Helpers that read and edit a pugixml tree while ignoring comments and processing instructions
 * wherever they stand. Elements are found by position or by name over element children only. A
 * value element's text is read as all its text and CDATA nodes joined, and is replaced in place
 * without disturbing its comments. The two value functions refuse an element that holds child
 * elements, returning nullopt or false.
 */
#include "xml/xml_nodes.h"

#include <cstring>

namespace korvane {

namespace {

bool isTextNode(const pugi::xml_node& node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// Only element children count: text, comments and processing instructions beside them leave an
// element a value element.
bool holdsElement(const pugi::xml_node& element)
{
    for (const pugi::xml_node& node : element.children()) {
        if (node.type() == pugi::node_element)
            return true;
    }
    return false;
}

} // namespace

pugi::xml_node elementAt(const pugi::xml_node& parent, int position)
{
    int index = 0;
    for (const pugi::xml_node& node : parent.children()) {
        // index advances only on elements, and the post-increment compares before counting; for
        // position 1 among "text, A, comment, B" it matches B. A negative position never matches,
        // so the result is null.
        if (node.type() == pugi::node_element && index++ == position)
            return node;
    }
    return {};
}

pugi::xml_node childElement(const pugi::xml_node& parent, const char* name)
{
    for (pugi::xml_node node = parent.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0)
            return node;
    }
    return {};
}

pugi::xml_node ensureChildElement(pugi::xml_node parent, const char* name)
{
    const pugi::xml_node found = childElement(parent, name);
    // Appending only when the name is missing keeps repeated calls from adding duplicates.
    return found ? found : parent.append_child(name);
}

std::optional<QString> valueText(const pugi::xml_node& element)
{
    // Containers are refused so a section element is never read as one value.
    if (holdsElement(element))
        return std::nullopt;
    QByteArray text;
    for (const pugi::xml_node& node : element.children()) {
        if (isTextNode(node))
            text += node.value();
    }
    return QString::fromUtf8(text);
}

bool setValueText(pugi::xml_node element, const QString& text)
{
    if (holdsElement(element))
        return false;
    pugi::xml_node firstText;
    for (const pugi::xml_node& node : element.children()) {
        if (isTextNode(node)) {
            firstText = node;
            break;
        }
    }
    // The new node goes before the first old text, so the removal loop below starts after it and
    // never deletes it; with no old text it is appended and the loop does nothing.
    if (!text.isEmpty()) {
        const QByteArray utf8 = text.toUtf8();
        pugi::xml_node added =
            firstText ? element.insert_child_before(pugi::node_pcdata, firstText) : element.append_child(pugi::node_pcdata);
        added.set_value(utf8.constData(), size_t(utf8.size()));
    }
    // Walks from the first old text to the end, dropping every text and CDATA node; "a<!--c-->b"
    // set to "x" becomes "x<!--c-->". The next sibling is taken first because remove_child
    // invalidates the current node.
    for (pugi::xml_node node = firstText; node;) {
        const pugi::xml_node next = node.next_sibling();
        if (isTextNode(node))
            element.remove_child(node);
        node = next;
    }
    return true;
}

void setAttributeText(pugi::xml_node element, const char* name, const QString& value)
{
    pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        attribute = element.append_attribute(name);
    // The temporary UTF-8 array lives to the end of this statement, so constData stays valid while
    // set_value copies it.
    attribute.set_value(value.toUtf8().constData());
}

} // namespace korvane
