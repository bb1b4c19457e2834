/*
 * Tests tag identification against the simulated reader. A tag with a set identity is reported in
 * the console, a message box and the status line, and unlocks the read commands and the expert
 * button. Each failure case starts from a stale identity and enabled read commands, and checks
 * that identification clears and disables them. Every test starts the reader through the fixture
 * before calling identifyTag on ctx().
 */
#include "operations/reader_fixture.h"

namespace korvane {
namespace {

using Identification = ReaderFixture;

TEST_F(Identification, KnownTagIsReportedAndUnlocksTheReadCommands)
{
    TagMemory memory;
    memory.setIdentity("A5", "E00401508C3D27");
    ASSERT_NO_FATAL_FAILURE(startReader(memory));

    EXPECT_TRUE(identifyTag(ctx()).succeeded());

    EXPECT_EQ(tag.tagTypeStr, QStringLiteral("A5"));
    EXPECT_EQ(tag.tagUIdStr, QStringLiteral("E00401508C3D27"));
    // Identification ends its console output with the three-line tag data block, so only the last
    // three lines are compared.
    const QStringList tail = op.console.mid(op.console.size() - 3);
    EXPECT_EQ(tail, (QStringList{"\r\n--TAG DATA--", "TYPE: A5", "UID: E00401508C3D27"}));
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(op.messages[0].title, QStringLiteral("KORVANE RFID"));
    EXPECT_EQ(op.messages[0].text, QStringLiteral("TAG CORRECTLY IDENTIFIED\r\nUID E00401508C3D27"));
    EXPECT_EQ(op.status(spTag), QStringLiteral("TAG UID: E00401508C3D27"));
    EXPECT_TRUE(op.isEnabled(Control::ReadCommands));
    EXPECT_TRUE(op.isEnabled(Control::ExpertButton));
    // Both bracket frames went out around the presence request.
    EXPECT_TRUE(op.consoleText().contains(QStringLiteral("2FFF781000000101")));
    EXPECT_TRUE(op.consoleText().contains(QStringLiteral("2FFF781000000100")));
}

struct FailureCase {
    const char* name;
    QStringList simArgs;
    QStringList boxes; // every box text, in order
    // Every request faulted, the sync markers too: the reader counts as not answering.
    bool readerSilent = false;
};

class IdentificationFailure : public ReaderFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(IdentificationFailure, ShowsTagNotFound)
{
    ASSERT_NO_FATAL_FAILURE(startReader(TagMemory(), GetParam().simArgs));
    // Enabled controls and a stale identity are set beforehand so that the checks below show that
    // the failure itself disables and clears them.
    op.controls[Control::ReadCommands] = true;
    tag = {QStringLiteral("XX"), QStringLiteral("OLD")};

    const CommandResult result = identifyTag(ctx());
    EXPECT_FALSE(result.succeeded());

    EXPECT_TRUE(tag.tagTypeStr.isEmpty());
    EXPECT_TRUE(tag.tagUIdStr.isEmpty());
    // A reader that does not answer ends with its own outcome and message, and writes no "none"
    // tag data block, so the remaining checks do not apply to it.
    if (GetParam().readerSilent) {
        EXPECT_EQ(result.outcome, CommandOutcome::ReaderSilent);
        ASSERT_FALSE(op.messages.isEmpty());
        EXPECT_TRUE(op.messages.last().text.startsWith(QStringLiteral("the reader does not answer: ")));
        EXPECT_EQ(op.status(spOutcome), QStringLiteral("READER DOES NOT ANSWER"));
        return;
    }
    QStringList boxes;
    for (const auto& message : op.messages) {
        EXPECT_EQ(message.icon, MessageIcon::Error);
        boxes.append(message.text);
    }
    EXPECT_EQ(boxes, GetParam().boxes);
    const QStringList tail = op.console.mid(op.console.size() - 3);
    EXPECT_EQ(tail, (QStringList{"\r\n--TAG DATA--", "TYPE: none", "UID: none"}));
    EXPECT_EQ(op.status(spTag), QStringLiteral("TAG UID: ?"));
    EXPECT_EQ(op.status(spOutcome), QStringLiteral("NO TAG ERR."));
    EXPECT_FALSE(op.isEnabled(Control::ReadCommands, true));
    // The expert button's entry is never set here, and a failed identification must not add one.
    EXPECT_FALSE(op.controls.contains(Control::ExpertButton));
}

// This is the second box in the NoTag case, shown after the communication error.
const QString kNotFound = QStringLiteral("READING TAG ERROR\r\nPlease check the presence of the TAG");

INSTANTIATE_TEST_SUITE_P(
    Cases, IdentificationFailure,
    ::testing::Values(
        FailureCase{"NoTag", {"--no-tag"}, {QStringLiteral("Communication error: TAG not present!"), kNotFound}},
        // Every request is answered with the fault, the presence request included.
        FailureCase{"Silence", {"--fault", "silence:1"}, {}, true},
        FailureCase{"WrongCrc", {"--fault", "bad-crc:1"}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Identification, PortGoneEndsWithAnErrorBoxAndNoCrash)
{
    ASSERT_NO_FATAL_FAILURE(startReader(TagMemory()));
    // The simulated reader is stopped after the reader starts, so the port fails during
    // identification rather than at startup.
    sim.stop();

    EXPECT_FALSE(identifyTag(ctx()).succeeded());

    ASSERT_FALSE(op.messages.isEmpty());
    EXPECT_EQ(op.messages.back().icon, MessageIcon::Error);
    EXPECT_EQ(op.status(spOutcome), QStringLiteral("PORT ERROR"));
}

} // namespace
} // namespace korvane
