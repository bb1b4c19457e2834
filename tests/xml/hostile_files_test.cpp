#include "support/recording_operator.h"
#include "tagdata/catalogue.h"
#include "xml/dashboard_xml.h"
#include "xml/xml_test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::writeFile;

constexpr char kSecret[] = "SECRET-7f3a9c";

QByteArray deeplyNested(int depth)
{
    return "<R><H/>" + QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth)
        + "<Mass/><Geo/><Parts/></R>";
}

// A small dashboard file whose Name value is given.
QByteArray dashboardWithName(const QByteArray& prolog, const QByteArray& name)
{
    return prolog + "<R><H/><M><Name>" + name + "</Name></M><Mass/><Geo/><Parts/></R>";
}

class HostileFiles : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Everything the import showed or wrote, to search for leaked or expanded content.
    QString everythingShown(const Dashboard& dashboard, const RecordingOperator& op) const
    {
        return test::valueCells(dashboard).join('\n') + op.viewerText + op.outcomeHistory.join('\n');
    }

    QTemporaryDir dir;
};

TEST_F(HostileFiles, UnreadableFilesFailCleanlyAndChangeNothing)
{
    struct Case {
        const char* name;
        QByteArray content;
    };
    const Case cases[] = {
        {"not XML", "hello, world"},
        {"empty file", ""},
        {"blanks only", "  \n\t "},
        {"comment only", "<!-- nothing -->"},
        {"binary garbage", QByteArray("\x00\xff\xfe<\x01>\x80", 7)},
        {"unclosed root", "<R><H/><M><Name>x</Name></M>"},
        {"two roots", "<R/><S/>"},
        {"deep nesting", deeplyNested(100000)},
        {"nesting just past the limit", deeplyNested(300)},
        {"huge file", "<R><H/>" + QByteArray(5 * 1024 * 1024, ' ') + "<M/><Mass/><Geo/><Parts/></R>"},
    };
    for (const Case& c : cases) {
        writeFile(path("bad.xml"), c.content);
        Dashboard dashboard = test::fullDashboard();
        RecordingOperator op;
        op.setViewerText(QStringLiteral("<earlier file/>"));
        EXPECT_FALSE(importDashboardFile(path("bad.xml"), dashboard, op)) << c.name;
        EXPECT_EQ(test::valueCells(dashboard), test::valueCells(test::fullDashboard())) << c.name;
        EXPECT_TRUE(op.viewerText.isEmpty()) << c.name;
        EXPECT_TRUE(op.confirmations.isEmpty()) << c.name;
        ASSERT_EQ(op.messages.size(), 1) << c.name;
        EXPECT_EQ(op.messages[0].text, "Impossible to read the XML file!") << c.name;
        EXPECT_EQ(op.status(spOutcome), "XML READING ERROR") << c.name;
        const QStringList lines = checkDashboardFile(path("bad.xml"));
        ASSERT_EQ(lines.size(), 1) << c.name;
        EXPECT_TRUE(lines[0].startsWith("Cannot read the XML file")) << c.name;
    }
}

TEST_F(HostileFiles, PathsThatAreNotFilesFailCleanly)
{
    for (const QString& bad : {path("missing.xml"), dir.path()}) {
        Dashboard dashboard = makeDashboard();
        RecordingOperator op;
        EXPECT_FALSE(importDashboardFile(bad, dashboard, op));
        EXPECT_EQ(op.status(spOutcome), "XML READING ERROR");
        EXPECT_EQ(checkDashboardFile(bad).size(), 1);
    }
}

TEST_F(HostileFiles, NestingWithinTheLimitIsAccepted)
{
    writeFile(path("nested.xml"), deeplyNested(200));
    Dashboard dashboard = makeDashboard();
    RecordingOperator op;
    EXPECT_TRUE(importDashboardFile(path("nested.xml"), dashboard, op));
}

TEST_F(HostileFiles, EntitiesAndDtdsAreNeverResolvedOrExpanded)
{
    writeFile(path("secret.txt"), kSecret);
    const QByteArray secretUrl = QUrl::fromLocalFile(path("secret.txt")).toEncoded();
    QByteArray laughs = "<!DOCTYPE R [<!ENTITY l0 \"lol\">";
    for (int level = 1; level <= 9; ++level)
        laughs += QByteArray("<!ENTITY l%1 \"").replace("%1", QByteArray::number(level))
            + QByteArray("&l" + QByteArray::number(level - 1) + ";").repeated(10) + "\">";
    laughs += "]>";
    struct Case {
        const char* name;
        QByteArray content;
    };
    const Case cases[] = {
        {"external entity", dashboardWithName("<!DOCTYPE R [<!ENTITY xxe SYSTEM \"" + secretUrl + "\">]>", "&xxe;")},
        {"external parameter entity",
         dashboardWithName("<!DOCTYPE R [<!ENTITY % p SYSTEM \"" + secretUrl + "\"> %p;]>", "x")},
        {"external DTD", dashboardWithName("<!DOCTYPE R SYSTEM \"" + secretUrl + "\">", "&secret;")},
        {"billion laughs", dashboardWithName(laughs, "&l9;")},
    };
    for (const Case& c : cases) {
        writeFile(path("hostile.xml"), c.content);
        Dashboard dashboard = makeDashboard();
        RecordingOperator op;
        importDashboardFile(path("hostile.xml"), dashboard, op);
        const QString shown = everythingShown(dashboard, op);
        EXPECT_FALSE(shown.contains(QLatin1String(kSecret))) << c.name;
        EXPECT_FALSE(shown.contains("lollol")) << c.name;
        EXPECT_LT(shown.size(), 20000) << c.name;
        for (const QString& line : checkDashboardFile(path("hostile.xml")))
            EXPECT_FALSE(line.contains(QLatin1String(kSecret)) || line.contains("lollol")) << c.name;
    }
}

TEST_F(HostileFiles, EntityReferencesStayLiteralText)
{
    writeFile(path("entity.xml"), dashboardWithName("<!DOCTYPE R [<!ENTITY e \"expanded\">]>", "&e;"));
    Dashboard dashboard = makeDashboard();
    RecordingOperator op;
    ASSERT_TRUE(importDashboardFile(path("entity.xml"), dashboard, op));
    EXPECT_EQ(dashboard.grid(snMainData).text(1, 1), "&e;");
    ASSERT_FALSE(op.messages.isEmpty());
    EXPECT_TRUE(op.messages[0].text.contains("(N)"));
}

} // namespace
} // namespace korvane
