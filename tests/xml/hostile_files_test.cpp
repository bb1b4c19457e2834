/*
 * Checks that importDashboardFile and checkDashboardFile handle unreadable, borderline and
 * entity-laden XML files. Each test writes bytes into a fresh temporary folder, imports them into
 * a dashboard through a RecordingOperator, and runs the file check on the same path. A failed
 * import must leave the dashboard cells, confirmations and viewer unchanged or cleared, show one
 * message and set the outcome panel. Entity and DTD cases only require that nothing from an
 * external file or an expansion reaches what the import shows or the check reports.
 */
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

// Written into a file that the entity cases point at; finding this text in any output means that
// file's content was pulled in.
constexpr char kSecret[] = "SECRET-7f3a9c";

QByteArray deeplyNested(int depth)
{
    // Depth 2 gives "<R><H/><a><a></a></a><Mass/><Geo/><Parts/></R>", so the <a> levels sit one
    // below the root, after H and before the three closing sections.
    return "<R><H/>" + QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth)
        + "<Mass/><Geo/><Parts/></R>";
}

// A small dashboard file whose Name value is given.
QByteArray dashboardWithName(const QByteArray& prolog, const QByteArray& name, const QByteArray& epilog = {})
{
    // With an empty prolog the Name text starts at column 17, because "<R><H/><M><Name>" is 16
    // characters; the error columns in the cases below are counted from here.
    return prolog + "<R><H/><M><Name>" + name + "</Name></M><Mass/><Geo/><Parts/></R>" + epilog;
}

// The mark FF FE is followed by the string's UTF-16 code units copied as they lie in memory;
// dropping the first two bytes gives the same text without a mark.
QByteArray utf16WithBom(const QByteArray& utf8)
{
    const QString text = QString::fromUtf8(utf8);
    return QByteArray("\xFF\xFE", 2)
        + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
}

// Each test gets its own temporary folder, removed when the fixture is destroyed.
class HostileFiles : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Everything the import showed or wrote, to search for leaked or expanded content.
    QString everythingShown(const Dashboard& dashboard, const RecordingOperator& op) const
    {
        // Joins the value cells, the viewer text and the outcome history, so one search covers
        // every place imported content can appear.
        return test::valueCells(dashboard).join('\n') + op.viewerText + op.outcomeHistory.join('\n');
    }

    QTemporaryDir dir;
};

