#include "xml/xml_nodes.h"

#include <cstring>

namespace korvane {

namespace {

bool isTextNode(const pugi::xml_node& node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// Nothing, or exactly one text or CDATA node.
bool holdsOnlyText(const pugi::xml_node& element)
{
    const pugi::xml_node first = element.first_child();
    return !first || (isTextNode(first) && !first.next_sibling());
}

} // namespace

pugi::xml_node childAt(const pugi::xml_node& parent, int position)
{
    pugi::xml_node node = parent.first_child();
    for (int i = 0; node && i < position; ++i)
        node = node.next_sibling();
    return node;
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
    return found ? found : parent.append_child(name);
}

std::optional<QString> valueText(const pugi::xml_node& element)
{
    if (!holdsOnlyText(element))
        return std::nullopt;
    return QString::fromUtf8(element.first_child().value());
}

bool setValueText(pugi::xml_node element, const QString& text)
{
    if (!holdsOnlyText(element))
        return false;
    if (element.first_child())
        element.remove_child(element.first_child());
    if (!text.isEmpty()) {
        const QByteArray utf8 = text.toUtf8();
        element.append_child(pugi::node_pcdata).set_value(utf8.constData(), size_t(utf8.size()));
    }
    return true;
}

void setAttributeText(pugi::xml_node element, const char* name, const QString& value)
{
    pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        attribute = element.append_attribute(name);
    attribute.set_value(value.toUtf8().constData());
}

} // namespace korvane
