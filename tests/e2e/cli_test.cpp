#include "e2e/cli_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QRegularExpression>
#include <optional>

namespace korvane {
namespace {

TEST_F(Cli, IdentifyPrintsTypeAndUid)
{
    const CliRun result = run(onPort({"identify"}));
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("TYPE A5\nUID E00401508C3D27\n"));
}

TEST(CliNoTag, IdentifyFailsWithTheReasonOnStderr)
{
    SimulatedReader sim;
    ASSERT_TRUE(sim.start({"--no-tag", "--profile", "instant"}));
    QProcess process;
    process.start(QStringLiteral(KORVANE_BIN_DIR "/korvane-rfid-cli"), {"--port", sim.portPath(), "identify"});
    ASSERT_TRUE(process.waitForFinished(60000));
    // No tag in the field has an exit code of its own; without --json no JSON on stderr.
    EXPECT_EQ(process.exitCode(), 6);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("READING TAG ERROR"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QLatin1Char('{'))) << err.toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
}

TEST_F(Cli, WriteThenReadGivesBackTheValues)
{
    ASSERT_NO_FATAL_FAILURE(storePassword());
    const CliRun written = run(onPort({"write", "--set", "N=Shaft-1", "--set", "Gx=-12.3", "--set", "D2=BRG-6205,4,AB",
                                       "--verify", "--expert", "--password-stdin"}),
                               kCliPassword.toUtf8() + "\n");
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_EQ(written.out, QStringLiteral("VERIFY OK\n"));

    const CliRun text = run(onPort({"read"}));
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.startsWith(QStringLiteral("N\tShaft-1\n"))) << text.out.toStdString();
    EXPECT_EQ(text.out.count(QLatin1Char('\n')), 13);

    const CliRun json = run(onPort({"read", "--section", "mass", "--section", "parts", "--json", "--expert",
                                    "--password-stdin"}),
                            kCliPassword.toUtf8() + "\n");
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(root.value("uid").toString(), QStringLiteral("E00401508C3D27"));
    EXPECT_EQ(root.value("values").toObject().value("Gx").toString(), QStringLiteral("-12.3"));
    EXPECT_FALSE(root.value("values").toObject().contains("N"));
    const QJsonArray parts = root.value("partList").toArray();
    ASSERT_EQ(parts.size(), 40);
    EXPECT_EQ(parts[1].toObject(), (QJsonObject{{"code", "BRG-6205"}, {"quantity", "4"}, {"edition", "AB"}}));
}

struct ExitCase {
    const char* name;
    QStringList args;
    QByteArray input;
    int exitCode;
    QString errorPart;
};