// A case's reason only has to appear somewhere in the check's single line, after its fixed
// opening.
TEST_F(HostileFiles, UnreadableFilesFailCleanlyAndChangeNothing)
{
    struct Case {
        const char* name;
        QByteArray content;
        const char* reason; // part of the check's line
    };
    const Case cases[] = {
        {"not XML", "hello, world", "no root element"},
        {"empty file", "", "no root element"},
        {"blanks only", "  \n\t ", "no root element"},
        {"comment only", "<!-- nothing -->", "no root element"},
        {"binary garbage", QByteArray("\x00\xff\xfe<\x01>\x80", 7), "U+0000 at line 1, column 1"},
        {"unclosed root", "<R><H/><M><Name>x</Name></M>", "not well-formed XML"},
        {"mismatched end tag on line 3", "<R>\n  <H/>\n  <M><Name>x</Nam></M>\n</R>",
         "not well-formed XML (Start-end tags mismatch at line 3, column 15)"},
        {"two roots", "<R/><S/>", "more than one root element"},
        {"deep nesting", deeplyNested(100000), "nested deeper"},
        {"nesting just past the limit", deeplyNested(300), "nested deeper"},
        {"huge file", "<R><H/>" + QByteArray(5 * 1024 * 1024, ' ') + "<M/><Mass/><Geo/><Parts/></R>",
         "larger than"},
        // Characters XML forbids, which the parser takes: as references ...
        {"NUL reference", dashboardWithName("", "A&#0;B"), "reference &#0; "},
        {"control character reference", dashboardWithName("", "A&#1;B"), "reference &#1; "},
        {"hexadecimal control character reference", dashboardWithName("", "&#x1F;"), "reference &#x1F; "},
        {"surrogate reference", dashboardWithName("", "&#xD800;"), "reference &#xD800; "},
        {"non-character reference", dashboardWithName("", "&#xFFFE;"), "reference &#xFFFE; "},
        {"reference past Unicode", dashboardWithName("", "&#x110000;"), "reference &#x110000; "},
        {"reference that the parser would wrap to A", dashboardWithName("", "&#4294967361;"),
         "reference &#4294967361; "},
        {"reference in an attribute", "<R><H tagUid=\"&#1;\"/><M/><Mass/><Geo/><Parts/></R>", "reference &#1; "},
        // ... and literally, anywhere in the file.
        {"literal control character", dashboardWithName("", "A\x01" "B"), "U+0001 at line 1, column 18"},
        {"literal NUL in a comment", dashboardWithName("", "x", QByteArray("<!-- \0 -->", 11)),
         "U+0000 at line 1, column 59"},
        {"control character on line 2 after a two-byte character",
         dashboardWithName("<?xml version=\"1.0\"?>\n<!-- \xC3\xA9 -->", "A\x02"), "U+0002 at line 2, column 28"},
        // Bytes that are not UTF-8, named with their place.
        {"invalid UTF-8 sequence", dashboardWithName("", "\xC3\x28"), "the byte C3 at line 1, column 17 is not valid UTF-8"},
        {"overlong UTF-8", dashboardWithName("", "\xC0\xAF"), "the byte C0 at line 1, column 17 is not valid UTF-8"},
        {"UTF-8 surrogate", dashboardWithName("", "\xED\xA0\x80"), "the byte ED at line 1, column 17"},
        {"UTF-8 past Unicode", dashboardWithName("", "\xF4\x90\x80\x80"), "the byte F4 at line 1, column 17"},
        {"Latin-1 byte, not declared", dashboardWithName("", "Pi\xE8" "ce"), "the byte E8 at line 1, column 19"},
        {"UTF-8 cut short at the end", dashboardWithName("", "x", "\xE2\x82"), "the byte E2 at line 1, column 54"},
        // Encodings other than UTF-8 and ISO-8859-1.
        {"declared windows-1252", dashboardWithName("<?xml version=\"1.0\" encoding=\"windows-1252\"?>", "Shaft"),
         "encoding \"windows-1252\"; only UTF-8 and ISO-8859-1 are read"},
        {"declared ISO-8859-2", dashboardWithName("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>", "Shaft"),
         "encoding \"ISO-8859-2\""},
        {"declared UTF-16, UTF-8 bytes", dashboardWithName("<?xml version=\"1.0\" encoding=\"UTF-16\"?>", "Shaft"),
         "encoding \"UTF-16\""},
        {"UTF-8 byte order mark, declared ISO-8859-1",
         dashboardWithName("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "Shaft"),
         "UTF-8 byte order mark but declares the encoding \"ISO-8859-1\""},
        {"declared ISO-8859-1 with a control byte",
         dashboardWithName("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", "\xE8\x01"),
         "U+0001 at line 2, column 18"},
        // UTF-16 and UTF-32 are named, not taken for bytes that are not UTF-8.
        {"UTF-16 with byte order mark",
         utf16WithBom(dashboardWithName("<?xml version=\"1.0\" encoding=\"UTF-16\"?>", "Shaft")),
         "encoded in UTF-16 (little-endian, byte order mark FF FE); only UTF-8 and ISO-8859-1 are read"},
        {"UTF-16 big-endian with byte order mark", QByteArray("\xFE\xFF\x00<\x00R\x00/\x00>", 10),
         "UTF-16 (big-endian, byte order mark FE FF)"},
        {"UTF-16 without byte order mark", utf16WithBom("<?xml version=\"1.0\"?><R/>").mid(2),
         "UTF-16 (little-endian, without byte order mark)"},
        {"UTF-32 with byte order mark", QByteArray("\xFF\xFE\x00\x00<\x00\x00\x00", 8),
         "UTF-32 (little-endian, byte order mark FF FE 00 00)"},
        // Anything beside the one root element, and a declaration that does not open the file.
        {"text after the root", dashboardWithName("", "Shaft", "trailing"), "text outside its root element"},
        {"element after the root", dashboardWithName("", "Shaft", "<S/>"), "more than one root element"},
        {"CDATA after the root", dashboardWithName("", "Shaft", "<![CDATA[x]]>"), "text outside its root element"},
        {"text before the root", dashboardWithName("leading", "Shaft"), "text outside its root element"},
        {"declaration after a comment", dashboardWithName("<!-- c --><?xml version=\"1.0\"?>", "Shaft"),
         "declaration is not at the start"},
        {"declaration after the root", dashboardWithName("", "Shaft", "<?xml version=\"1.0\"?>"),
         "declaration is not at the start"},
        {"declaration after blanks", dashboardWithName(" <?xml version=\"1.0\"?>", "Shaft"),
         "declaration is not at the start"},
    };
    // Every case reuses bad.xml; the file is overwritten and a new dashboard and operator are
    // made, so no case sees another's state.
    for (const Case& c : cases) {
        writeFile(path("bad.xml"), c.content);
        // The dashboard starts full, not empty, so a partial fill before the failure would show up
        // as a changed cell.
        Dashboard dashboard = test::fullDashboard();
        RecordingOperator op;
        // The viewer holds an earlier file's text, which a failed import has to clear, as the
        // check on viewerText below requires.
        op.setViewerText(QStringLiteral("<earlier file/>"));
        EXPECT_FALSE(importDashboardFile(path("bad.xml"), dashboard, op)) << c.name;
        EXPECT_EQ(test::valueCells(dashboard), test::valueCells(test::fullDashboard())) << c.name;
        EXPECT_TRUE(op.viewerText.isEmpty()) << c.name;
        EXPECT_TRUE(op.confirmations.isEmpty()) << c.name;
        ASSERT_EQ(op.messages.size(), 1) << c.name;
        EXPECT_EQ(op.messages[0].text, "Impossible to read the XML file!") << c.name;
        EXPECT_EQ(op.status(spOutcome), "XML READING ERROR") << c.name;
        // The check reads the file on its own, without the import's operator, and must refuse it
        // with exactly one line.
        const QStringList lines = checkDashboardFile(path("bad.xml"));
        ASSERT_EQ(lines.size(), 1) << c.name;
        EXPECT_TRUE(lines[0].startsWith("Cannot read the XML file: ")) << c.name;
        EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.reason))) << c.name << ": " << lines[0].toStdString();
    }
}

