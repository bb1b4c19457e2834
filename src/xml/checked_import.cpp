#include "commands/silent_operator.h"
#include "xml/dashboard_xml.h"

namespace korvane {

ImportResult importCheckedDashboardFile(const QString& path, Dashboard& dashboard)
{
    // The one question of an import, whether to replace the dashboard's values, is answered
    // yes: the caller asked for exactly that.
    SilentOperator silent([](Question question) { return question == Question::ImportOverwrite; });
    return importDashboardFile(path, dashboard, silent);
}

} // namespace korvane
