// korvane-rfid-cli station against the simulated reader passing tags by over its pty.
#include "e2e/cli_fixture.h"
#include "sim/demo_tag.h"

#include <QJsonDocument>
#include <QJsonObject>
#include "tagdata/print_qstring.h"

#include <QTemporaryDir>
#include <csignal>

namespace korvane {
namespace {

const QStringList kUids = {"E0040100000A01", "E0040100000A02", "E0040100000A03"};
// The tags leave as an operator takes them away: a tag written and read back at the station's
// next presence request; a tag it does not finish (skipped, failed) after this many requests in
// which it was neither read nor written, far more than the few presence and bracket requests
// between the station's reads and writes of one tag.
const QString kIdleRequests = QStringLiteral("20");

// The name N (bytes 0..19 of bank 1) up to its first NUL.
QByteArray nameOf(const TagMemory& tag)
{
    const QByteArray name = tag.bank(1).left(20);
    const qsizetype nul = name.indexOf('\0');
    return nul < 0 ? name : name.left(nul);
}

// DU, bytes 20..147 of bank 1: the template's description.
QByteArray descriptionOf(const TagMemory& tag)
{
    return tag.bank(1).mid(20, 128);
}

// The template every test writes: the demonstration tag, as an expert-mode read saves it;
// made once by the first test that needs it.
const QString& templateFile()
{
    static QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("template.xml"));
    return path;
}

class CliStation : public Cli {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Cli::SetUp());
        ASSERT_TRUE(folder_.isValid());
        ASSERT_NO_FATAL_FAILURE(storePassword());
        sim.stop();
        if (QFileInfo::exists(templatePath()))
            return;
        ASSERT_TRUE(sim.startWithTag(demoTag(), {"--profile", "instant"})) << sim.errorText().toStdString();
        const CliRun read = runExpert({"read", "--output", templatePath()});
        ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
        sim.stop();
    }

    QString templatePath() const { return templateFile(); }
    QString file(const QString& name) const { return folder_.filePath(name); }
    QString tagFile(const QString& uid) const { return folder_.filePath(uid + QStringLiteral(".tag")); }

    // The tags pass by one after another; a tag given in preset starts with that memory.
    void startLine(const QStringList& uids, const QStringList& extraArgs = {}, const QVector<TagMemory>& preset = {})
    {
        for (TagMemory tag : preset) {
            QString error;
            ASSERT_TRUE(tag.save(tagFile(QString::fromLatin1(tag.uid())), &error)) << error.toStdString();
        }
        ASSERT_TRUE(sim.start(QStringList{"--profile", "instant", "--sequence", uids.join(','), "--sequence-dir",
                                          folder_.path(), "--leave-after-verify", "--dwell-requests", kIdleRequests,
                                          "--gap-requests", "1"}
                              + extraArgs))
            << sim.errorText().toStdString();
    }

    // values.csv in the test's folder, holding text.
    QString valuesFile(const QByteArray& text)
    {
        QFile csv(file(QStringLiteral("values.csv")));
        EXPECT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write(text);
        return csv.fileName();
    }

    CliRun station(const QStringList& args)
    {
        return runExpert(QStringList{"station", "--input", templatePath()} + args);
    }

    TagMemory tagOnLine(const QString& uid)
    {
        QString error;
        const std::optional<TagMemory> tag = TagMemory::load(tagFile(uid), &error);
        EXPECT_TRUE(tag.has_value()) << error.toStdString();
        return tag.value_or(TagMemory());
    }

    // Starts the station in the background on port and returns once its output holds line.
    void startStation(QProcess& process, const QString& port, const QStringList& args, const QByteArray& line,
                      QByteArray& out)
    {
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(KORVANE_BIN_DIR "/korvane-rfid-cli"),
                      QStringList{"--port", port, "station", "--input", templatePath(), "--expert", "--password-stdin"}
                          + args);
        ASSERT_TRUE(process.waitForStarted());
        process.write(kCliPassword.toUtf8() + "\n");
        process.closeWriteChannel();
        while (!out.contains(line) && process.waitForReadyRead(60000))
            out += process.readAllStandardOutput();
        ASSERT_TRUE(out.contains(line)) << out.toStdString();
    }

    QStringList outLines(const CliRun& result) const { return result.out.split('\n', Qt::SkipEmptyParts); }

private:
    QTemporaryDir folder_;
};