class CliExit : public Cli, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(CliExit, RefusesWithItsExitCode)
{
    ASSERT_NO_FATAL_FAILURE(storePassword());
    const ExitCase& c = GetParam();
    const bool needsPort = c.args.value(0) != QLatin1String("--no-port");
    const CliRun result = run(needsPort ? onPort(c.args) : c.args.mid(1), c.input);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(c.errorPart)) << result.err.toStdString();
    // Nothing reached the tag.
    EXPECT_EQ(sim.savedTag().value_or(TagMemory()).bank(1).left(20), QByteArray(20, '\0'));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliExit,
    ::testing::Values(
        ExitCase{"NoPort", {"--no-port", "identify"}, {}, 2, "needs --port"},
        ExitCase{"UnknownCommand", {"fly"}, {}, 2, "unknown command"},
        ExitCase{"UnknownParameter", {"write", "--set", "XYZ=1", "--expert", "--password-stdin"}, "abcdef1234xyz\n", 3,
                 "XYZ: no such parameter"},
        ExitCase{"WrongPassword", {"write", "--set", "N=Ok", "--expert", "--password-stdin"}, "abcdef1234xy\n", 4,
                 "wrong expert password"},
        ExitCase{"WriteWithoutExpert", {"write", "--set", "N=Ok"}, {}, 4, "--expert"},
        ExitCase{"MassWithoutExpert", {"read", "--section", "mass"}, {}, 4, "--expert"},
        ExitCase{"ResyncTooShort", {"--resync-ms", "49", "identify"}, {}, 2, "--resync-ms needs"},
        ExitCase{"ResyncTooLong", {"--resync-ms", "10001", "identify"}, {}, 2, "--resync-ms needs"},
        ExitCase{"ResyncNotANumber", {"--resync-ms", "2s", "identify"}, {}, 2, "--resync-ms needs"},
        ExitCase{"CounterOtherThanZero", {"write", "--set", "CL=5", "--reset-counters", "--expert", "--password-stdin"},
                 "abcdef1234xyz\n", 3, "CL: Parameter of type COUNTER can only be set to ZERO"},
        ExitCase{"CounterAnyText", {"write", "--set", "NS=abc", "--reset-counters", "--expert", "--password-stdin"},
                 "abcdef1234xyz\n", 3,
                 "korvane-rfid-cli: error: NS: Parameter of type COUNTER can only be set to ZERO (NS is a counter: it "
                 "can only be reset, with --set NS=0 --reset-counters)\n"},
        ExitCase{"CreationDateIsReadOnly", {"write", "--set", "DC=01-01-2020_00-00-00 V. 01", "--expert", "--password-stdin"},
                 "abcdef1234xyz\n", 3,
                 "korvane-rfid-cli: error: DC: DC is read-only and cannot be set (a dashboard file's DC is written "
                 "with --input)\n"},
        ExitCase{"ValueGivenTwice", {"write", "--set", "N=A", "--set", "N=B", "--expert", "--password-stdin"},
                 "abcdef1234xyz\n", 3, "korvane-rfid-cli: error: N: given more than once with --set\n"},
        ExitCase{"EntryGivenTwice", {"write", "--set", "D5=X,1,A", "--set", "D05=,,", "--expert", "--password-stdin"},
                 "abcdef1234xyz\n", 3, "korvane-rfid-cli: error: D5: given more than once with --set\n"},
        ExitCase{"EntryWithAQuantityOnly", {"write", "--set", "D5=,3,", "--expert", "--password-stdin"}, "abcdef1234xyz\n",
                 3, "korvane-rfid-cli: error: D5 code: Text length exceeds allowed limit (detected: 0, min: 1, max: 20)\n"},
        ExitCase{"CounterResetNotAllowed", {"write", "--set", "CL=0", "--expert", "--password-stdin"}, "abcdef1234xyz\n",
                 1, "korvane-rfid-cli: error: 1 value was not written: CL\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --resync-ms no longer does anything: in range it is accepted with a note, and the help no
// longer offers it.
TEST_F(Cli, RetiredResyncMsIsAcceptedWithANote)
{
    const CliRun identified = run(onPort({"--resync-ms", "200", "identify"}));
    EXPECT_EQ(identified.exitCode, 0) << identified.err.toStdString();
    EXPECT_TRUE(identified.err.contains("korvane-rfid-cli: note: --resync-ms no longer does anything"))
        << identified.err.toStdString();
    const CliRun help = run({"--help"});
    EXPECT_FALSE(help.out.contains("resync")) << help.out.toStdString();
}

TEST_F(Cli, InvalidInputListsEveryField)
{
    ASSERT_NO_FATAL_FAILURE(storePassword());
    const CliRun result = run(onPort({"write", "--set", "N=Bad:Name", "--set", "M=700", "--set", "D1=X,5,ZZ", "--expert",
                                      "--password-stdin"}),
                              kCliPassword.toUtf8() + "\n");
    EXPECT_EQ(result.exitCode, 3);
    for (const char* field : {"N: ", "M: Value out of range", "D1 edition: "})
        EXPECT_TRUE(result.err.contains(QLatin1String(field))) << field << result.err.toStdString();
    EXPECT_EQ(sim.savedTag().value_or(TagMemory()).bank(1).left(20), QByteArray(20, '\0'));
}

// The 24 bytes of part-list entry n on the tag.
QByteArray tagEntry(SimulatedReader& sim, int entry)
{
    return sim.savedTag().value_or(TagMemory()).bank(3).mid((entry - 1) * 24, 24);
}

// Three empty values delete the entry; the entry the tag held is named as erased, nothing else.
TEST_F(Cli, EntryWithThreeEmptyValuesIsDeletedAndNamed)
{
    ASSERT_NO_FATAL_FAILURE(storePassword());
    ASSERT_EQ(runExpert({"write", "--set", "D2=BRG-6205,4,AB"}).exitCode, 0);
    ASSERT_NE(tagEntry(sim, 2), QByteArray(24, '\0'));
    const CliRun deleted = runExpert({"write", "--set", "D2=,,"});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    EXPECT_EQ(deleted.err.count(QStringLiteral("warning")), 1) << deleted.err.toStdString();
    EXPECT_TRUE(deleted.err.contains(QStringLiteral("warning: erased on the tag: D2\n"))) << deleted.err.toStdString();
    EXPECT_EQ(tagEntry(sim, 2), QByteArray(24, '\0'));
}

TEST_F(Cli, ExportedFileIsCheckedAndWrittenBack)
{
    ASSERT_NO_FATAL_FAILURE(storePassword());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("dashboard.xml"));
    const CliRun first = run(onPort({"write", "--set", "N=Shaft-1", "--expert", "--password-stdin"}), kCliPassword.toUtf8() + "\n");
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, QStringLiteral("DONE: a reading is recommended to check data consistency\n"));
    const CliRun exported = run(onPort({"read", "--output", path, "--expert", "--password-stdin"}), kCliPassword.toUtf8() + "\n");
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    EXPECT_EQ(run({"check", path}).exitCode, 0);

    ASSERT_NO_FATAL_FAILURE(editFile(path, QStringLiteral("Shaft-1"), QStringLiteral("Bad:Name")));
    const CliRun checked = run({"check", path});
    EXPECT_EQ(checked.exitCode, 3);
    EXPECT_TRUE(checked.out.contains(QStringLiteral("invalid char :"))) << checked.out.toStdString();
    const CliRun refused = run(onPort({"write", "--input", path, "--expert", "--password-stdin"}), kCliPassword.toUtf8() + "\n");
    EXPECT_EQ(refused.exitCode, 3);

    ASSERT_NO_FATAL_FAILURE(editFile(path, QStringLiteral("Bad:Name"), QStringLiteral("Other name")));
    const CliRun written = run(onPort({"write", "--input", path, "--section", "main", "--verify", "--expert", "--password-stdin"}),
                               kCliPassword.toUtf8() + "\n");
    EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_EQ(written.out, QStringLiteral("VERIFY OK\n"));
    EXPECT_TRUE(run(onPort({"read"})).out.startsWith(QStringLiteral("N\tOther name\n")));
}

