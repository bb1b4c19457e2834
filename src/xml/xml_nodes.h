#pragma once

#include <QString>
#include <optional>
#include <pugixml.hpp>

namespace korvane {

// The child element at a position, counted from 0 over the child elements alone: comments,
// processing instructions and text beside them do not count. Null when there is none.
pugi::xml_node elementAt(const pugi::xml_node& parent, int position);

// The first child element of that name; processing instructions never match. Null when none.
pugi::xml_node childElement(const pugi::xml_node& parent, const char* name);

// The first child element of that name, created empty as the last child when missing.
pugi::xml_node ensureChildElement(pugi::xml_node parent, const char* name);

// The text of a value element: its text and CDATA nodes joined, empty for none; comments and
// processing instructions in it are no part of its value. std::nullopt when it holds an element.
std::optional<QString> valueText(const pugi::xml_node& element);

// Replaces the text of a value element by one text node (none for an empty text), where its
// first text stood; its comments and processing instructions stay. False, changing nothing,
// when the element holds an element.
bool setValueText(pugi::xml_node element, const QString& text);

// Sets an attribute, adding it as the last one when missing.
void setAttributeText(pugi::xml_node element, const char* name, const QString& value);

} // namespace korvane