TEST_F(CliStation, ABatchGetsTheTemplateAndConsecutiveSerialNumbers)
{
    ASSERT_NO_FATAL_FAILURE(startLine(kUids));
    const CliRun result = station({"--serial-code", "N", "--serial-start", "1001", "--count", "3"});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList lines = outLines(result);
    ASSERT_EQ(lines.size(), 5) << result.out.toStdString();
    for (int tag = 0; tag < 3; ++tag) {
        const QString serial = QString::number(1001 + tag);
        EXPECT_EQ(lines[tag], QStringLiteral("%1\tN=%2\tOK").arg(kUids[tag], serial));
        const TagMemory memory = tagOnLine(kUids[tag]);
        EXPECT_EQ(nameOf(memory), serial.toLatin1());
        EXPECT_EQ(descriptionOf(memory), descriptionOf(demoTag()));
    }
    EXPECT_EQ(lines[3], QStringLiteral("3 tags seen: 3 written, 0 failed, 0 skipped, 0 passed unwritten"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("3 written, 0 failed, 0 skipped, "))) << lines[4].toStdString();
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral("tags per minute: every tag asked for was written")));

    // Every write left its backup and audit records.
    const CliRun history = run({"history", "--uid", kUids[1]});
    EXPECT_TRUE(history.out.contains(QStringLiteral("1002"))) << history.out.toStdString();
}

struct DataCase {
    const char* name;
    QStringList options;
    QStringList lines; // the tag lines, UID first
};

class CliStationData : public CliStation, public ::testing::WithParamInterface<DataCase> {};

// The first tag holds data (the demonstration tag's name), the second is blank.
TEST_P(CliStationData, ATagWithDataIsWrittenOnlyWithOverwrite)
{
    TagMemory holdsData = demoTag();
    holdsData.setIdentity(holdsData.tagType(), kUids[0].toLatin1());
    ASSERT_NO_FATAL_FAILURE(startLine({kUids[0], kUids[1]}, {}, {holdsData}));
    const CliRun result =
        station(QStringList{"--serial-code", "N", "--serial-start", "7", "--count", "1", "--json"} + GetParam().options);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    QStringList lines;
    for (const QString& line : outLines(result)) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        if (object.contains("uid"))
            lines.append(QStringList{object.value("uid").toString(), object.value("values").toObject().value("N").toString(),
                                     object.value("result").toString()}
                             .join(' '));
        else
            EXPECT_EQ(object.value("summary").toObject().value("written").toInt(), 1) << line.toStdString();
    }
    EXPECT_EQ(lines, GetParam().lines);
    EXPECT_EQ(nameOf(tagOnLine(kUids[0])), GetParam().options.isEmpty() ? nameOf(demoTag()) : QByteArray("7"));
}