// A user-mode export holds no MASS PROPERTIES, GEOMETRIC PROPERTIES or part list: writing it
// back must not wipe them on the tag. check and the write leave those sections alone, so the
// file passes check and is written back without --force.
TEST_F(Cli, EmptySectionsOfAFileAreWrittenOnlyWhenNamed)
{
    ASSERT_NO_FATAL_FAILURE(storePassword());
    ASSERT_EQ(runExpert({"write", "--set", "N=Shaft-1", "--set", "M=12.5", "--set", "Gx=-3.5", "--set", "D2=BRG-6205,4,AB"})
                  .exitCode,
              0);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("user.xml"));
    const CliRun exported = run(onPort({"read", "--output", path}));
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    const TagMemory before = sim.savedTag().value_or(TagMemory());
    const CliRun checked = run({"check", path});
    EXPECT_EQ(checked.exitCode, 0) << checked.out.toStdString();
    EXPECT_EQ(checked.out, QString());

    const CliRun written = runExpert({"write", "--input", path});
    EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_EQ(written.out, QStringLiteral("DONE: a reading is recommended to check data consistency\n"));
    for (const char* section : {"MASS PROPERTIES is empty in %1: not written (name it with --section mass to write it anyway)",
                                "GEOMETRIC PROPERTIES is empty in %1: not written (name it with --section geometry to "
                                "write it anyway)",
                                "PART LIST is empty in %1: not written (name it with --section parts to clear it on the tag)"})
        EXPECT_TRUE(written.err.contains(QStringLiteral("korvane-rfid-cli: warning: ") + QString::fromLatin1(section).arg(path)
                                         + QLatin1Char('\n')))
            << section << "\n" << written.err.toStdString();
    EXPECT_FALSE(written.err.contains(QStringLiteral("MAIN DATA is empty")));
    const TagMemory after = sim.savedTag().value_or(TagMemory());
    for (int bank = 1; bank <= TagMemory::kBankCount; ++bank)
        EXPECT_EQ(after.bank(bank), before.bank(bank)) << "bank " << bank;

    // A named empty section is checked: empty numbers cannot be written.
    const CliRun namedMass = runExpert({"write", "--input", path, "--section", "mass"});
    EXPECT_EQ(namedMass.exitCode, 3);
    EXPECT_TRUE(namedMass.err.contains(QStringLiteral("Jx: Conversion error"))) << namedMass.err.toStdString();
    EXPECT_EQ(sim.savedTag().value_or(TagMemory()).bank(1), before.bank(1));

    const CliRun cleared = runExpert({"write", "--input", path, "--section", "parts"});
    EXPECT_EQ(cleared.exitCode, 0) << cleared.err.toStdString();
    EXPECT_FALSE(cleared.err.contains(QStringLiteral("is empty in")));
    EXPECT_EQ(sim.savedTag().value_or(TagMemory()).bank(3).left(40 * 24), QByteArray(40 * 24, '\0'));
}

