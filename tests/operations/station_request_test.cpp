// One check of a station's setup for the window and the command line alike.
#include "station/station_request.h"

#include "support/recording_operator.h"
#include "tagdata/print_qstring.h"
#include "xml/dashboard_xml.h"
#include "xml/xml_test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using Kind = StationRequestFault::Kind;

// SetUp writes the request inputs into a temporary folder. main.xml is a full dashboard with every
// section but MAIN DATA cleared; empty.xml copies the shipped template; invalid.xml is a full
// export whose WorkCycle holds "abc"; rows.csv has a header and three rows; header.csv has only a
// header.
class StationRequestCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // MAIN DATA only, as a user-mode export leaves a template.
        Dashboard mainOnly = test::fullDashboard();
        // Clearing starts at row 1 and column 1, so only value cells of the three sections are
        // emptied.
        for (const int section : {snMassProperties, snGeomProperties, snPartList}) {
            Grid& grid = mainOnly.grid(section);
            for (int row = 1; row < grid.rowCount(); ++row)
                for (int column = 1; column < grid.columnCount(); ++column)
                    grid.setText(row, column, QString());
        }
        exportTo(mainOnly, path("main.xml"));
        // The shipped template holds no value and is valid.
        test::writeFile(path("empty.xml"), test::readFile(test::shippedTemplatePath()));
        test::writeFile(path("invalid.xml"), test::replaceElement(test::exportFullDashboard(path("full.xml")), "WorkCycle",
                                                                  "<WorkCycle>abc</WorkCycle>"));
        test::writeFile(path("rows.csv"), "N,DU\nA-1,x\nA-2,y\nA-3,z\n");
        test::writeFile(path("header.csv"), "N\n");
    }

    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // The ASSERT here returns only from this helper on failure, and SetUp continues to the next
    // file.
    void exportTo(const Dashboard& dashboard, const QString& file)
    {
        RecordingOperator op;
        ASSERT_TRUE(exportDashboardFile(file, test::shippedTemplatePath(), dashboard, QString(), op));
    }

    // Builds a request that takes values from serial numbers; every other field keeps its default.
    StationRequest serialRequest(const char* templateName, const QString& code, qint64 start) const
    {
        StationRequest request;
        request.templatePath = path(templateName);
        request.serialCode = code;
        request.serialStart = start;
        return request;
    }

    QTemporaryDir dir;
};

TEST_F(StationRequestCheck, RefusesWhatCannotRunAndSaysWhy)
{
    struct Case {
        const char* name;
        StationRequest request;
        Kind kind;
        QString text;
    };
    // Resetting serialStart leaves the values file as the request's only source, and header.csv
    // gives it no row.
    StationRequest noRows = serialRequest("main.xml", QString(), 0);
    noRows.serialStart.reset();
    noRows.valuesPath = path("header.csv");
    StationRequest named = serialRequest("main.xml", QStringLiteral("M"), 1);
    // serialCodeName replaces the phrase "the serial code" in the fault text, so the text reads
    // "--serial-code M".
    named.serialCodeName = QStringLiteral("--serial-code");
    const Case cases[] = {
        {"template holding no value", serialRequest("empty.xml", "N", 1), Kind::TemplateUnusable,
         path("empty.xml") + " holds no value"},
        {"template with an invalid field", serialRequest("invalid.xml", "N", 1), Kind::InvalidTemplate,
         "invalid file " + path("invalid.xml") + ":"},
        {"template missing", serialRequest("gone.xml", "N", 1), Kind::InvalidTemplate,
         "invalid file " + path("gone.xml") + ":"},
        {"serial code of a number", serialRequest("main.xml", "M", 1), Kind::SerialCode,
         "the serial code M is not a text parameter (N, DU or Link)"},
        {"serial code named as the caller names it", named, Kind::SerialCode,
         "--serial-code M is not a text parameter (N, DU or Link)"},
        {"negative serial start", serialRequest("main.xml", "N", -1), Kind::SerialStart,
         "the serial start needs a whole number from 0 to 999999999999999999"},
        {"serial start past the end", serialRequest("main.xml", "DU", kMaxSerialStart + 1), Kind::SerialStart,
         "the serial start needs a whole number from 0 to 999999999999999999"},
        {"values file without a row", noRows, Kind::Values, path("header.csv") + " has no row of values"},
    };
    for (const Case& c : cases) {
        const StationSetupBuild build = buildStationSetup(c.request);
        ASSERT_TRUE(build.fault.has_value()) << c.name;
        EXPECT_FALSE(build.setup.has_value()) << c.name;
        EXPECT_EQ(build.fault->kind, c.kind) << c.name;
        EXPECT_EQ(build.fault->text, c.text) << c.name;
        // Only an invalid template carries a problems list; every other fault kind leaves it
        // empty.
        EXPECT_EQ(build.fault->problems.isEmpty(), c.kind != Kind::InvalidTemplate) << c.name;
    }
}

TEST_F(StationRequestCheck, BuildsTheSetupTheRequestDescribes)
{
    // A serial start of 41 for DU gives a first value of DU "41"; no count is set.
    StationRequest serials = serialRequest("main.xml", QStringLiteral("DU"), 41);
    serials.templateName = QStringLiteral("pump v3");
    serials.maxFailures = 5;
    serials.overwrite = true;
    serials.device = StationSetup::Device{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("0403:6001:A1")};
    const StationSetupBuild serialBuild = buildStationSetup(serials);
    ASSERT_TRUE(serialBuild.setup.has_value()) << serialBuild.fault->text.toStdString();
    const StationSetup& setup = *serialBuild.setup;
    // Only MAIN DATA is written, because main.xml leaves the other three sections empty.
    EXPECT_EQ(setup.sections, (std::array<bool, kSectionCount>{true, false, false, false}));
    EXPECT_EQ(setup.templateDashboard.grid(snMainData).text(1, 1), test::fullDashboard().grid(snMainData).text(1, 1));
    // next() is called twice here and gives the same value both times, because nothing advances
    // the values.
    ASSERT_EQ(setup.values.next().size(), 1);
    EXPECT_EQ(setup.values.next().front().index, piDU);
    EXPECT_EQ(setup.values.next().front().text, QStringLiteral("41"));
    EXPECT_FALSE(setup.count.has_value()); // serial numbers without a count: until stopped
    EXPECT_EQ(setup.maxFailures, 5);
    EXPECT_TRUE(setup.overwrite);
    // The device's USB identity is carried into reopen, so the station can find the reader again.
    ASSERT_TRUE(setup.reopen.has_value());
    EXPECT_EQ(setup.reopen->usbIdentity, QStringLiteral("0403:6001:A1"));
    // Each empty section is named once, with the template's name.
    EXPECT_EQ(serialBuild.notes,
              (QStringList{"MASS PROPERTIES is empty in pump v3: each tag keeps what it holds there",
                           "GEOMETRIC PROPERTIES is empty in pump v3: each tag keeps what it holds there",
                           "PART LIST is empty in pump v3: each tag keeps what it holds there"}));

    // A values file without a count: one tag per row; a count given wins.
    StationRequest rows;
    rows.templatePath = path("main.xml");
    rows.valuesPath = path("rows.csv");
    EXPECT_EQ(buildStationSetup(rows).setup->count, 3);
    rows.count = 2;
    EXPECT_EQ(buildStationSetup(rows).setup->count, 2);
}

} // namespace
} // namespace korvane