INSTANTIATE_TEST_SUITE_P(Station, CliStationData,
                         ::testing::Values(DataCase{"Skipped", {}, {"E0040100000A01  SKIPPED", "E0040100000A02 7 OK"}},
                                           DataCase{"Overwritten", {"--overwrite"}, {"E0040100000A01 7 OK"}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LeaveCase {
    const char* name;
    // The tag leaves after this many requests in the field.
    const char* requests;
    // The serial number the second tag gets.
    QString secondSerial;
    QString reason;
};

class CliStationLeaves : public CliStation, public ::testing::WithParamInterface<LeaveCase> {};

// Every tag leaves too early: two failures in a row end the run. A serial number goes to the
// next tag when nothing was written, and is used up once something was.
TEST_P(CliStationLeaves, TagsThatLeaveTooEarlyStopTheRun)
{
    ASSERT_NO_FATAL_FAILURE(startLine({kUids[0], kUids[1]}, {"--fault", QStringLiteral("tag-leaves:%1").arg(GetParam().requests)}));
    const CliRun result = station({"--serial-code", "N", "--serial-start", "1001", "--count", "2", "--max-failures", "2"});
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    const QStringList lines = outLines(result);
    ASSERT_EQ(lines.size(), 4) << result.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(kUids[0] + QStringLiteral("\tN=1001\tFAILED\t"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(GetParam().reason)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(kUids[1] + QStringLiteral("\tN=%1\tFAILED\t").arg(GetParam().secondSerial)))
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("2 tags seen: 0 written, 2 failed, 0 skipped, 0 passed unwritten"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("0 written, 2 failed, 0 skipped, ")));
    EXPECT_TRUE(result.err.contains(QStringLiteral("stopped after 2 failed tags in a row"))) << result.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Station, CliStationLeaves,
    ::testing::Values(LeaveCase{"WhileRead", "3", "1001", "its name (N) could not be read: nothing was written"},
                      LeaveCase{"MidWrite", "40", "1002", "values were not written: "}),
    [](const auto& info) { return std::string(info.param.name); });

// The next tag takes the place of the first while the station writes it: the write stops, the
// first tag fails with its serial used up, and the second gets a row of its own for what may
// have landed on it, and its audit records.
TEST_F(CliStation, ATagSwappedInMidWriteGetsARowOfItsOwn)
{
    ASSERT_TRUE(sim.start(QStringList{"--profile", "instant", "--sequence", kUids.mid(0, 2).join(','), "--sequence-dir",
                                      file(QString()), "--dwell-requests", "60", "--gap-requests", "0"}))
        << sim.errorText().toStdString();
    const CliRun result = station({"--serial-code", "N", "--serial-start", "1001", "--count", "1", "--max-failures", "2"});
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    const QStringList lines = outLines(result);
    ASSERT_GE(lines.size(), 2) << result.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(kUids[0] + QStringLiteral("	N=1001	FAILED	"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("another tag (%1) came into the field").arg(kUids[1])))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(kUids[1] + QStringLiteral("	-	CHANGED	changed by a spilled write: ")))
        << lines[1].toStdString();
    EXPECT_NE(tagOnLine(kUids[1]).bank(1), TagMemory().bank(1));
    EXPECT_EQ(lines.value(2), QStringLiteral("2 tags seen: 0 written, 2 failed, 0 skipped, 0 passed unwritten"));
    EXPECT_TRUE(result.err.contains(QStringLiteral("N=1001"))) << result.err.toStdString();
    const CliRun history = run({"history", "--uid", kUids[1]});
    EXPECT_TRUE(history.out.contains(QStringLiteral("spilled onto it"))) << history.out.toStdString();
}

// Every row is checked before the first tag: a bad row refuses the run, each bad cell named
// with its row, line and column; no tag is touched.
TEST_F(CliStation, ABadValuesRowRefusesTheRunBeforeTheFirstTag)
{
    const QString values = valuesFile("N,DiX\n\"Part-1\",1.5\r\nA name much longer than twenty,2.5\nPart-3,1.25\n");
    ASSERT_NO_FATAL_FAILURE(startLine({kUids[0], kUids[1]}));
    const CliRun result = station({"--values", values, "--max-failures", "1"});
    EXPECT_EQ(result.exitCode, 3) << result.err.toStdString();
    EXPECT_EQ(result.out, QString());
    EXPECT_TRUE(result.err.contains(QStringLiteral("2 values cannot be written as given (--round takes them):")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("row 3, line 3, column 1 (N): Text length exceeds allowed limit")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("row 4, line 4, column 2 (DiX): 1.25 has 2 decimals, DiX keeps 1: "
                                                   "it would be stored as 1.2")))
        << result.err.toStdString();
    EXPECT_EQ(nameOf(tagOnLine(kUids[0])), QByteArray());
    EXPECT_EQ(nameOf(tagOnLine(kUids[1])), QByteArray());
}

// With --round a number is taken as the tag stores it, and each row shows what the tag holds.
TEST_F(CliStation, RoundedRowsShowWhatTheTagHolds)
{
    const QString values = valuesFile("N,DiX,M\nPart-1,1.25,1.5\n");
    ASSERT_NO_FATAL_FAILURE(startLine({kUids[0]}));
    const CliRun result = station({"--values", values, "--round"});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith(kUids[0] + QStringLiteral("\trow 2: N=Part-1, DiX=1.2, M=1.50\tOK\n")))
        << result.out.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("row 2, line 2, column 2 (DiX): stored as 1.2"))) << result.err.toStdString();
}

