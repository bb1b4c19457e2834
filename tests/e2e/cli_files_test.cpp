/*
 * End-to-end tests of how korvane-rfid-cli handles files and text: trace files, dashboard XML
 * exports and imports, JSON output, dump images and numbers under different locales. CliFiles
 * extends the Cli fixture with a temporary folder and a stored password, so each test writes its
 * files there and expert commands can give the password on stdin. Most tests first put values on
 * the simulated tag with a write, export them with read --output, edit the bytes, and then run
 * check or write on the result. They judge the exit code, the output lines and what the tag holds
 * afterwards. Parameterised suites cover clashing trace paths, a full disk, control characters and
 * the wording of check.
 */
#include "e2e/cli_fixture.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <sys/stat.h>

namespace korvane {
namespace {

// An unreadable file reads as empty, so a check against expected bytes fails instead of stopping
// the test.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT works here because the function is void; callers wrap it in ASSERT_NO_FATAL_FAILURE
    // so a failed open ends the test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A control character left raw: below 0x20 (but the line end and the tab that separate
// output fields), 0x7F, or C1.
bool holdsRawControlChar(const QString& text)
{
    // Iterates UTF-16 code units; with text read as Latin-1, each unit is one byte of the file.
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t code = c.unicode();
        // Flags 0x00 to 0x1F except line feed and tab, and 0x7F to 0x9F; for example 0x1B and 0x85
        // count, 0x0A does not.
        return (code < 0x20 && code != '\n' && code != '\t') || (code >= 0x7F && code <= 0x9F);
    });
}

class CliFiles : public Cli {
protected:
    void SetUp() override
    {
        // The base setup runs first, and any fatal failure in it stops this one before the folder
        // or password is used.
        ASSERT_NO_FATAL_FAILURE(Cli::SetUp());
        ASSERT_TRUE(folder.isValid());
        ASSERT_NO_FATAL_FAILURE(storePassword());
    }
    // Paths are built inside the temporary folder, which is removed with the fixture.
    QString path(const QString& name) const { return folder.filePath(name); }

    // Declared in the base so that derived fixtures can use path() in their own member
    // initialisers.
    QTemporaryDir folder;
};

struct TraceClash {
    const char* name;
    // FILE is replaced by the path of the clashing file; trace is relative to the folder.
    QStringList args; // FILE: the clashing file; TRACE: the trace given for it
    QString trace;
    bool fileExists;
    QString option;
};

class CliTraceClash : public CliFiles, public ::testing::WithParamInterface<TraceClash> {};

