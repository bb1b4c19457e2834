/*
 * Checks parseSimOptions, which turns a command line into SimOptions or returns nothing and fills
 * an error message. The tests cover reading every option, the defaults, the tag-sequence options,
 * and a list of refused command lines. Fault texts go through the same rule syntax that
 * parseFaultRule accepts in the simulator tests.
 */
#include "sim/sim_options.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

std::optional<SimOptions> parse(QStringList arguments, QString* error)
{
    // parseSimOptions expects the program name first, as in argv, so tests pass only the real
    // options.
    arguments.prepend("korvane-reader-sim");
    return parseSimOptions(arguments, error);
}

TEST(SimOptions, ReadsEveryOption)
{
    QString error;
    // --fault may repeat; the rules are kept in command-line order, and "late:3" gets the 500 ms
    // default delay.
    const auto options = parse({"--link", "/tmp/port", "--tag", "t.json", "--demo", "--no-tag", "--profile", "eeprom",
                                "--wire", "--start-baud", "19200", "--fault", "late:3", "--fault", "garbage:2",
                                "--fault", "late:4:800"},
                               &error);
    ASSERT_TRUE(options) << error.toStdString();
    EXPECT_EQ(options->linkPath, "/tmp/port");
    EXPECT_EQ(options->tagFile, "t.json");
    EXPECT_TRUE(options->demo);
    EXPECT_TRUE(options->noTag);
    EXPECT_EQ(options->settings.profile, TimingProfile::eeprom);
    EXPECT_TRUE(options->settings.wirePacing);
    EXPECT_EQ(options->settings.startBaud, 19200);
    const std::vector<FaultRule> faults{{FaultKind::late, 3, 500}, {FaultKind::garbage, 2}, {FaultKind::late, 4, 800}};
    EXPECT_EQ(options->settings.faults, faults);
}

TEST(SimOptions, RefusesWrongCommandLinesWithAMessage)
{
    // Besides bad values, these cover sequence options given without --sequence, --sequence
    // combined with --tag or --no-tag, a --gap of 0, --leave-after-verify with only --sequence,
    // and --linger-requests without --leave-after-verify or with a negative count.
    const QStringList wrong[] = {
        {"--bogus"}, {"--profile", "slow"}, {"--start-baud", "9600"}, {"--fault", "late"},
        {"--fault", "boom:1"}, {"--fault", "late:2:0"}, {"--fault", "late:2:soon"}, {"--fault", "split:2:100"},
        {"extra"}, {"--tag"},
        {"--dwell", "100"}, {"--sequence-dir", "d"}, {"--sequence", "04A1B2C3D4E5F6", "--tag", "t.json"},
        {"--sequence", "04A1B2C3D4E5F6", "--no-tag"}, {"--sequence", "04A1B2C3D4E5F6", "--gap", "0"},
        {"--sequence", "04A1B2C3D4E5F6", "--dwell", "fast"},
        {"--leave-after-verify"}, {"--sequence", "04A1B2C3D4E5F6", "--leave-after-verify"},
        {"--sequence", "04A1B2C3D4E5F6", "--dwell-requests", "5", "--linger-requests", "2"},
        {"--sequence", "04A1B2C3D4E5F6", "--dwell-requests", "5", "--leave-after-verify", "--linger-requests", "-1"},
    };
    for (const QStringList& arguments : wrong) {
        QString error;
        EXPECT_FALSE(parse(arguments, &error)) << arguments.join(' ').toStdString();
        // Every refusal must also explain itself; an empty message counts as a failure.
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(SimOptions, ReadsATagSequence)
{
    QString error;
    // The sequence is split at commas and each UID is kept as typed, lowercase included; --dwell
    // and --gap are in milliseconds.
    const auto options = parse({"--sequence", "04A1B2C3D4E5F6,04a1b2c3d4e5f7", "--sequence-dir", "tags", "--dwell",
                                "1500", "--gap", "250"},
                               &error);
    ASSERT_TRUE(options) << error.toStdString();
    EXPECT_EQ(options->sequence, QStringList({"04A1B2C3D4E5F6", "04a1b2c3d4e5f7"}));
    EXPECT_EQ(options->sequenceFolder, "tags");
    EXPECT_EQ(options->sequenceTiming.dwell, std::chrono::milliseconds(1500));
    EXPECT_EQ(options->sequenceTiming.gap, std::chrono::milliseconds(250));
    EXPECT_FALSE(options->sequenceTiming.leaveAfterVerify);

    // The request-count form of the timing; here --leave-after-verify comes with --dwell-requests,
    // and --linger-requests is then accepted.
    const auto byVisit = parse({"--sequence", "04A1B2C3D4E5F6", "--dwell-requests", "20", "--gap-requests", "2",
                                "--leave-after-verify", "--linger-requests", "3"},
                               &error);
    ASSERT_TRUE(byVisit) << error.toStdString();
    EXPECT_TRUE(byVisit->sequenceTiming.leaveAfterVerify);
    EXPECT_EQ(byVisit->sequenceTiming.dwellRequests, 20);
    EXPECT_EQ(byVisit->sequenceTiming.gapRequests, 2);
    EXPECT_EQ(byVisit->sequenceTiming.lingerRequests, 3);
}

TEST(SimOptions, DefaultsToAnInstantReaderAt115200)
{
    QString error;
    const auto options = parse({}, &error);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->settings.profile, TimingProfile::instant);
    EXPECT_EQ(options->settings.startBaud, 115200);
    // All boolean switches default to off, so any of them being set fails the check.
    EXPECT_FALSE(options->settings.wirePacing || options->demo || options->noTag || options->help);
    EXPECT_TRUE(options->settings.faults.empty());
}

} // namespace
} // namespace korvane
