/*
 * Declares the lcXml logging category so any file including this header can log through it.
 */
#pragma once

#include <QLoggingCategory>

namespace korvane {

Q_DECLARE_LOGGING_CATEGORY(lcXml)

} // namespace korvane