TEST_P(CliTraceClash, IsRefusedAndNothingIsTruncated)
{
    const TraceClash& c = GetParam();
    const QString file = path(QStringLiteral("dashboard.xml"));
    // The sub folder must exist for "sub/../dashboard.xml" to resolve to the same file by another
    // path.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    if (c.fileExists) {
        // When the file exists, its bytes are checked afterwards to prove nothing truncated it.
        ASSERT_NO_FATAL_FAILURE(writeBytes(file, "an earlier file"));
    }
    QStringList args = c.args;
    args.replace(args.indexOf("FILE"), file);
    const QString trace = path(c.trace);

    // The password is fed on stdin as one line, for the cases whose command reads it with
    // --password-stdin.
    const CliRun result = run(QStringList{"--trace", trace} + onPort(args), kCliPassword.toUtf8() + "\n");
    // Refused as a usage error, exit 2, and the message names the trace, the option and the file.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.startsWith(QStringLiteral("korvane-rfid-cli: error: --trace %1 is the file of %2 %3: the trace "
                                                     "would overwrite it; nothing was done\n")
                                          .arg(trace, c.option, file)))
        << result.err.toStdString();
    // Either the earlier bytes are intact, or no file was created at all.
    if (c.fileExists) {
        EXPECT_EQ(readBytes(file), QByteArray("an earlier file"));
    } else {
        EXPECT_FALSE(QFileInfo::exists(file));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliTraceClash,
    ::testing::Values(TraceClash{"Output", {"read", "--output", "FILE"}, "dashboard.xml", true, "--output"},
                      TraceClash{"OutputNotYetThere", {"read", "--output", "FILE"}, "dashboard.xml", false, "--output"},
                      TraceClash{"OutputByAnotherPath", {"read", "--output", "FILE"}, "sub/../dashboard.xml", true, "--output"},
                      TraceClash{"Input", {"write", "--input", "FILE", "--expert", "--password-stdin"}, "dashboard.xml", true,
                                 "--input"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FullDiskCase {
    const char* name;
    QStringList args;
    QString out;
};

class CliFullDisk : public CliFiles, public ::testing::WithParamInterface<FullDiskCase> {};

// The trace stops at the disk's limit; the command still runs to its end, but its exit code and
// stderr say the trace is incomplete, and a write says no DONE.
TEST_P(CliFullDisk, TraceThatCannotBeWrittenFailsTheRun)
{
    const FullDiskCase& c = GetParam();
    const QString trace = path(QStringLiteral("trace.txt"));
    CliRun result;
    {
        // The limit object is scoped so it is gone before the checks and before the next test
        // runs.
        const FileSizeLimit limit(512);
        result = run(QStringList{"--trace", trace} + onPort(c.args), kCliPassword.toUtf8() + "\n");
    }
    // Exit 1: the command ran, but the trace could not be completed.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("korvane-rfid-cli: error: the trace file %1 could not be written: ")
                                        .arg(trace)))
        << result.err.toStdString();
    // The message names the trace file and ends by saying the trace is incomplete.
    EXPECT_TRUE(result.err.contains(QStringLiteral("; the trace is incomplete\n"))) << result.err.toStdString();
    if (c.out.isEmpty()) {
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    } else {
        // A read still prints its values; a write prints nothing, so no DONE appears.
        EXPECT_TRUE(result.out.startsWith(c.out)) << result.out.toStdString();
    }
    // No more than the 512 bytes the limit allows reach the trace.
    EXPECT_LE(QFileInfo(trace).size(), 512);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFullDisk,
    ::testing::Values(FullDiskCase{"Read", {"read"}, "N\t\n"},
                      FullDiskCase{"Write", {"write", "--set", "N=Shaft-1", "--expert", "--password-stdin"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliFiles, OutputThatIsNoRegularFileIsRefusedBeforeReading)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder")));
    // A FIFO made with mode 0600 stands for a special file that is neither regular file nor
    // folder.
    ASSERT_EQ(mkfifo(path(QStringLiteral("fifo")).toLocal8Bit().constData(), 0600), 0);
    // Each target comes with a test that it is still of the same kind afterwards, proving the tool
    // never replaced it.
    const struct {
        QString target;
        bool (*stillThere)(const QFileInfo&);
    } cases[] = {
        {path(QStringLiteral("folder")), [](const QFileInfo& info) { return info.isDir(); }},
        {path(QStringLiteral("fifo")), [](const QFileInfo& info) { return info.exists() && !info.isFile() && !info.isDir(); }},
        {QStringLiteral("/dev/null"), [](const QFileInfo& info) { return info.exists() && !info.isFile(); }},
    };
    for (const auto& c : cases) {
        const QString trace = path(QStringLiteral("trace.txt"));
        // A trace is asked for so that its absence shows the refusal came before the reader was
        // opened.
        const CliRun result = run(QStringList{"--trace", trace} + onPort({"read", "--output", c.target}));
        EXPECT_EQ(result.exitCode, 2) << c.target.toStdString();
        EXPECT_TRUE(result.err.startsWith(QStringLiteral("korvane-rfid-cli: error: --output %1: it is not a regular file (a "
                                                         "folder, a device or a FIFO is never replaced); nothing was read\n")
                                              .arg(c.target)))
            << result.err.toStdString();
        EXPECT_EQ(result.out, QString());
        EXPECT_FALSE(QFileInfo::exists(trace)) << "the reader was not even opened";
        // /dev/null only needs to still exist as a non-regular file.
        EXPECT_TRUE(c.stillThere(QFileInfo(c.target))) << c.target.toStdString();
    }
}

TEST_F(CliFiles, OutputDashWritesTheXmlToStdout)
{
    // Two values are written first so the exported XML has content to look for.
    ASSERT_EQ(runExpert({"write", "--set", "N=Shaft-1", "--set", "D2=BRG-6205,4,AB"}).exitCode, 0);
    const CliRun result = runExpert({"read", "--output", "-"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("<?xml"))) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("<Name>Shaft-1</Name>")));
    // No tab-separated value lines: with "-" stdout carries the XML document alone.
    EXPECT_FALSE(result.out.contains(QStringLiteral("N\tShaft-1"))) << "the XML alone";

    // The same document as a file holds: the tool's own check and write take it.
    const QString file = path(QStringLiteral("from-stdout.xml"));
    // The captured stdout is saved to a file and fed back through check and a verified write,
    // proving it is a complete document.
    ASSERT_NO_FATAL_FAILURE(writeBytes(file, result.out.toUtf8()));
    EXPECT_EQ(run({"check", file}).exitCode, 0);
    EXPECT_EQ(runExpert({"write", "--input", file, "--verify"}).out, QStringLiteral("VERIFY OK\n"));

    const CliRun both = runExpert({"read", "--json", "--output", "-"});
    // --json and --output - would both write to stdout, so the pair is refused as a usage error.
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_TRUE(both.err.contains(QStringLiteral("--json and --output - both write to standard output")));
}

struct EscapeCase {
    const char* name;
    // FILE is replaced by a dashboard file whose Name element holds fileName.
    QStringList args; // FILE: a dashboard file whose N holds the text of fileName
    QString fileName;
    int exitCode;
    // Exit code expected for the case.
    QString line; // on stdout, or on stderr when it starts with the tool's name
};

class CliEscapes : public CliFiles, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(CliEscapes, ControlCharactersNeverReachTheTerminalRaw)
{
    const EscapeCase& c = GetParam();
    QStringList args = c.args;
    if (args.contains("FILE")) {
        const QString file = path(QStringLiteral("dashboard.xml"));
        // Builds the file from a real export, then puts the case's text into the Name element.
        ASSERT_EQ(runExpert({"write", "--set", "N=Shaft-1"}).exitCode, 0);
        ASSERT_EQ(runExpert({"read", "--output", file}).exitCode, 0);
        ASSERT_NO_FATAL_FAILURE(editFile(file, QStringLiteral("<Name>Shaft-1</Name>"),
                                         QStringLiteral("<Name>%1</Name>").arg(c.fileName)));
        args.replace(args.indexOf("FILE"), file);
    }
    // A line starting with the tool's name is looked for on stderr, any other on stdout.
    const bool onStderr = c.line.startsWith(QStringLiteral("korvane-rfid-cli: "));
    // check reads only a file, so it runs without a port; every other command gets one.
    const CliRun result = run(args.value(0) == QLatin1String("check") ? args : onPort(args), kCliPassword.toUtf8() + "\n");
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
    EXPECT_TRUE((onStderr ? result.err : result.out).contains(c.line + QLatin1Char('\n')))
        << "stdout:\n" << result.out.toStdString() << "stderr:\n" << result.err.toStdString();
    // Besides the expected line, neither stream may carry any raw control character.
    EXPECT_FALSE(holdsRawControlChar(result.out)) << result.out.toStdString();
    EXPECT_FALSE(holdsRawControlChar(result.err)) << result.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliEscapes,
    ::testing::Values(
        EscapeCase{"RefusedSetBelow20", {"write", "--set", QStringLiteral("N=Ab\x01"), "--expert", "--password-stdin"}, {}, 3,
                   "korvane-rfid-cli: error: N: Format error: invalid char \\x01"},
        EscapeCase{"RefusedSetC1", {"write", "--set", QStringLiteral("N=Ab\u009b31m"), "--expert", "--password-stdin"}, {}, 3,
                   "korvane-rfid-cli: error: N: Format error: invalid char \\x9b"},
        EscapeCase{"UnknownArgument", {"read", QStringLiteral("--bogus\x1b[2J")}, {}, 2,
                   "korvane-rfid-cli: error: unknown option or argument: --bogus\\x1b[2J"},
        EscapeCase{"UnreadableFileForced",
                   {"write", "--input", QStringLiteral("no\x01such.xml"), "--force", "--expert", "--password-stdin"}, {}, 3,
                   "korvane-rfid-cli: error: nothing written: no\\x01such.xml could not be imported"},
        EscapeCase{"CheckedFileDel", {"check", "FILE"}, QStringLiteral("Ab\x7f"), 3,
                   "Name (N): Format error: invalid char \\x7f"},
        EscapeCase{"CheckedFileC1", {"check", "FILE"}, QStringLiteral("Ab\u0085"), 3,
                   "Name (N): Format error: invalid char \\x85"},
        EscapeCase{"RefusedFile", {"write", "--input", "FILE", "--expert", "--password-stdin"}, QStringLiteral("Ab\u0085"), 3,
                   "korvane-rfid-cli: error: Name (N): Format error: invalid char \\x85"}),
    [](const auto& info) { return std::string(info.param.name); });

// The frames themselves hold SOH, STX, ETX and CR: the trace shows them escaped, one line each.
TEST_F(CliFiles, TraceShowsFramesEscaped)
{
    const QString trace = path(QStringLiteral("trace.txt"));
    ASSERT_EQ(run(QStringList{"--trace", trace} + onPort({"identify"})).exitCode, 0);
    // Read as Latin-1 so each byte of the trace maps to one character for the checks below.
    const QString text = QString::fromLatin1(readBytes(trace));
    // Each line after its time of day.
    const QString stamp = QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\.\\d{3} ");
    // The backslashes are doubled in the pattern because the trace holds a literal backslash
    // before each escaped byte; the frame's line must follow WRITING DATA and precede its size.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\n") + stamp + QStringLiteral("WRITING DATA\n") + stamp +
                                   QStringLiteral("data string: \\\\x01FF\\\\x0218\\\\x03\\\\x09\\\\x0d\n") + stamp +
                                   QStringLiteral("size: 9\n"))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
    EXPECT_FALSE(holdsRawControlChar(text)) << text.toStdString();
}