// Well-formed files at the edge of what is allowed.
TEST_F(HostileFiles, WellFormedEdgeFilesAreRead)
{
    // nameCell is the text the Main data Name cell must hold after the import.
    struct Case {
        const char* name;
        QByteArray content;
        const char* nameCell;
    };
    // The latin1 case holds the two UTF-8 bytes of è, so reading as ISO-8859-1 turns them into two
    // characters, Ã and ¨, instead of one. In the comment and CDATA case the references stay as
    // text and are never checked as characters.
    const Case cases[] = {
        {"byte order mark", dashboardWithName("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "A"), "A"},
        {"lower-case utf-8", dashboardWithName("<?xml version=\"1.0\" encoding=\"utf-8\"?>", "A"), "A"},
        {"no encoding named", dashboardWithName("<?xml version=\"1.0\"?>\n", "A"), "A"},
        {"references to allowed characters", dashboardWithName("", "&#65;&#x42;&#x20;&#x1F600;"), "AB \U0001F600"},
        {"reference forms the parser leaves as text", dashboardWithName("", "&#X41;&#;&#65"), "&#X41;&#;&#65"},
        {"reference text in a comment and in CDATA",
         dashboardWithName("<!-- &#0; -->", "<![CDATA[&#1;]]>", "<!-- &#0; \xC3\xA9 -->"), "&#1;"},
        {"tab, line feed and carriage return", dashboardWithName("", "A&#9;B"), "A\tB"},
        {"characters outside ASCII", dashboardWithName("", "Pi\xC3\xA8" "ce \xE2\x82\xAC \xF0\x9F\x98\x80"),
         "Pi\u00e8ce \u20ac \U0001F600"},
        {"comment and processing instruction after the root", dashboardWithName("", "A", "<!-- c --><?pi x?>\n"), "A"},
        // A file that declares ISO-8859-1 is read as such, under any of its names.
        {"declared ISO-8859-1", dashboardWithName("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", "Pi\xE8" "ce \xA9"),
         "Pi\u00e8ce \u00a9"},
        {"declared latin1 in single quotes",
         dashboardWithName("<?xml version='1.0' encoding='latin1' standalone='yes'?>", "\xC3\xA8"), "\u00c3\u00a8"},
        {"declared ISO_8859-1 with a reference", dashboardWithName("<?xml version=\"1.0\" encoding=\"iso_8859-1\"?>", "&#233;"),
         "\u00e9"},
    };
    for (const Case& c : cases) {
        writeFile(path("edge.xml"), c.content);
        Dashboard dashboard = makeDashboard();
        RecordingOperator op;
        EXPECT_TRUE(importDashboardFile(path("edge.xml"), dashboard, op)) << c.name;
        // Row 1, column 1 of Main data is where the Name value lands.
        EXPECT_EQ(dashboard.grid(snMainData).text(1, 1), QString::fromUtf8(c.nameCell)) << c.name;
        const QStringList lines = checkDashboardFile(path("edge.xml"));
        // The check may still warn about other things; only a first line starting with "Cannot
        // read" fails the case.
        EXPECT_FALSE(!lines.isEmpty() && lines[0].startsWith("Cannot read")) << c.name << lines.value(0).toStdString();
    }
}

TEST_F(HostileFiles, PathsThatAreNotFilesFailCleanly)
{
    // A missing file and a folder both have to fail as unreadable, each with one check line.
    for (const QString& bad : {path("missing.xml"), dir.path()}) {
        Dashboard dashboard = makeDashboard();
        RecordingOperator op;
        EXPECT_FALSE(importDashboardFile(bad, dashboard, op));
        EXPECT_EQ(op.status(spOutcome), "XML READING ERROR");
        EXPECT_EQ(checkDashboardFile(bad).size(), 1);
    }
}

// 200 levels stays under the depth limit that the 300-level case in the unreadable-file test
// exceeds.
TEST_F(HostileFiles, NestingWithinTheLimitIsAccepted)
{
    writeFile(path("nested.xml"), deeplyNested(200));
    Dashboard dashboard = makeDashboard();
    RecordingOperator op;
    EXPECT_TRUE(importDashboardFile(path("nested.xml"), dashboard, op));
}

TEST_F(HostileFiles, EntitiesAndDtdsAreNeverResolvedOrExpanded)
{
    // The file URL of this secret file is what the external entity and DTD cases refer to.
    writeFile(path("secret.txt"), kSecret);
    const QByteArray secretUrl = QUrl::fromLocalFile(path("secret.txt")).toEncoded();
    // Entity l0 is "lol" and each of l1 to l9 repeats the one before ten times, so &l9; would
    // expand to 10^9 copies, 3×10^9 characters.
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
        // The import's result is ignored: success or failure are both acceptable, as long as
        // nothing is resolved or expanded.
        importDashboardFile(path("hostile.xml"), dashboard, op);
        const QString shown = everythingShown(dashboard, op);
        EXPECT_FALSE(shown.contains(QLatin1String(kSecret))) << c.name;
        // "lollol" can only appear if at least two copies of "lol" were put side by side by an
        // expansion.
        EXPECT_FALSE(shown.contains("lollol")) << c.name;
        // Even without the repeated text, a partial expansion would push the shown text past this
        // bound.
        EXPECT_LT(shown.size(), 20000) << c.name;
        for (const QString& line : checkDashboardFile(path("hostile.xml")))
            EXPECT_FALSE(line.contains(QLatin1String(kSecret)) || line.contains("lollol")) << c.name;
    }
}

TEST_F(HostileFiles, EntityReferencesStayLiteralText)
{
    // The DTD declares e, yet the Name cell must keep "&e;" as written.
    writeFile(path("entity.xml"), dashboardWithName("<!DOCTYPE R [<!ENTITY e \"expanded\">]>", "&e;"));
    Dashboard dashboard = makeDashboard();
    RecordingOperator op;
    ASSERT_TRUE(importDashboardFile(path("entity.xml"), dashboard, op));
    EXPECT_EQ(dashboard.grid(snMainData).text(1, 1), "&e;");
    ASSERT_FALSE(op.messages.isEmpty());
    // The import succeeds but warns, and the first message must name "(N)".
    EXPECT_TRUE(op.messages[0].text.contains("(N)"));
}

} // namespace
} // namespace korvane
