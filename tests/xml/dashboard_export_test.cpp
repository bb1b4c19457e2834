/*
 * Tests exportDashboardFile and exportDashboardText, which fill an XML template with a dashboard's
 * grid values and save or return the result. Each test builds a dashboard, usually from
 * fullDashboard, exports it into a QTemporaryDir and parses the output with pugixml through
 * loadRoot. It then checks the elements and attributes, the declaration bytes, and what the
 * RecordingOperator recorded: message boxes, progress values and status lines. Failed exports go
 * through savingErrorReason, and the test then checks that the target is absent or unchanged.
 * loadRoot reuses one pugi::xml_document, so a node it returns is only valid until the next
 * loadRoot call.
 */
#include "support/file_size_limit.h"
#include "support/recording_operator.h"
#include "tagdata/catalogue.h"
#include "xml/dashboard_xml.h"
#include "tagdata/locale_guard.h"
#include "xml/xml_test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sys/stat.h>

namespace korvane {
namespace {

using test::fullDashboard;
using test::readFile;
using test::shippedTemplatePath;
using test::writeFile;

// Fixed first part of every saving-error box; savingErrorReason strips it and the CR LF after it,
// leaving only the reason.
const QString kSavingError = QStringLiteral(
    "Impossible to save the XML file!\r\n"
    "Please check the presence of the \"XMLTemplate.xml\" into the application folder.");

// Names of an element's child elements in document order.
QStringList childNames(const pugi::xml_node& parent)
{
    QStringList names;
    // children() also yields text, comment and processing-instruction nodes, whose name() is
    // empty; the lists compared in these tests are built so that only elements stand there.
    for (const pugi::xml_node& child : parent.children())
        names << QString::fromUtf8(child.name());
    return names;
}

QString childText(const pugi::xml_node& parent, const char* name)
{
    // text().get() gives an empty string both for a missing element and for one with no text, so
    // these checks cannot tell the two apart.
    return QString::fromUtf8(parent.child(name).text().get());
}

// Each test gets a fresh temporary folder, recorder and document, so files, messages and progress
// never leak between tests.
class DashboardExport : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    pugi::xml_node loadRoot(const QString& file)
    {
        const QByteArray bytes = readFile(file);
        // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
        // void; a parse failure is reported with the file name and the test goes on.
        EXPECT_TRUE(doc.load_buffer(bytes.constData(), size_t(bytes.size()))) << file.toStdString();
        return doc.document_element();
    }

    // The box holds the fixed text, then the reason on a line of its own; returns the reason.
    QString savingErrorReason(bool saved)
    {
        // A saving error must both return false and set the outcome status, with exactly one box
        // shown.
        EXPECT_FALSE(saved);
        EXPECT_EQ(op.status(spOutcome), "XML SAVING ERROR");
        EXPECT_EQ(op.messages.size(), 1);
        // Without this guard, messages[0] below would index an empty list; the empty reason then
        // fails the caller's comparison instead.
        if (op.messages.isEmpty())
            return {};
        EXPECT_EQ(op.messages[0].icon, MessageIcon::Error);
        const QString prefix = kSavingError + "\r\n";
        EXPECT_TRUE(op.messages[0].text.startsWith(prefix)) << op.messages[0].text.toStdString();
        // For a box reading kSavingError, CR LF and then "DV is empty; ...", this returns "DV is
        // empty; ...".
        return op.messages[0].text.mid(prefix.size());
    }