// The window never edits DC, but writes the DC of an imported file: so does the tool.
TEST_F(Cli, CreationDateOfAFileIsWritten)
{
    ASSERT_NO_FATAL_FAILURE(storePassword());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("dashboard.xml"));
    ASSERT_EQ(runExpert({"read", "--output", path}).exitCode, 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    text.replace(QRegularExpression(QStringLiteral("<CreationDate>[^<]*</CreationDate>")),
                 QStringLiteral("<CreationDate>05-06-2021_00-00-00</CreationDate>"));
    text.replace(QRegularExpression(QStringLiteral("<CreationVersion>[^<]*</CreationVersion>")),
                 QStringLiteral("<CreationVersion>V. 07</CreationVersion>"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.close();

    const CliRun written = runExpert({"write", "--input", path, "--section", "main", "--verify"});
    EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_TRUE(run(onPort({"read"})).out.contains(QStringLiteral("\nDC\t05-06-2021_00-00-00 V. 07\n")));
}

// The tool against a reader with the demonstration tag and injected faults. Each test starts
// its own, so that a fault every Nth request hits the same requests.
class CliFaults : public Cli {
protected:
    void startFaulty(const QStringList& faults)
    {
        faulty_.emplace();
        ASSERT_TRUE(faulty_->start(QStringList{"--demo"} + faults)) << faulty_->errorText().toStdString();
    }
    QStringList onFaulty(const QStringList& args)
    {
        return QStringList{"--port", faulty_->portPath()} + args;
    }
    // A dashboard file of the demonstration tag, exported from a healthy reader.
    void exportDemoTag(const QString& path)
    {
        SimulatedReader healthy;
        ASSERT_TRUE(healthy.start({"--demo"})) << healthy.errorText().toStdString();
        const CliRun exported = run({"--port", healthy.portPath(), "read", "--output", path, "--expert", "--password-stdin"},
                                    kCliPassword.toUtf8() + "\n");
        ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    }

private:
    std::optional<SimulatedReader> faulty_;
};

// read takes the tag in blocks unless told --per-parameter: the same values from fewer requests.
TEST_F(CliFaults, ReadsInBlocksUnlessPerParameter)
{
    ASSERT_NO_FATAL_FAILURE(startFaulty({}));
    QTemporaryDir folder;
    const auto framesWritten = [&](const QStringList& readArgs) {
        const QString trace = folder.filePath(readArgs.join(QString()) + QStringLiteral("trace.txt"));
        const CliRun result = run(onFaulty(QStringList{"--trace", trace, "read"} + readArgs));
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        QFile file(trace);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return std::make_pair(result.out, file.readAll().count("WRITING DATA"));
    };
    const auto [blocksOut, blockFrames] = framesWritten({});
    const auto [perParameterOut, perParameterFrames] = framesWritten({"--per-parameter"});
    EXPECT_TRUE(blocksOut.startsWith(QStringLiteral("N\tGearbox housing GX40\n"))) << blocksOut.toStdString();
    EXPECT_EQ(blocksOut, perParameterOut);
    // MAIN DATA per parameter: 16 reads (DU in two chunks, Link in three); in blocks 10 (six
    // blocks of bank 1, DC, ID, CL and NS).
    EXPECT_EQ(perParameterFrames - blockFrames, 6);
}

enum class ReadForm { Lines, Json, File };

class CliFailedRead : public CliFaults, public ::testing::WithParamInterface<ReadForm> {};

TEST_P(CliFailedRead, NamesTheFailedValuesAndShowsNoValueForThem)
{
    // Read per parameter, every tenth request goes unanswered: request 10 reads DV (before it:
    // the baud-rate query, the identification, the open bracket, the tag's presence, N and DU's
    // two chunks); request 11 is the sync marker that follows it, and request 20 reads DC.
    ASSERT_NO_FATAL_FAILURE(startFaulty({"--fault", "silence:10"}));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("dashboard.xml"));
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier export");
    }
    QStringList args{"read", "--per-parameter"};
    if (GetParam() == ReadForm::Json)
        args << "--json";
    if (GetParam() == ReadForm::File)
        args << "--output" << path;

    const CliRun result = run(onFaulty(args));
    // Their requests got no answer: the reader's silence is the cause.
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_TRUE(result.err.contains(QStringLiteral("korvane-rfid-cli: error: 2 values could not be read: DV, DC\n")))
        << result.err.toStdString();
    if (GetParam() == ReadForm::Json) {
        const QJsonObject root = QJsonDocument::fromJson(result.out.toUtf8()).object();
        EXPECT_EQ(root.value("failed").toArray(), (QJsonArray{"DV", "DC"}));
        const QJsonObject values = root.value("values").toObject();
        EXPECT_EQ(values.value("N").toString(), QStringLiteral("Gearbox housing GX40"));
        EXPECT_EQ(values.size(), 11);
        EXPECT_FALSE(values.contains("DV") || values.contains("DC"));
    } else {
        EXPECT_TRUE(result.out.startsWith(QStringLiteral("N\tGearbox housing GX40\n"))) << result.out.toStdString();
        EXPECT_EQ(result.out.count(QLatin1Char('\n')), 11);
        EXPECT_FALSE(result.out.contains(QStringLiteral("\nDV\t")) || result.out.contains(QStringLiteral("\nDC\t")));
    }
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("an earlier export"));
    if (GetParam() == ReadForm::File) {
        EXPECT_TRUE(result.err.contains(path + QStringLiteral(" was not written"))) << result.err.toStdString();
    }
}

