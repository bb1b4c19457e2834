#pragma once

#include <QString>
#include <optional>
#include <pugixml.hpp>

namespace korvane {

// The child node at a position, counted from 0 over every node kept by the parser
// (elements, text, comments, processing instructions). Null when there is none.
pugi::xml_node childAt(const pugi::xml_node& parent, int position);

// The first child element of that name; processing instructions never match. Null when none.
pugi::xml_node childElement(const pugi::xml_node& parent, const char* name);

// The first child element of that name, created empty as the last child when missing.
pugi::xml_node ensureChildElement(pugi::xml_node parent, const char* name);

// The text of a value element: empty for no content, else its one text or CDATA node.
// std::nullopt when it holds anything else (an element, a comment, several nodes).
std::optional<QString> valueText(const pugi::xml_node& element);

// Replaces the content of a value element by one text node (none for an empty text).
// False, changing nothing, when the element holds anything but nothing or one text node.
bool setValueText(pugi::xml_node element, const QString& text);

// Sets an attribute, adding it as the last one when missing.
void setAttributeText(pugi::xml_node element, const char* name, const QString& value);

} // namespace korvane