    QTemporaryDir dir;
    RecordingOperator op;
    pugi::xml_document doc;
};

TEST_F(DashboardExport, WritesHeaderAndEveryValueFromTheGrids)
{
    const Dashboard dashboard = fullDashboard();
    // The UID string is written unchanged into the Header's tagUid attribute.
    ASSERT_TRUE(exportDashboardFile(path("out.xml"), shippedTemplatePath(), dashboard, "E0040100AABBCC", op));

    const pugi::xml_node root = loadRoot(path("out.xml"));
    const pugi::xml_node header = root.child("Header");
    EXPECT_STREQ(header.attribute("tagUid").value(), "E0040100AABBCC");
    EXPECT_STREQ(header.attribute("generationVersion").value(), "1.1.0.5");
    // generationDate is the time of the export, so only its shape is checked: two digits, two
    // digits, four digits, an underscore and three pairs of digits, as in 12-07-2023_14-05-09.
    const QRegularExpression datePattern(QStringLiteral("^\\d\\d-\\d\\d-\\d{4}_\\d\\d-\\d\\d-\\d\\d$"));
    EXPECT_TRUE(datePattern.match(QString::fromUtf8(header.attribute("generationDate").value())).hasMatch());

    const pugi::xml_node main = root.child("MainData");
    EXPECT_EQ(childText(main, "Name"), "Shaft-1/B_2.5");
    // LastEdit with LastEditVersion, and CreationDate with CreationVersion, are the two parts of
    // one date-and-version value each, as the failing cases further down show.
    EXPECT_EQ(childText(main, "LastEdit"), "12-07-2023_00-00-00");
    EXPECT_EQ(childText(main, "LastEditVersion"), "V. 05");
    EXPECT_EQ(childText(main, "CreationDate"), "01-01-2020_00-00-00");
    EXPECT_EQ(childText(main, "CreationVersion"), "V. 01");
    EXPECT_EQ(childText(main, "Mass"), "655.35");
    // A C++ literal: its doubled backslashes stand for single ones, so the element holds a
    // UNC-style path starting with two backslashes.
    EXPECT_EQ(childText(main, "Link"), "\\\\server\\docs\\shaft");
    EXPECT_EQ(childText(root.child("MassProperties"), "RJ3"), "0.1234");
    EXPECT_EQ(childText(root.child("GeometricProperties"), "DX"), "100.0");
    const pugi::xml_node d40 = root.child("PartList").child("D40");
    // Part-list texts are compared against the grid rather than literals, so these checks follow
    // whatever fullDashboard puts in row 40.
    EXPECT_EQ(childText(d40, "PartListName"), dashboard.grid(snPartList).text(40, 1));
    EXPECT_EQ(childText(d40, "Quantity"), "1000");
    EXPECT_EQ(childText(d40, "Edition"), dashboard.grid(snPartList).text(40, 3));

    // A clean export shows no box and reports progress from 0 to 100; the outcome status names the
    // file, not its full path.
    EXPECT_TRUE(op.messages.isEmpty());
    EXPECT_EQ(op.progress.first(), 0);
    EXPECT_EQ(op.progress.last(), 100);
    EXPECT_EQ(op.status(spOutcome), "FILE \"out.xml\" EXPORTED");
}

// A UID is whatever the reader sent: a control character in it is written escaped, so the
// file stays readable.
TEST_F(DashboardExport, ControlCharactersOfTheUidAreEscaped)
{
    // The literal is split after \x01 because a hex escape takes every following hex digit;
    // unsplit, "\x010100..." would be read as one escape.
    ASSERT_TRUE(exportDashboardFile(path("out.xml"), shippedTemplatePath(), fullDashboard(),
                                    QStringLiteral("E004\x01" "0100AABBC"), op));
    // The control character comes back as the four characters \x01, so the file parses and
    // checkDashboardFile reports nothing for it.
    EXPECT_STREQ(loadRoot(path("out.xml")).child("Header").attribute("tagUid").value(), "E004\\x010100AABBC");
    EXPECT_TRUE(checkDashboardFile(path("out.xml")).isEmpty());
}

TEST_F(DashboardExport, KeepsTheTemplatesDeclarationCommentsAndOtherContent)
{
    // The template uses other element names than the shipped one and carries a declaration, a
    // comment, extra attributes and unknown elements (Extra, Trailer). The export finds its
    // sections by position among the root's child elements and must leave everything else as it
    // was.
    writeFile(path("template.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- kept -->\n"
              "<Root note=\"kept\"><H tagUid=\"old\" other=\"kept\"/><M><Name>old</Name><Extra>kept</Extra></M>"
              "<Mass/><Geo/><Parts/><Trailer>kept</Trailer></Root>");
    // An empty UID still overwrites the old tagUid, leaving the attribute empty rather than
    // removing it.
    ASSERT_TRUE(exportDashboardFile(path("out.xml"), path("template.xml"), fullDashboard(), "", op));

    const QByteArray out = readFile(path("out.xml"));
    EXPECT_TRUE(out.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << out.left(80).constData();
    EXPECT_TRUE(out.contains("<!-- kept -->"));
    const pugi::xml_node root = loadRoot(path("out.xml"));
    EXPECT_STREQ(root.attribute("note").value(), "kept");
    EXPECT_EQ(childNames(root), QStringList({"H", "M", "Mass", "Geo", "Parts", "Trailer"}));
    const pugi::xml_node header = root.child("H");
    EXPECT_STREQ(header.attribute("tagUid").value(), "");
    EXPECT_STREQ(header.attribute("other").value(), "kept");
    EXPECT_EQ(childText(root.child("M"), "Name"), "Shaft-1/B_2.5");
    EXPECT_EQ(childText(root.child("M"), "Extra"), "kept");
}

// The file is UTF-8 whatever the template declared, and says so.
TEST_F(DashboardExport, DeclaresTheEncodingItIsWrittenIn)
{
    struct Case {
        const char* declaration;
        const char* saved;
    };
    // Each case pairs a template declaration with the one expected in the output. A declared
    // encoding becomes UTF-8, other attributes such as standalone stay, and a declaration without
    // an encoding gets none.
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\"?>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"},
        {"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\"?>"},
    };
    Dashboard dashboard = fullDashboard();
    // Row 2 of MAIN DATA, written out as Description, gets characters outside ASCII, so the wrong
    // encoding would show in the bytes.
    dashboard.grid(snMainData).setText(2, 1, QString::fromUtf8("Pi\u00e8ce \u00e0 2 \u20ac"));
    for (const Case& c : cases) {
        // Cleared so each case's import and export checks only see what that case recorded.
        op.clear();
        writeFile(path("template.xml"), QByteArray(c.declaration) + "\n<R><H/><M/><Mass/><Geo/><Parts/></R>");
        ASSERT_TRUE(exportDashboardFile(path("out.xml"), path("template.xml"), dashboard, "", op)) << c.declaration;
        const QByteArray out = readFile(path("out.xml"));
        EXPECT_TRUE(out.startsWith(c.saved)) << out.left(80).constData();
        // The text must appear as plain UTF-8 bytes, not as character references, whatever the
        // template declared.
        EXPECT_TRUE(out.contains(QString::fromUtf8("<Description>Pi\u00e8ce \u00e0 2 \u20ac</Description>").toUtf8()));
        // Importing the output gives back the same cell text, so reader and writer agree on the
        // encoding.
        Dashboard back = makeDashboard();
        ASSERT_TRUE(importDashboardFile(path("out.xml"), back, op)) << c.declaration;
        EXPECT_EQ(back.grid(snMainData).text(2, 1), dashboard.grid(snMainData).text(2, 1));
    }
}

// A character no XML file can hold would make a file the import refuses, or be cut off.
TEST_F(DashboardExport, ValuesXmlCannotHoldAreNamed)
{
    // Rows 1 and 13 of MAIN DATA get U+0001 and U+0000, which XML 1.0 does not allow. The reason
    // names the row's parameter code, looked up from its row tag, and gives the code point as four
    // hex digits.
    const std::pair<int, QString> cases[] = {
        {1, QStringLiteral("A") + QChar(0x01) + QStringLiteral("B")},
        {13, QStringLiteral("A") + QChar(0) + QStringLiteral("B")},
    };
    for (const auto& [row, text] : cases) {
        op.clear();
        Dashboard dashboard = fullDashboard();
        dashboard.grid(snMainData).setText(row, 1, text);
        const QString code = QLatin1String(parameterDef(dashboard.grid(snMainData).rowTag(row)).code);
        EXPECT_EQ(savingErrorReason(exportDashboardFile(path("new.xml"), shippedTemplatePath(), dashboard, "", op)),
                  QStringLiteral("The value of %1 cannot be saved: the character U+%2 cannot be written to an XML file.")
                      .arg(code, row == 1 ? "0001" : "0000"));
        // A refused value means no file is created at all.
        EXPECT_FALSE(QFile::exists(path("new.xml")));
    }
    op.clear();
    Dashboard dashboard = fullDashboard();
    // U+001F is the last control character below space. Part-list cells are named by entry and
    // element, so row 5, column 1 is D5 PartListName.
    dashboard.grid(snPartList).setText(5, 1, QStringLiteral("X") + QChar(0x1F));
    EXPECT_EQ(savingErrorReason(exportDashboardFile(path("new.xml"), shippedTemplatePath(), dashboard, "", op)),
              "The value of D5 PartListName cannot be saved: the character U+001F cannot be written to an XML file.");
}

TEST_F(DashboardExport, CreatesEveryMissingElementInTheOrderOfTheWalk)
{
    // The template holds only five empty elements, so the export must create every attribute and
    // value element. The orders checked below are therefore the order in which the export walks
    // the grids.
    writeFile(path("template.xml"), "<R><H/><M/><Mass/><Geo/><Parts/></R>");
    ASSERT_TRUE(exportDashboardFile(path("out.xml"), path("template.xml"), fullDashboard(), "UID", op));

    const pugi::xml_node root = loadRoot(path("out.xml"));
    QStringList headerAttributes;
    for (const pugi::xml_attribute& attribute : root.child("H").attributes())
        headerAttributes << QString::fromUtf8(attribute.name());
    EXPECT_EQ(headerAttributes, QStringList({"tagUid", "generationVersion", "generationDate"}));
    EXPECT_EQ(childNames(root.child("M")),
              QStringList({"Name", "Description", "LastEdit", "LastEditVersion", "ID", "TargetCycle", "WorkCycle",
                           "WriteOperations", "Mass", "DiX", "DiY", "DiZ", "CreationDate", "CreationVersion", "Link"}));
    EXPECT_EQ(childNames(root.child("Mass")), QStringList({"Jx", "Jy", "Jz", "Gx", "Gy", "Gz", "RJ1", "RJ2", "RJ3"}));
    EXPECT_EQ(childNames(root.child("Geo")), QStringList({"DX", "DY", "DZ", "R1", "R2", "R3"}));
    QStringList entries;
    // One D element per part-list entry, numbered from 1 to kPartListEntries.
    for (int entry = 1; entry <= kPartListEntries; ++entry)
        entries << QStringLiteral("D%1").arg(entry);
    EXPECT_EQ(childNames(root.child("Parts")), entries);
    EXPECT_EQ(childNames(root.child("Parts").child("D17")), QStringList({"PartListName", "Quantity", "Edition"}));
}

TEST_F(DashboardExport, TemplateWithoutD17GetsItAfterTheLastEntry)
{
    QByteArray bytes = readFile(shippedTemplatePath());
    const QByteArray d17 = "<D17><PartListName></PartListName><Quantity></Quantity><Edition></Edition></D17>";
    // Guards the removal below: if the exact text were absent, replace would change nothing and
    // the test would pass without testing anything.
    ASSERT_TRUE(bytes.contains(d17));
    writeFile(path("template.xml"), bytes.replace(d17, ""));
    const Dashboard dashboard = fullDashboard();
    ASSERT_TRUE(exportDashboardFile(path("out.xml"), path("template.xml"), dashboard, "", op));

    const pugi::xml_node parts = loadRoot(path("out.xml")).child("PartList");
    // A missing entry is appended after the last existing child (D40), not put back between D16
    // and D18.
    EXPECT_STREQ(parts.last_child().name(), "D17");
    EXPECT_STREQ(parts.last_child().previous_sibling().name(), "D40");
    EXPECT_EQ(childNames(parts.child("D17")), QStringList({"PartListName", "Quantity", "Edition"}));
    EXPECT_EQ(childText(parts.child("D17"), "PartListName"), dashboard.grid(snPartList).text(17, 1));
}

TEST_F(DashboardExport, EmptyCellsGiveEmptyElements)
{
    Dashboard dashboard = fullDashboard();
    dashboard.grid(snMainData).setText(1, 1, QString());
    dashboard.grid(snPartList).setText(3, 2, QString());
    ASSERT_TRUE(exportDashboardFile(path("out.xml"), shippedTemplatePath(), dashboard, "", op));

    const pugi::xml_node root = loadRoot(path("out.xml"));
    // first_child() is null, so an empty cell leaves the element with no child node at all, not
    // even an empty text node.
    EXPECT_FALSE(root.child("MainData").child("Name").first_child());
    EXPECT_FALSE(root.child("PartList").child("D3").child("Quantity").first_child());
}

TEST_F(DashboardExport, DateVersionCellWithFewerThanThreeWordsFailsAndWritesNothing)
{
    struct Case {
        int row;
        const char* text;
        const char* reason;
    };
    // Rows 3 and 12 are the two date-and-version cells. Empty text has its own reason; any text of
    // fewer than three blank-separated words, such as the date with "V." but no number, gets the
    // other reason.
    const Case cases[] = {
        {3, "", "DV is empty; the file needs its date and version (DD-MM-YYYY_00-00-00 V. xx)."},
        {3, "12-07-2023_00-00-00 V.",
         "DV \"12-07-2023_00-00-00 V.\" has fewer than the three words of a date and version "
         "(DD-MM-YYYY_00-00-00 V. xx)."},
        {12, "01-01-2020_00-00-00",
         "DC \"01-01-2020_00-00-00\" has fewer than the three words of a date and version "
         "(DD-MM-YYYY_00-00-00 V. xx)."},
    };
    for (const Case& c : cases) {
        op.clear();
        Dashboard dashboard = fullDashboard();
        dashboard.grid(snMainData).setText(c.row, 1, QString::fromLatin1(c.text));
        EXPECT_EQ(savingErrorReason(exportDashboardFile(path("new.xml"), shippedTemplatePath(), dashboard, "", op)),
                  c.reason);
        // The check fails before the target is touched: no file appears and progress never reaches
        // 100.
        EXPECT_FALSE(QFile::exists(path("new.xml"))) << c.text;
        EXPECT_FALSE(op.progress.contains(100)) << c.text;
    }
}

// The box names the empty DV, not only the template.
TEST_F(DashboardExport, FreshDashboardCannotBeExported)
{
    EXPECT_EQ(savingErrorReason(exportDashboardFile(path("new.xml"), shippedTemplatePath(), makeDashboard(), "", op)),
              "DV is empty; the file needs its date and version (DD-MM-YYYY_00-00-00 V. xx).");
}

TEST_F(DashboardExport, BrokenTemplatesFailWithTheSavingError)
{
    // Every unreadable-template reason starts with this prefix, which holds the template's full
    // path.
    const QString unreadable = QStringLiteral("The template \"%1\" cannot be read: ").arg(path("template.xml"));
    // %1 is the 1-based position of the missing child element; with only four child elements under
    // the root, the fifth is missing, so the reason says 5.
    const QString noElement = QStringLiteral(
        "The template's root has no child element %1 (the header element and the four section "
        "elements come first).");
    struct Case {
        const char* name;
        QByteArray content;
        QString reason;
    };
    const Case cases[] = {
        {"not XML", "this is not XML", unreadable + "the file holds no root element."},
        {"unclosed", "<R><H/>", unreadable + "not well-formed XML (Start-end tags mismatch at line 1, column 7)."},
        {"control character", "<R><H/><M><Name>\x01</Name></M><Mass/><Geo/><Parts/></R>",
         unreadable + "the character U+0001 at line 1, column 17 is not allowed in XML."},
        {"four root children", "<R><H/><M/><Mass/><Geo/></R>", noElement.arg(5)},
        // Comments and text are no elements: four elements are four.
        {"comment and four elements", "<R><!-- c --><M/><Mass/><Geo/><Parts/></R>", noElement.arg(5)},
        {"text and four elements", "<R><H/>text<Mass/><Geo/><Parts/></R>", noElement.arg(5)},
        {"value element with a child element", "<R><H/><M><Mass>12.50<b/></Mass></M><Mass/><Geo/><Parts/></R>",
         "The template's element Mass holds an element instead of a text."},
        {"value element with a comment and a child element",
         "<R><H/><M/><Mass><Jx><!-- c --><b/></Jx></Mass><Geo/><Parts/></R>",
         "The template's element Jx holds an element instead of a text."},
    };
    // old.xml exists before every case, and each failing export must leave its bytes exactly as
    // they were.
    writeFile(path("old.xml"), "old content");
    for (const Case& c : cases) {
        op.clear();
        writeFile(path("template.xml"), c.content);
        EXPECT_EQ(savingErrorReason(exportDashboardFile(path("old.xml"), path("template.xml"), fullDashboard(), "", op)),
                  c.reason) << c.name;
        EXPECT_EQ(readFile(path("old.xml")), "old content") << c.name;
    }
    op.clear();
    // A template that does not exist gets the same prefix, with the path appearing twice.
    EXPECT_EQ(savingErrorReason(exportDashboardFile(path("old.xml"), path("missing.xml"), fullDashboard(), "", op)),
              QStringLiteral("The template \"%1\" cannot be read: %1 does not exist.").arg(path("missing.xml")));
}

// Comments and processing instructions are no elements wherever they stand: before the
// sections, between them and inside value elements, where they stay beside the new text.
TEST_F(DashboardExport, CommentsAnywhereInTheTemplateStay)
{
    // The template puts comments, processing instructions and CDATA before, between and inside the
    // sections; Mass even has its text split by a CDATA section and followed by a comment.
    writeFile(path("template.xml"),
              "<R><!-- first --><?pi x?><H/><!-- main --><M><Name><!-- the part's name -->old</Name>"
              "<Mass>1<![CDATA[2]]>3<!-- kg --></Mass></M><?pi y?><Mass/><Geo/>"
              "<Parts><D2><Edition>a<![CDATA[b]]></Edition></D2></Parts></R>");
    ASSERT_TRUE(exportDashboardFile(path("out.xml"), path("template.xml"), fullDashboard(), "", op))
        << op.messages.value(0).text.toStdString();
    const QByteArray out = readFile(path("out.xml"));
    for (const char* comment : {"<!-- first -->", "<?pi x?>", "<!-- the part's name -->", "<!-- kg -->", "<?pi y?>"})
        EXPECT_TRUE(out.contains(comment)) << comment << "\n" << out.constData();
    const pugi::xml_node root = loadRoot(path("out.xml"));
    // child_value() returns the first text or CDATA child and skips comments, so these checks show
    // that the new value, not the old text, now stands first in each element.
    EXPECT_EQ(QString::fromUtf8(root.child("M").child("Name").child_value()), "Shaft-1/B_2.5");
    EXPECT_EQ(QString::fromUtf8(root.child("M").child("Mass").child_value()), "655.35");
    EXPECT_EQ(childText(root.child("Parts").child("D2"), "Edition"), fullDashboard().grid(snPartList).text(2, 3));
    // The file reads back as the dashboard it was made from.
    Dashboard imported = makeDashboard();
    op.clear();
    // The import must accept the output without a warning, so the kept comments and instructions
    // do not disturb the reader.
    ASSERT_TRUE(importDashboardFile(path("out.xml"), imported, op));
    EXPECT_TRUE(op.messages.isEmpty()) << op.messages.value(0).text.toStdString();
    EXPECT_EQ(imported.grid(snMainData).text(1, 1), "Shaft-1/B_2.5");
    EXPECT_EQ(imported.grid(snMainData).text(8, 1), "655.35");
}

// A file for another machine: numbers with a point, whatever the operator's separator.
TEST_F(DashboardExport, NumbersKeepTheLocaleUnlessAPointIsAskedFor)
{
    struct Case {
        bool commaLocale;
        FileDecimalSeparator separator;
        const char* mass;
        const char* rj3;
    };
    // Only a comma locale with FileDecimalSeparator::Locale writes commas. Point always writes a
    // point, and a point locale writes a point either way.
    const Case cases[] = {
        {true, FileDecimalSeparator::Locale, "655,35", "0,1234"},
        {true, FileDecimalSeparator::Point, "655.35", "0.1234"},
        {false, FileDecimalSeparator::Locale, "655.35", "0.1234"},
        {false, FileDecimalSeparator::Point, "655.35", "0.1234"},
    };
    for (const Case& c : cases) {
        // The guard lives for one loop iteration, so each case runs under its own locale.
        const test::LocaleGuard locale(c.commaLocale ? test::commaLocale() : test::pointLocale());
        const Dashboard dashboard = test::localized(fullDashboard());
        op.clear();
        ASSERT_TRUE(exportDashboardFile(path("out.xml"), shippedTemplatePath(), dashboard, "", op, c.separator));
        const pugi::xml_node root = loadRoot(path("out.xml"));
        EXPECT_EQ(childText(root.child("MainData"), "Mass"), c.mass) << c.commaLocale;
        EXPECT_EQ(childText(root.child("MassProperties"), "RJ3"), c.rj3) << c.commaLocale;
        // Texts and integers are never touched.
        EXPECT_EQ(childText(root.child("MainData"), "Name"), "Shaft-1/B_2.5");
        // The text form must follow the same separator as the file, so the same <Mass> element is
        // searched in its bytes.
        const std::optional<QByteArray> text = exportDashboardText(shippedTemplatePath(), dashboard, "", op, c.separator);
        ASSERT_TRUE(text.has_value());
        EXPECT_TRUE(text->contains(QByteArray("<Mass>") + c.mass + "</Mass>")) << c.commaLocale;
    }
}

TEST_F(DashboardExport, TemplateMayBeItsOwnTarget)
{
    writeFile(path("XMLTemplate.xml"), readFile(shippedTemplatePath()));
    // Target and template share one path. The ID check shows the file now holds the exported
    // values, so reading the template and replacing the file did not clash.
    ASSERT_TRUE(exportDashboardFile(path("XMLTemplate.xml"), path("XMLTemplate.xml"), fullDashboard(), "", op));
    EXPECT_EQ(childText(loadRoot(path("XMLTemplate.xml")).child("MainData"), "ID"), "42");
}

TEST_F(DashboardExport, FailedSaveKeepsTheOldFile)
{
    const QByteArray old = test::exportFullDashboard(path("kept.xml"));
    // The old file must be larger than the 1024-byte limit set below, so the changed dashboard's
    // output, about the same size, cannot be written.
    ASSERT_GT(old.size(), 2048);
    Dashboard changed = fullDashboard();
    changed.grid(snMainData).setText(1, 1, QStringLiteral("Changed"));
    {
        // The limit holds only inside this block, so readFile below and the old file's check run
        // without it.
        const FileSizeLimit limit(1024);
        const QString reason = savingErrorReason(exportDashboardFile(path("kept.xml"), shippedTemplatePath(), changed, "", op));
        EXPECT_TRUE(reason.startsWith(QStringLiteral("The file \"%1\" cannot be written: ").arg(path("kept.xml"))))
            << reason.toStdString();
    }
    EXPECT_EQ(readFile(path("kept.xml")), old);
    // Only kept.xml remains, hidden files included, so a failed save leaves no partial or
    // temporary file beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"kept.xml"}));
}

TEST_F(DashboardExport, UnwritableTargetFailsWithTheSavingError)
{
    const QString reason =
        savingErrorReason(exportDashboardFile(path("no-such-folder/out.xml"), shippedTemplatePath(), fullDashboard(), "", op));
    EXPECT_TRUE(reason.startsWith(QStringLiteral("The file \"%1\" cannot be written: ").arg(path("no-such-folder/out.xml"))))
        << reason.toStdString();
}

// A folder, a FIFO or a device in place of the file is refused before anything is written,
// and stays what it was.
TEST_F(DashboardExport, TargetThatIsNoRegularFileIsNeverReplaced)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // mkfifo is POSIX, so this test needs a platform that has it.
    ASSERT_EQ(mkfifo(path("fifo").toLocal8Bit().constData(), 0600), 0);
    // Each case pairs a target with a check that the target is still the same kind of entry after
    // the refused export.
    const struct {
        QString target;
        bool (*stillThere)(const QFileInfo&);
    } cases[] = {
        {path("folder"), [](const QFileInfo& info) { return info.isDir(); }},
        {path("fifo"), [](const QFileInfo& info) { return !info.isFile() && !info.isDir() && info.exists(); }},
        {QStringLiteral("/dev/null"), [](const QFileInfo& info) { return !info.isFile() && info.exists(); }},
    };
    for (const auto& c : cases) {
        // A fresh recorder for each case, so savingErrorReason sees exactly one box.
        op = RecordingOperator();
        const QString reason = savingErrorReason(exportDashboardFile(c.target, shippedTemplatePath(), fullDashboard(), "", op));
        EXPECT_EQ(reason, QStringLiteral("The file \"%1\" cannot be written: it is not a regular file "
                                         "(a folder, a device or a FIFO is never replaced).").arg(c.target));
        EXPECT_TRUE(c.stillThere(QFileInfo(c.target))) << c.target.toStdString();
    }
    // QDir::System is needed so the FIFO is listed on Unix; only the two entries made here may
    // remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList({"fifo", "folder"}));
}

TEST_F(DashboardExport, TextFormHoldsWhatTheFileWould)
{
    const Dashboard dashboard = fullDashboard();
    ASSERT_TRUE(exportDashboardFile(path("out.xml"), shippedTemplatePath(), dashboard, "E0040100AABBCC", op));
    const std::optional<QByteArray> text = exportDashboardText(shippedTemplatePath(), dashboard, "E0040100AABBCC", op);
    ASSERT_TRUE(text);
    // Only the generation date may differ between the two.
    const QRegularExpression date(QStringLiteral("generationDate=\"[^\"]*\""));
    // The two exports run at different moments, so each generationDate attribute is removed before
    // the texts are compared.
    EXPECT_EQ(QString::fromUtf8(*text).replace(date, QString()),
              QString::fromUtf8(readFile(path("out.xml"))).replace(date, QString()));

    op = RecordingOperator();
    // With a missing template the text form gives no value and sets the same saving-error status
    // as the file form.
    EXPECT_FALSE(exportDashboardText(path("missing.xml"), dashboard, "", op));
    EXPECT_EQ(op.status(spOutcome), "XML SAVING ERROR");
}

} // namespace
} // namespace korvane