std::string formName(const ::testing::TestParamInfo<ReadForm>& info)
{
    switch (info.param) {
    case ReadForm::Lines:
        break;
    case ReadForm::Json:
        return "Json";
    case ReadForm::File:
        return "File";
    }
    return "Lines";
}

INSTANTIATE_TEST_SUITE_P(Forms, CliFailedRead, ::testing::Values(ReadForm::Lines, ReadForm::Json, ReadForm::File),
                         formName);

// A reader that sends an answer twice: the read fails with exit 1 and says why on stderr, and
// no value in the document differs from what the tag holds.
TEST_F(CliFaults, AnswerSentTwiceFailsTheReadAndSaysWhy)
{
    ASSERT_NO_FATAL_FAILURE(startFaulty({}));
    const CliRun clean = run(onFaulty({"read", "--json"}));
    ASSERT_EQ(clean.exitCode, 0) << clean.err.toStdString();
    const QJsonObject truth = QJsonDocument::fromJson(clean.out.toUtf8()).object().value("values").toObject();
    // Request 8 is a read of MAIN DATA (1: the baud-rate query, 2 to 4: the identification).
    ASSERT_NO_FATAL_FAILURE(startFaulty({"--fault", "repeat:8"}));
    const CliRun result = run(onFaulty({"read", "--json"}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("korvane-rfid-cli: error: the reader sent an answer nobody asked for; "
                                                   "values read since the last confirmed exchange are not trusted\n")))
        << result.err.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(result.out.toUtf8()).object();
    const QJsonObject values = root.value("values").toObject();
    EXPECT_FALSE(root.value("failed").toArray().isEmpty());
    for (auto value = values.begin(); value != values.end(); ++value)
        EXPECT_EQ(value.value(), truth.value(value.key())) << value.key().toStdString();
}

