#include "xml/dashboard_xml.h"

namespace korvane {

namespace {

// Shows nothing; the one question of an import, whether to replace the dashboard's values,
// is answered yes: the caller asked for exactly that.
class SilentImport : public Operator {
public:
    void appendConsole(const QString&) override {}
    void clearConsole() override {}
    void setStatusText(int, const QString&) override {}
    void setProgress(int) override {}
    void showMessage(MessageIcon, const QString&, const QString&) override {}
    bool confirm(Question question, MessageIcon, const QString&, const QString&) override
    {
        return question == Question::ImportOverwrite;
    }
    void setControlEnabled(Control, bool) override {}
    void setActiveSection(int) override {}
    void cellTextChanged(int, int, int, const QString&) override {}
    void valueOriginChanged(int, int, ValueOrigin) override {}
    void setViewerText(const QString&) override {}
};

} // namespace

ImportResult importCheckedDashboardFile(const QString& path, Dashboard& dashboard)
{
    SilentImport silent;
    return importDashboardFile(path, dashboard, silent);
}

} // namespace korvane
