/*
 * Defines the lcXml logging category under the name "korvane.xml" for the XML code.
 */
#include "xml/xml_logging.h"

namespace korvane {

Q_LOGGING_CATEGORY(lcXml, "korvane.xml")

} // namespace korvane