// Control bytes in a text value on the tag never become part of the value: the read shows the
// printable characters only, on stdout, in JSON and in the trace.
TEST_F(CliFiles, TagTextWithControlBytesIsShownSafely)
{
    // A tag built byte by byte, so its Name bank can hold bytes a read cannot show.
    TagMemory memory;
    memory.setIdentity("A5", "E00401508C3D27");
    // The length 10 cuts the literal after "Gear", 0x01, 0x1B and "[31m", leaving out 0x9B; that
    // is why the warning below counts 2 bytes.
    ASSERT_TRUE(memory.write(TagMemory::kArea, 1, 0, QByteArray("Gear\x01\x1b[31m\x9b", 10)));
    SimulatedReader tagged;
    ASSERT_TRUE(tagged.startWithTag(memory, {"--profile", "instant"})) << tagged.errorText().toStdString();
    const QString trace = path(QStringLiteral("trace.txt"));

    const CliRun lines = run({"--trace", trace, "--port", tagged.portPath(), "read"});
    ASSERT_EQ(lines.exitCode, 0) << lines.err.toStdString();
    // The read shows only the printable characters: "Gear[31m", without the two control bytes.
    EXPECT_TRUE(lines.out.startsWith(QStringLiteral("N\tGear[31m\n"))) << lines.out.toStdString();
    EXPECT_FALSE(holdsRawControlChar(lines.out));
    EXPECT_FALSE(holdsRawControlChar(QString::fromLatin1(readBytes(trace))));

    const CliRun json = run({"--port", tagged.portPath(), "read", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(json.out.toUtf8()).object().value("values").toObject().value("N").toString(),
              QStringLiteral("Gear[31m"));
    // The bytes left out are named where the operator looks, and in the trace.
    for (const CliRun& read : {lines, json})
        EXPECT_TRUE(read.err.contains(QStringLiteral("korvane-rfid-cli: warning: N holds 2 bytes that cannot be shown; "
                                                     "a copy through a file will not carry them\n")))
            << read.err.toStdString();
    const QString traced = QString::fromLatin1(readBytes(trace));
    EXPECT_TRUE(traced.contains(QStringLiteral("N holds 2 bytes that cannot be shown"))) << traced.toStdString();
}

// dump and restore copy a text's bytes exactly, also those a read cannot show.
TEST_F(CliFiles, DumpAndRestoreKeepBytesThatCannotBeShown)
{
    // 13 bytes: the literal without its final 0xFF, so the name ends with two zero bytes after
    // 0x9B.
    const QByteArray name("Gear\x01\x1b[31m\x9b\x00\x00\xff", 13);
    // The literal is split because "\x7fD" would read D as part of the hex escape; the text is
    // padded with zeros to 20 bytes and followed by 4 more bytes, 24 in all.
    const QByteArray code = QByteArray("C\x7f" "D").leftJustified(20, '\0') + QByteArray::fromHex("80500000");
    TagMemory memory;
    memory.setIdentity("A5", "E00401508C3D99");
    ASSERT_TRUE(memory.write(TagMemory::kArea, 1, 0, name));
    ASSERT_TRUE(memory.write(TagMemory::kArea, 3, 0, code));
    SimulatedReader tagged;
    ASSERT_TRUE(tagged.startWithTag(memory, {"--profile", "instant"})) << tagged.errorText().toStdString();
    // Every call goes to this tag's reader, as an expert with the password on stdin.
    const auto expert = [&](const QStringList& args) {
        return run(QStringList{"--port", tagged.portPath()} + args + QStringList{"--expert", "--password-stdin"},
                   kCliPassword.toUtf8() + "\n");
    };
    const QString image = path(QStringLiteral("tag.json"));
    const CliRun dumped = expert({"dump", "--output", image});
    ASSERT_EQ(dumped.exitCode, 0) << dumped.err.toStdString();
    // Other values are written between dump and restore, so the restore has something to undo.
    ASSERT_EQ(expert({"write", "--set", "N=Other", "--set", "D1=X,1,A"}).exitCode, 0);
    const CliRun restored = expert({"restore", "--input", image});
    EXPECT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    tagged.stop();
    // A tag that was not saved compares as an empty one, failing the checks below rather than
    // stopping the test.
    const TagMemory after = tagged.savedTag().value_or(TagMemory());
    // The first 20 bytes of bank 1 must be the name followed by zeros, exactly as dumped.
    EXPECT_EQ(after.bank(1).left(20), name.leftJustified(20, '\0'));
    EXPECT_EQ(after.bank(3).left(24), code);
}

// A dashboard file exported under a comma locale is read under a point locale, and the other
// way round; JSON always has a point, and --c-locale (or the setting) writes points to a file.
TEST_F(CliFiles, FilesTravelBetweenLocales)
{
    QProcessEnvironment german = environment();
    german.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    QProcessEnvironment plain = environment();
    plain.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    const auto expertIn = [&](const QProcessEnvironment& env, const QStringList& args) {
        return runIn(env, onPort(args + QStringList{"--expert", "--password-stdin"}), kCliPassword.toUtf8() + "\n");
    };
    // Values are given with comma decimals under the German locale.
    ASSERT_EQ(expertIn(german, {"write", "--set", "N=Shaft-1", "--set", "M=18,75", "--set", "Gx=-3,5"}).exitCode, 0);

    const QString germanFile = path(QStringLiteral("de.xml"));
    ASSERT_EQ(expertIn(german, {"read", "--output", germanFile}).exitCode, 0);
    EXPECT_TRUE(readBytes(germanFile).contains("<Mass>18,75</Mass>"));
    EXPECT_TRUE(readBytes(germanFile).contains("<Gx>-3,5</Gx>"));
    // A file exported with commas must pass check under the C locale.
    const CliRun checked = runIn(plain, {"check", germanFile});
    EXPECT_EQ(checked.exitCode, 0) << checked.out.toStdString();
    // M is changed first, so the verified write from the file really has to put 18,75 back.
    ASSERT_EQ(expertIn(plain, {"write", "--set", "M=1.25"}).exitCode, 0);
    const CliRun written = expertIn(plain, {"write", "--input", germanFile, "--verify"});
    EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_EQ(written.out, QStringLiteral("VERIFY OK\n"));

    const CliRun json = runIn(german, onPort({"read", "--json"}));
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    // JSON carries a point whatever the locale.
    EXPECT_EQ(QJsonDocument::fromJson(json.out.toUtf8()).object().value("values").toObject().value("M").toString(),
              QStringLiteral("18.75"));
    // Plain output follows the locale: a comma under German.
    EXPECT_TRUE(runIn(german, onPort({"read"})).out.contains(QStringLiteral("\nM\t18,75\n")));

    const QString pointFile = path(QStringLiteral("point.xml"));
    ASSERT_EQ(runIn(german, onPort({"read", "--output", pointFile, "--c-locale"})).exitCode, 0);
    EXPECT_TRUE(readBytes(pointFile).contains("<Mass>18.75</Mass>"));
    EXPECT_EQ(runIn(german, {"check", pointFile}).exitCode, 0);
    // --c-locale without --output is refused as a usage error, exit 2.
    EXPECT_EQ(runIn(german, onPort({"read", "--c-locale"})).exitCode, 2);

    {
        // The settings object is scoped so it writes the file on destruction, before the next run
        // reads it.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("fileDecimalSeparator"), QStringLiteral("point"));
    }
    const QString settingFile = path(QStringLiteral("setting.xml"));
    ASSERT_EQ(runIn(german, onPort({"read", "--output", settingFile})).exitCode, 0);
    EXPECT_TRUE(readBytes(settingFile).contains("<Mass>18.75</Mass>"));
}

struct FileWordsCase {
    const char* name;
    // Applied to a dashboard file the tool exported (MAIN DATA only, as in user mode).
    std::function<QByteArray(QByteArray)> edit;
    int exitCode;
    QString line; // on stdout; empty for none
};

class CliFileWords : public CliFiles, public ::testing::WithParamInterface<FileWordsCase> {};

// The small words of a dashboard file, as check says them.
TEST_P(CliFileWords, CheckJudgesTheFile)
{
    const FileWordsCase& c = GetParam();
    const QString file = path(QStringLiteral("dashboard.xml"));
    ASSERT_EQ(runExpert({"write", "--set", "N=Shaft-1", "--set", "M=18.75"}).exitCode, 0);
    ASSERT_EQ(run(onPort({"read", "--output", file})).exitCode, 0);
    ASSERT_NO_FATAL_FAILURE(writeBytes(file, c.edit(readBytes(file))));
    const CliRun checked = run({"check", file});
    // A clean file must print nothing; otherwise the expected line must stand on its own line.
    EXPECT_EQ(checked.exitCode, c.exitCode) << checked.out.toStdString();
    if (c.line.isEmpty())
        EXPECT_EQ(checked.out, QString());
    else
        EXPECT_TRUE(checked.out.contains(c.line + QLatin1Char('\n'))) << checked.out.toStdString();
}

QByteArray replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to)
{
    // A case whose text is not in the export fails here instead of checking an unchanged file.
    EXPECT_TRUE(bytes.contains(from)) << from.constData();
    return bytes.replace(from, to);
}

QByteArray asUtf16(const QByteArray& utf8)
{
    const QString text = QString::fromUtf8(utf8);
    // A little-endian byte order mark, then the text's UTF-16 code units as this machine stores
    // them in memory.
    return QByteArray("\xFF\xFE", 2)
        + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFileWords,
    ::testing::Values(
        FileWordsCase{"UserModeExportAsItIs", [](QByteArray b) { return b; }, 0, {}},
        FileWordsCase{"DecimalComma", [](QByteArray b) { return replaced(b, "<Mass>18.75", "<Mass>18,75"); }, 0, {}},
        FileWordsCase{"CommentBeforeTheHeader",
                      [](QByteArray b) { return replaced(b, "<Header", "<!-- from line 3 --><Header"); }, 0, {}},
        FileWordsCase{"CommentInAValue", [](QByteArray b) { return replaced(b, "<Mass>", "<Mass><!-- kg -->"); }, 0, {}},
        FileWordsCase{"DeclaredLatin1",
                      [](QByteArray b) {
                          // Declares Latin-1 and appends byte 0xE8, which that encoding reads as
                          // the character named in the expected message.
                          return replaced(replaced(b, "encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\""), "Shaft-1",
                                          "Shaft-1\xE8");
                      },
                      3, "Name (N): Format error: invalid char \u00e8"},
        FileWordsCase{"Utf16", [](QByteArray b) { return asUtf16(replaced(b, "UTF-8", "UTF-16")); }, 3,
                      "Cannot read the XML file: the file is encoded in UTF-16 (little-endian, byte order mark FF FE); "
                      "only UTF-8 and ISO-8859-1 are read"},
        FileWordsCase{"CounterNotANumber",
                      [](QByteArray b) {
                          // Replaces whatever WorkCycle held, from the opening tag up to its
                          // closing tag.
                          const qsizetype start = b.indexOf("<WorkCycle>");
                          return b.left(start) + "<WorkCycle>abc" + b.mid(b.indexOf("</WorkCycle>"));
                      },
                      3, "WorkCycle (CL): Conversion error: input must be an integer number ('abc' is not a valid "
                         "integer value)"},
        FileWordsCase{"TooManyDecimals", [](QByteArray b) { return replaced(b, "<Mass>18.75", "<Mass>18.755"); }, 3,
                      "Mass (M): 18.755 has 3 decimals, M keeps 2: it would be stored as 18.76"},
        FileWordsCase{"GermanThousand", [](QByteArray b) { return replaced(b, "<Mass>18.75", "<Mass>1.234"); }, 3,
                      "Mass (M): 1.234 has 3 decimals, M keeps 2: it would be stored as 1.23"},
        FileWordsCase{"Grouped", [](QByteArray b) { return replaced(b, "<Mass>18.75", "<Mass>1,234.5"); }, 3,
                      "Mass (M): Conversion error: input must be an number ('1,234.5' is not a valid floating point "
                      "value)"},
        FileWordsCase{"SectionRenamedInLowerCase",
                      [](QByteArray b) {
                          // Renames the nine empty elements of MASS PROPERTIES to lower case; the
                          // message lists six names "and 3 more".
                          for (const char* name : {"Jx", "Jy", "Jz", "Gx", "Gy", "Gz", "RJ1", "RJ2", "RJ3"})
                              b.replace(QByteArray("<") + name + " />", "<" + QByteArray(name).toLower() + " />");
                          return b;
                      },
                      3, "MASS PROPERTIES section (child element 3 of the root): none of its elements is there; it holds "
                         "jx, jy, jz, gx, gy, gz and 3 more instead"},
        FileWordsCase{"NotWellFormed", [](QByteArray b) { return replaced(b, "</Name>", "</Nam>"); }, 3,
                      "Cannot read the XML file: not well-formed XML (Start-end tags mismatch at line 6, column 20)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A dashboard file of every section, as an expert read exports it.
class CliFullFile : public CliFiles {
protected:
    // Sets one value in three sections so the expert export holds every section with content.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CliFiles::SetUp());
        ASSERT_EQ(runExpert({"write", "--set", "N=Shaft-1", "--set", "Jx=1234.5", "--set", "D1=P-1,5,B"}).exitCode, 0);
        ASSERT_EQ(runExpert({"read", "--output", file}).exitCode, 0);
        bytes = readBytes(file);
    }
    QString valueOnTag(const QString& code)
    {
        // Reads the tag again as JSON and returns the value of one parameter, for checking what a
        // write stored.
        const CliRun read = runExpert({"read", "--json"});
        return QJsonDocument::fromJson(read.out.toUtf8()).object().value("values").toObject().value(code).toString();
    }

    // Initialised through path(), which works because the base fixture's folder is built before
    // this member.
    const QString file = path(QStringLiteral("full.xml"));
    QByteArray bytes;
};

// A section whose elements all have other names is refused by check and write, --force or not,
// with one line naming what it holds; the tag keeps its values.
TEST_F(CliFullFile, ASectionWithoutItsElementsIsRefusedEvenForced)
{
    const qsizetype massStart = bytes.indexOf("<MassProperties>");
    const qsizetype geometryStart = bytes.indexOf("<GeometricProperties>");
    // 22 is the length of "</GeometricProperties>", so the end index falls just after that closing
    // tag.
    const qsizetype geometryEnd = bytes.indexOf("</GeometricProperties>") + 22;
    // The two sections swap places, so MASS PROPERTIES' position holds the geometry elements.
    QByteArray swapped = bytes.left(massStart) + bytes.mid(geometryStart, geometryEnd - geometryStart)
        + bytes.mid(massStart, geometryStart - massStart) + bytes.mid(geometryEnd);
    // Jx in the moved section is changed so a write that took it anyway would show on the tag.
    swapped.replace("<Jx>1234.5</Jx>", "<Jx>1.0</Jx>");
    QByteArray renamed = bytes;
    renamed.replace("<D1>", "<Entry1>").replace("</D1>", "</Entry1>");
    // With D1 renamed above, D2 to D40 follow: 40 entries, six listed in the message "and 34
    // more".
    for (int entry = 2; entry <= 40; ++entry)
        renamed.replace("<D" + QByteArray::number(entry) + ">", "<Entry" + QByteArray::number(entry) + ">")
            .replace("</D" + QByteArray::number(entry) + ">", "</Entry" + QByteArray::number(entry) + ">");
    const struct {
        const char* name;
        QByteArray bytes;
        QString line;
    } cases[] = {
        {"swapped", swapped, "MASS PROPERTIES section (child element 3 of the root): none of its elements is there; it "
                             "holds DX, DY, DZ, R1, R2, R3 instead"},
        {"renamed entries", renamed, "PART LIST section (child element 5 of the root): none of its elements is there; "
                                     "it holds Entry1, Entry2, Entry3, Entry4, Entry5, Entry6 and 34 more instead"},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(writeBytes(file, c.bytes));
        const CliRun checked = run({"check", file});
        EXPECT_EQ(checked.exitCode, 3) << c.name;
        EXPECT_TRUE(checked.out.contains(c.line + QLatin1Char('\n'))) << c.name << checked.out.toStdString();
        // The refusal must hold without and with --force, and must not fall back to saying a
        // section is empty.
        for (const QStringList& extra : {QStringList(), QStringList{"--force"}}) {
            const CliRun written = runExpert(QStringList{"write", "--input", file} + extra);
            EXPECT_EQ(written.exitCode, 3) << c.name << written.err.toStdString();
            EXPECT_EQ(written.out, QString()) << c.name;
            EXPECT_TRUE(written.err.contains(c.line)) << c.name << written.err.toStdString();
            EXPECT_FALSE(written.err.contains(QStringLiteral("is empty in"))) << c.name << written.err.toStdString();
        }
    }
    // The tag still holds the value written in setup, proving no refused write reached it.
    EXPECT_EQ(valueOnTag(QStringLiteral("Jx")), QStringLiteral("1234.5"));
}

// Texts with characters above U+00FF: every field is named; forced, each is written as its low
// bytes and named with what the tag holds, on stderr, in JSON and after VERIFY OK.
TEST_F(CliFullFile, TextsAboveLatin1AreNamedAndForcedOnesSayWhatWasStored)
{
    // UTF-8 for characters above U+00FF; each would be stored as its low byte, U+0160 becoming
    // 0x60, the backquote in the expected texts.
    bytes.replace("<Name>Shaft-1</Name>", "<Name>\xC5\xA0koda-\xC5\x81o\xC5\xBCysko</Name>");
    bytes.replace("<PartListName>P-1</PartListName>", "<PartListName>\xC5\x81o\xC5\xBC</PartListName>");
    ASSERT_NO_FATAL_FAILURE(writeBytes(file, bytes));
    const CliRun refused = runExpert({"write", "--input", file});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Name (N): Format error: invalid char ")));
    // The refusal already shows what would be stored.
    EXPECT_TRUE(refused.err.contains(QStringLiteral("it would be stored as `koda-Ao|ysko"))) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("D1 PartListName: Format error: invalid char ")));

    const CliRun forced = runExpert({"write", "--input", file, "--force", "--verify"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    // VERIFY OK names every field stored otherwise than given, here N and D1.
    EXPECT_EQ(forced.out, QStringLiteral("VERIFY OK; stored otherwise than given: N, D1\n"));
    EXPECT_TRUE(forced.err.contains(QStringLiteral("warning: written anyway (--force): Name (N): "))) << forced.err.toStdString();
    EXPECT_TRUE(forced.err.contains(QStringLiteral("note: N stored as `koda-Ao|ysko\n"))) << forced.err.toStdString();
    EXPECT_TRUE(forced.err.contains(QStringLiteral("note: D1 stored as Ao|,5,B\n"))) << forced.err.toStdString();
    // The tag holds the low bytes, as the note said.
    EXPECT_EQ(valueOnTag(QStringLiteral("N")), QStringLiteral("`koda-Ao|ysko"));

    const CliRun json = runExpert({"write", "--input", file, "--force", "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(object.value("storedAs").toObject().value("N").toString(), QStringLiteral("`koda-Ao|ysko")) << json.out.toStdString();
}

// A number with more decimals than its parameter keeps: refused from --set and from a file,
// with its place; --round stores it rounded and says so, the JSON staying one object.
TEST_F(CliFullFile, ANumberWithTooManyDecimalsIsRefusedUnlessRounded)
{
    const CliRun set = runExpert({"write", "--set", "DiX=1.25"});
    EXPECT_EQ(set.exitCode, 3);
    EXPECT_TRUE(set.err.contains(QStringLiteral("invalid input (--round stores each number rounded):"))) << set.err.toStdString();
    // DiX keeps 1 decimal, so 1.25 is refused with the value it would become, 1.2.
    EXPECT_TRUE(set.err.contains(QStringLiteral("DiX: 1.25 has 2 decimals, DiX keeps 1: it would be stored as 1.2")));

    const CliRun rounded = runExpert({"write", "--set", "DiX=1.25", "--round", "--json"});
    EXPECT_EQ(rounded.exitCode, 0) << rounded.err.toStdString();
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(rounded.out.toUtf8(), &error).object();
    // With --round and --json, stdout must still parse as one JSON object; the note goes to
    // stderr.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << rounded.out.toStdString();
    EXPECT_EQ(object.value("storedAs").toObject().value("DiX").toString(), QStringLiteral("1.2")) << rounded.out.toStdString();
    EXPECT_TRUE(rounded.err.contains(QStringLiteral("note: DiX stored as 1.2\n"))) << rounded.err.toStdString();
    EXPECT_EQ(valueOnTag(QStringLiteral("DiX")), QStringLiteral("1.2"));

    bytes.replace("<Jx>1234.5</Jx>", "<Jx>1.234</Jx>");
    ASSERT_NO_FATAL_FAILURE(writeBytes(file, bytes));
    const qsizetype at = bytes.indexOf("<Jx>");
    // Line is one more than the line breaks before "<Jx>"; the column counts from 1, so a tag five
    // characters after a line break is column 5.
    const QString place = QStringLiteral("line %1, column %2: ")
                              .arg(bytes.left(at).count('\n') + 1)
                              .arg(at - bytes.lastIndexOf('\n', at));
    const CliRun fromFile = runExpert({"write", "--input", file});
    EXPECT_EQ(fromFile.exitCode, 3);
    EXPECT_TRUE(fromFile.err.contains(place + QStringLiteral("Jx: 1.234 has 3 decimals, Jx keeps 1: it would be stored as 1.2")))
        << fromFile.err.toStdString();
    EXPECT_TRUE(fromFile.err.contains(QStringLiteral("--round stores each number rounded"))) << fromFile.err.toStdString();
    // check --round accepts the file, noting the rounded value with its place.
    const CliRun checked = run({"check", "--round", file});
    EXPECT_EQ(checked.exitCode, 0) << checked.out.toStdString();
    EXPECT_TRUE(checked.err.contains(QStringLiteral("note: ") + place + QStringLiteral("Jx stored as 1.2\n")))
        << checked.err.toStdString();
    const CliRun written = runExpert({"write", "--input", file, "--round"});
    EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
    // The written summary ends by naming Jx as stored otherwise than given.
    EXPECT_TRUE(written.out.endsWith(QStringLiteral("stored otherwise than given: Jx\n"))) << written.out.toStdString();
    EXPECT_EQ(valueOnTag(QStringLiteral("Jx")), QStringLiteral("1.2"));
}

} // namespace
} // namespace korvane