TEST_F(CliFaults, JsonPartListKeepsEveryEntryInPlaceAndNoneForAFailedOne)
{
    ASSERT_NO_FATAL_FAILURE(storePassword());
    // Read in blocks, the tag leaves after request 8: after the tag's presence, the part list's
    // first two blocks (requests 7 and 8) hold D1 to D5; D6 lies partly in the third, and every
    // later entry fails.
    ASSERT_NO_FATAL_FAILURE(startFaulty({"--fault", "tag-leaves:8"}));
    const CliRun result = run(onFaulty({"read", "--section", "parts", "--json", "--expert", "--password-stdin"}),
                              kCliPassword.toUtf8() + "\n");
    // The tag left the field: the reader said so.
    EXPECT_EQ(result.exitCode, 6);
    EXPECT_TRUE(result.err.contains(QStringLiteral("korvane-rfid-cli: error: 35 values could not be read: D6, D7, ")))
        << result.err.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(result.out.toUtf8()).object();
    const QJsonArray parts = root.value("partList").toArray();
    ASSERT_EQ(parts.size(), 40);
    EXPECT_EQ(parts[2].toObject(), (QJsonObject{{"code", "SHAFT-IN-GX40"}, {"quantity", "1"}, {"edition", "C"}}));
    for (int entry = 6; entry <= 40; ++entry)
        EXPECT_TRUE(parts[entry - 1].isNull()) << entry;
    const QJsonArray failed = root.value("failed").toArray();
    ASSERT_EQ(failed.size(), 35);
    EXPECT_EQ(failed.first().toString(), QStringLiteral("D6"));
    EXPECT_EQ(failed.last().toString(), QStringLiteral("D40"));
}

struct FailedWriteCase {
    const char* name;
    QString fault;
    QStringList args; // FILE stands for an export of the demonstration tag
    QStringList errorLines;
    int exitCode; // 5 when a request went unanswered, 6 when the tag left
};

class CliFailedWrite : public CliFaults, public ::testing::WithParamInterface<FailedWriteCase> {};

TEST_P(CliFailedWrite, NamesWhatWasNotWrittenAndSaysNoDone)
{
    ASSERT_NO_FATAL_FAILURE(storePassword());
    const FailedWriteCase& c = GetParam();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("dashboard.xml"));
    QStringList args = c.args;
    if (args.contains("FILE")) {
        ASSERT_NO_FATAL_FAILURE(exportDemoTag(path));
        args.replace(args.indexOf("FILE"), path);
    }
    ASSERT_NO_FATAL_FAILURE(startFaulty({"--fault", c.fault}));
    const CliRun result = run(onFaulty(QStringList{"write"} + args + QStringList{"--expert", "--password-stdin"}),
                              kCliPassword.toUtf8() + "\n");
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, QString());
    for (const QString& line : c.errorLines)
        EXPECT_TRUE(result.err.contains(QStringLiteral("korvane-rfid-cli: error: ") + line + QLatin1Char('\n')))
            << line.toStdString() << "\n" << result.err.toStdString();
}

// After the tag's presence (request 6) and six block reads for the backup, the tag is confirmed
// (13); requests 14 to 21 write N, DU (two chunks) and Link (three chunks), with the link's
// proof marker at 17 (after 16 exchanges in step from the connect on) and the tag confirmed
// again before Link's second chunk. With the file, MAIN DATA is written first (with its
// backup); MASS PROPERTIES follows with its presence, one block read for its backup, the tag's
// confirmation, and Gx at request 46.
const QStringList kThreeValues{"--set", "N=Shaft-1", "--set", "DU=Long", "--set", "Link=" + QString(150, QLatin1Char('L'))};

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailedWrite,
    ::testing::Values(
        FailedWriteCase{"LinkUnacknowledged", "silence:18", kThreeValues,
                        {"1 value may be incomplete on the tag: Link", "Link may be incomplete on the tag"}, 5},
        // N was acknowledged after the last confirmation of the tag: by which tag is not known.
        FailedWriteCase{"TagLeaves", "tag-leaves:14", kThreeValues,
                        {"1 value was not written: Link", "2 values may be incomplete on the tag: N, DU",
                         "DU may be incomplete on the tag"}, 6},
        // The tag stored DU's first chunk and answered "TAG not present": the write stops there.
        FailedWriteCase{"StoredButNotAcknowledged", "stored-e301:15", kThreeValues,
                        {"1 value was not written: Link", "2 values may be incomplete on the tag: N, DU"}, 6},
        FailedWriteCase{"SecondSectionOfAFile", "silence:46", {"--input", "FILE", "--section", "main", "--section", "mass"},
                        {"1 value may be incomplete on the tag: Gx", "Gx may be incomplete on the tag"}, 5}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvane
