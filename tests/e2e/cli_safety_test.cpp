// korvane-rfid-cli dump, restore, history and the safety of its writes, against the simulated
// reader over its pty.
#include "e2e/cli_fixture.h"
#include "sim/demo_tag.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace korvane {
namespace {

const QString kDemoUid = QStringLiteral("E00401508C3D27");

class CliSafety : public Cli {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Cli::SetUp());
        ASSERT_TRUE(folder_.isValid());
        ASSERT_NO_FATAL_FAILURE(storePassword());
        ASSERT_NO_FATAL_FAILURE(serve(demoTag()));
    }

    void serve(const TagMemory& memory)
    {
        sim.stop();
        ASSERT_TRUE(sim.startWithTag(memory, {"--profile", "instant"})) << sim.errorText().toStdString();
    }

    TagMemory savedTag()
    {
        sim.stop();
        const std::optional<TagMemory> saved = sim.savedTag();
        EXPECT_TRUE(saved.has_value()) << sim.errorText().toStdString();
        return saved.value_or(TagMemory());
    }

    QString file(const QString& name) const { return folder_.filePath(name); }

private:
    QTemporaryDir folder_;
};

TEST_F(CliSafety, DumpThenRestoreGivesTheTagBackAndTheHistoryShowsBoth)
{
    const QString image = file(QStringLiteral("tag.json"));
    const CliRun dumped = runExpert({"dump", "--output", image});
    ASSERT_EQ(dumped.exitCode, 0) << dumped.err.toStdString();
    EXPECT_EQ(dumped.out, QStringLiteral("DONE: the image of tag %1 is in %2\n").arg(kDemoUid, image));

    ASSERT_EQ(runExpert({"write", "--set", "N=Changed"}).exitCode, 0);
    const CliRun restored = runExpert({"restore", "--input", image});
    EXPECT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_EQ(restored.out, QStringLiteral("VERIFY OK\n"));
    EXPECT_TRUE(restored.err.contains(QStringLiteral("counters are not restored"))) << restored.err.toStdString();
    const TagMemory after = savedTag();
    for (int bank = 1; bank <= TagMemory::kBankCount; ++bank)
        EXPECT_EQ(after.bank(bank), demoTag().bank(bank)) << "bank " << bank;

    // One record for N, then one per value the restore wrote (every value but the counters).
    const CliRun lines = run({"history", "--uid", kDemoUid});
    EXPECT_EQ(lines.exitCode, 0) << lines.err.toStdString();
    EXPECT_EQ(lines.out.count(QLatin1Char('\n')), 1 + 66);
    const CliRun json = run({"history", "--json"});
    const QJsonArray records = QJsonDocument::fromJson(json.out.toUtf8()).array();
    ASSERT_EQ(records.size(), 1 + 66);
    const QJsonObject first = records.first().toObject();
    EXPECT_EQ(first.value("parameter").toString(), QStringLiteral("N"));
    EXPECT_EQ(first.value("old").toString(), QStringLiteral("Gearbox housing GX40"));
    EXPECT_EQ(first.value("new").toString(), QStringLiteral("Changed"));
    EXPECT_EQ(first.value("outcome").toString(), QStringLiteral("written"));
    EXPECT_TRUE(QFileInfo(first.value("backup").toString()).absolutePath().startsWith(dataFolder() + "/backups/"));
    EXPECT_EQ(records.last().toObject().value("command").toString(), QStringLiteral("restore"));
    EXPECT_EQ(run({"history", "--uid", "E0040100000099"}).out, QString());
}

TEST_F(CliSafety, RestoreOnAnotherTagNeedsAnyTag)
{
    const QString image = file(QStringLiteral("tag.json"));
    ASSERT_EQ(runExpert({"dump", "--output", image}).exitCode, 0);
    TagMemory other;
    other.setIdentity("A5", "E0040100000099");
    ASSERT_NO_FATAL_FAILURE(serve(other));

    const CliRun refused = runExpert({"restore", "--input", image});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("nothing written: this is tag E0040100000099; the values were read "
                                                    "from tag %1 (--any-tag writes anyway)")
                                         .arg(kDemoUid)))
        << refused.err.toStdString();
    EXPECT_EQ(savedTag(), other);

    ASSERT_NO_FATAL_FAILURE(serve(other));
    const CliRun forced = runExpert({"restore", "--input", image, "--any-tag"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    EXPECT_EQ(savedTag().bank(1), demoTag().bank(1));
}

// A file of the tag's own values with one changed: only that value's frame goes out.
TEST_F(CliSafety, WriteChangedSendsOnlyTheChangedValue)
{
    const QString xml = file(QStringLiteral("dashboard.xml"));
    ASSERT_EQ(runExpert({"read", "--output", xml}).exitCode, 0);
    ASSERT_NO_FATAL_FAILURE(editFile(xml, QStringLiteral(">18.75<"), QStringLiteral(">12.34<")));
    const QString trace = file(QStringLiteral("trace.txt"));

    const CliRun written = run(QStringList{"--trace", trace} + onPort({"write", "--input", xml, "--changed", "--expert",
                                                                       "--password-stdin"}),
                               kCliPassword.toUtf8() + "\n");

    EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_EQ(written.out, QStringLiteral("67 unchanged values not written\n"
                                          "DONE: a reading is recommended to check data consistency\n"));
    QFile traced(trace);
    ASSERT_TRUE(traced.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(traced.readAll());
    // Block write requests; the answers read "E300".
    EXPECT_EQ(text.count(QStringLiteral("\\x02E3000001")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("\\x02E30000013001009C0002D204"))) << text.toStdString();
}

// The trail is written ahead: a write whose intents cannot be recorded sends nothing.
TEST_F(CliSafety, AWriteTheAuditTrailCannotRecordFails)
{
    ASSERT_TRUE(QDir().mkpath(dataFolder() + QStringLiteral("/audit.jsonl")));
    const CliRun written = runExpert({"write", "--set", "M=12.34"});
    EXPECT_EQ(written.exitCode, 1);
    EXPECT_EQ(written.out, QString());
    EXPECT_TRUE(written.err.contains(QStringLiteral("error: The audit trail could not be opened (")))
        << written.err.toStdString();
    EXPECT_TRUE(written.err.contains(QStringLiteral("nothing was written"))) << written.err.toStdString();
    EXPECT_EQ(savedTag().bank(1).mid(156, 2), demoTag().bank(1).mid(156, 2));
}

} // namespace
} // namespace korvane