TEST_F(CliStation, CtrlCGivesTheSummaryAndExit130)
{
    ASSERT_NO_FATAL_FAILURE(startLine({kUids[0]}));
    QProcess process;
    QByteArray out;
    ASSERT_NO_FATAL_FAILURE(startStation(process, sim.portPath(), {"--serial-code", "N", "--serial-start", "1", "--count", "5"},
                                         kUids[0].toLatin1() + "\tN=1\tOK\n", out));
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(60000));
    out += process.readAllStandardOutput();
    // Ended by SIGINT: 128 + 2.
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_TRUE(out.contains("\n1 tag seen: 1 written, 0 failed, 0 skipped, 0 passed unwritten\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("\n1 written, 0 failed, 0 skipped, ")) << out.toStdString();
    EXPECT_TRUE(out.endsWith("tags per minute: stopped by the operator\n")) << out.toStdString();
}

// The reader goes away after the first tag (the simulated reader stopped) and comes back on the
// same path with the next tag: the run goes on and ends with both written.
TEST_F(CliStation, TheReaderUnpluggedAndBackResumesTheRun)
{
    const QString link = file(QStringLiteral("reader"));
    ASSERT_NO_FATAL_FAILURE(startLine({kUids[0]}, {"--link", link}));
    QProcess process;
    QByteArray out;
    ASSERT_NO_FATAL_FAILURE(startStation(process, link, {"--serial-code", "N", "--serial-start", "1", "--count", "2"},
                                         kUids[0].toLatin1() + "\tN=1\tOK\n", out));
    sim.stop();
    ASSERT_NO_FATAL_FAILURE(startLine({kUids[1]}, {"--link", link}));
    ASSERT_TRUE(process.waitForFinished(60000));
    out += process.readAllStandardOutput();
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith(kUids[0].toLatin1() + "\tN=1\tOK\n" + kUids[1].toLatin1() + "\tN=2\tOK\n2 tags seen: 2 written, 0 failed, 0 skipped, 0 passed unwritten\n2 written, 0 failed"))
        << out.toStdString();
    EXPECT_EQ(err.count(QStringLiteral("waiting for the reader to come back")), 1) << err.toStdString();
    EXPECT_EQ(err.count(QStringLiteral("the reader is back at ") + link), 1) << err.toStdString();
    EXPECT_EQ(nameOf(tagOnLine(kUids[1])), QByteArray("2"));
}

struct RefusedCase {
    const char* name;
    QStringList options;
    QByteArray csv; // written to values.csv when not empty
    int exitCode;
    QString error;
};

// Refused before the password is asked: no reader, no template needed.
class CliStationRefused : public Cli, public ::testing::WithParamInterface<RefusedCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Cli::SetUp());
        ASSERT_TRUE(folder_.isValid());
    }
    QString file(const QString& name) const { return folder_.filePath(name); }

private:
    QTemporaryDir folder_;
};

TEST_P(CliStationRefused, NothingIsWritten)
{
    const RefusedCase& c = GetParam();
    if (!c.csv.isEmpty()) {
        QFile csv(file(QStringLiteral("values.csv")));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write(c.csv);
    }
    QStringList options = c.options;
    options.replaceInStrings(QStringLiteral("CSV"), file(QStringLiteral("values.csv")));
    const CliRun result = runExpert(QStringList{"station", "--input", file(QStringLiteral("template.xml"))} + options);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(c.error)) << result.err.toStdString();
    EXPECT_EQ(result.out, QString());
}

INSTANTIATE_TEST_SUITE_P(
    Station, CliStationRefused,
    ::testing::Values(RefusedCase{"NoCount", {"--serial-code", "N", "--serial-start", "1"}, {}, 2, "--count K"},
                      RefusedCase{"SerialCodeAlone", {"--serial-code", "N", "--count", "1"}, {}, 2, "go together"},
                      RefusedCase{"NegativeStart", {"--serial-code", "N", "--serial-start", "-1", "--count", "1"}, {}, 2,
                                  "--serial-start needs a whole number"},
                      RefusedCase{"SerialNotText", {"--serial-code", "M", "--serial-start", "1", "--count", "1"}, {}, 3,
                                  "--serial-code M is not a text parameter"},
                      RefusedCase{"UnknownColumn", {"--values", "CSV"}, "N,Colour\na,b\n", 3, "'Colour' is not the code"},
                      RefusedCase{"CounterColumn", {"--values", "CSV"}, "CL\n0\n", 3, "CL is a counter"},
                      RefusedCase{"ShortRow", {"--values", "CSV"}, "N,DU\na\n", 3, "row 2 (line 2) has 1 cells, the header 2"},
                      RefusedCase{"OpenQuote", {"--values", "CSV"}, "N\n\"a\n", 3, "a quoted field is not closed"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvane
