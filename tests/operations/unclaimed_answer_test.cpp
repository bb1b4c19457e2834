// An answer the reader sends twice, at every request of a short read and of a short write, in
// this process on a virtual clock (an FRAM tag behind a line paced at 115200 baud): no value is
// shown under another value's name, nothing is reported written that the tag lacks, and the
// command never ends as a success.
#include "commands/commands.h"
#include "reader/reader_link.h"
#include "sim/demo_tag.h"
#include "support/in_process_reader.h"
#include "tagdata/catalogue.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// The copy right behind the answer, and after a pause long enough to reach the next request.
const int kCopyDelaysMs[] = {0, 100};

SimulatorSettings settingsWith(std::vector<FaultRule> faults)
{
    SimulatorSettings settings;
    settings.profile = TimingProfile::fram;
    settings.wirePacing = true;
    settings.faults = std::move(faults);
    return settings;
}

// The reader with an FRAM tag, paced at 115200 baud, and the faults.
struct Bench : InProcessReader {
    Bench(const TagMemory& memory, std::vector<FaultRule> faults) : InProcessReader(memory, settingsWith(std::move(faults))) {}
};

QString nameOf(int section, int row)
{
    if (section == snPartList)
        return QStringLiteral("D%1").arg(row);
    return QString::fromLatin1(parameterDef(sectionMembers(section).at(row - 1)).code);
}

int rowsOf(int section)
{
    return section == snPartList ? kPartListEntries : int(sectionMembers(section).size());
}

QStringList rowText(const Dashboard& dashboard, int section, int row)
{
    const Grid& grid = dashboard.grid(section);
    if (section != snPartList)
        return {grid.text(row, 1)};
    return {grid.text(row, 1), grid.text(row, 2), grid.text(row, 3)};
}

std::optional<ValueOutcome> outcomeOf(const CommandResult& result, const QString& name)
{
    for (const ValueReport& value : result.values)
        if (value.name == name)
            return value.outcome;
    return std::nullopt;
}

// What a clean Read ALL shows of memory.
Dashboard readOf(const TagMemory& memory, ReadMode mode = ReadMode::Blocks)
{
    Bench bench(memory, {});
    bench.ctx.readMode = mode;
    EXPECT_TRUE(readAllSectionsCommand(bench.ctx).succeeded());
    return bench.dashboard;
}

// The requests a clean run makes after connecting: the first and the last one to try.
struct RequestSpan {
    int first = 0;
    int last = 0;
};

template <typename Run> RequestSpan spanOf(const TagMemory& memory, Run run)
{
    Bench bench(memory, {});
    const int first = bench.simulator.requestCount() + 1;
    run(bench);
    const RequestSpan span{first, bench.simulator.requestCount()};
    EXPECT_GT(span.last - span.first, 10) << "the clean command sent too few requests";
    return span;
}

void expectReadTruthful(const Bench& bench, const CommandResult& result, const Dashboard& truth, const std::string& cell)
{
    for (int section = 0; section < kSectionCount; ++section) {
        for (int row = 1; row <= rowsOf(section); ++row) {
            const QString name = nameOf(section, row);
            const QStringList shown = rowText(bench.dashboard, section, row);
            if (outcomeOf(result, name) == ValueOutcome::Read) {
                EXPECT_EQ(shown, rowText(truth, section, row)) << cell << ": " << name.toStdString();
                continue;
            }
            EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](const QString& text) { return text.isEmpty(); }))
                << cell << ": " << name.toStdString() << " shows a value it did not read";
        }
    }
}

TEST(UnclaimedAnswerAtEveryRequest, ReadShowsNoValueUnderAnotherNameAndNeverSucceeds)
{
    for (const ReadMode mode : {ReadMode::Blocks, ReadMode::PerParameter}) {
        const Dashboard truth = readOf(demoTag(), mode);
        const RequestSpan span = spanOf(demoTag(), [&](Bench& bench) {
            bench.ctx.readMode = mode;
            readAllSectionsCommand(bench.ctx);
        });
        for (const int delayMs : kCopyDelaysMs) {
            for (int request = span.first; request <= span.last; ++request) {
                const std::string cell = std::string(mode == ReadMode::Blocks ? "blocks" : "per parameter")
                    + ", copy of answer " + std::to_string(request) + " after " + std::to_string(delayMs) + " ms";
                Bench bench(demoTag(), {{FaultKind::repeat, request, delayMs}});
                bench.ctx.readMode = mode;
                const CommandResult result = readAllSectionsCommand(bench.ctx);
                EXPECT_EQ(result.outcome, CommandOutcome::AnswerUnclaimed) << cell;
                EXPECT_FALSE(result.succeeded()) << cell;
                EXPECT_TRUE(bench.op.consoleText().contains(unclaimedAnswerText())) << cell;
                expectReadTruthful(bench, result, truth, cell);
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }
}

// The demo tag with every byte of bank 2 inverted: a write that did not happen shows.
TagMemory invertedMassProperties()
{
    TagMemory memory = demoTag();
    QByteArray bytes = memory.bank(2);
    for (char& byte : bytes)
        byte = char(~byte);
    memory.write(TagMemory::kArea, 2, 0, bytes);
    return memory;
}

void writeMassProperties(Bench& bench, const Dashboard& values)
{
    bench.dashboard.grids = values.grids;
    bench.dashboard.activeSection = snMassProperties;
    bench.op.clear();
}

TEST(UnclaimedAnswerAtEveryRequest, WriteClaimsNothingTheTagLacksAndNeverSucceeds)
{
    const Dashboard values = readOf(demoTag());
    const RequestSpan span = spanOf(invertedMassProperties(), [&](Bench& bench) {
        writeMassProperties(bench, values);
        EXPECT_TRUE(writeSectionCommand(bench.ctx).succeeded());
    });
    for (const int delayMs : kCopyDelaysMs) {
        for (int request = span.first; request <= span.last; ++request) {
            const std::string cell = "copy of answer " + std::to_string(request) + " after " + std::to_string(delayMs) + " ms";
            Bench bench(invertedMassProperties(), {{FaultKind::repeat, request, delayMs}});
            writeMassProperties(bench, values);
            const CommandResult result = writeSectionCommand(bench.ctx);
            EXPECT_FALSE(result.succeeded()) << cell;
            const Dashboard after = readOf(bench.simulator.tag());
            for (int row = 1; row <= rowsOf(snMassProperties); ++row) {
                const QString name = nameOf(snMassProperties, row);
                const bool counter = parameterDef(sectionMembers(snMassProperties).at(row - 1)).kind == pkCounter;
                if (outcomeOf(result, name) == ValueOutcome::Written && !counter) {
                    EXPECT_EQ(rowText(after, snMassProperties, row), rowText(values, snMassProperties, row))
                        << cell << ": " << name.toStdString() << " reported written but not on the tag";
                }
            }
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

} // namespace
} // namespace korvane
