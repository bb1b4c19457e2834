// A whole dashboard file imported into a dashboard.
#include "commands/silent_operator.h"
#include "tagdata/catalogue.h"
#include "xml/dashboard_xml.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

// Failed imports log a warning each; thousands a second would only measure the terminal.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("korvane.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath("fuzz.xml");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    korvane::SilentOperator op;
    korvane::Dashboard dashboard = korvane::makeDashboard();
    korvane::importDashboardFile(path, dashboard, op);
    korvane::checkDashboardFile(path);
    return 0;
}
