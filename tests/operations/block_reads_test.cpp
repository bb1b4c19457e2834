// Read ALL in blocks against Read ALL per parameter on the same simulated tag: the same cells,
// marks, lines per value and result, also when the reader's faults hit; and the fewest frames.
#include "commands/block_transfer.h"
#include "commands/commands.h"
#include "reader/serial_port_link.h"
#include "sim/demo_tag.h"
#include "support/recording_operator.h"
#include "support/simulated_reader.h"
#include "tagdata/catalogue.h"

#include <gtest/gtest.h>
#include <map>

namespace korvane {
namespace {

// The demo tag with all of Link's 192 bytes set and the bytes between its second and third
// chunk (322..385, which no value occupies) set otherwise: a block read at a wrong offset shows.
TagMemory blockTestTag()
{
    TagMemory tag = demoTag();
    QByteArray link;
    for (int i = 0; i < 192; ++i)
        link.append(char('A' + i % 26));
    for (int chunk = 0; chunk < 3; ++chunk)
        tag.write(1, 1, std::uint32_t(chunkOffset(194, chunk)), link.mid(chunk * kChunkBytes, kChunkBytes));
    tag.write(1, 1, 322, QByteArray(64, '#'));
    return tag;
}

struct Reading {
    Dashboard dashboard = makeDashboard();
    // "Parameter ..." and "Error reading parameter ..." lines in their order.
    QStringList valueLines;
    int retryLines = 0;
    CommandResult result;
    QString outcomeText;
    // The frames the command wrote, as traced.
    QStringList frames;
};

// Read ALL in expert mode against a reader started with faults.
Reading readAll(ReadMode mode, const QStringList& faults)
{
    Reading reading;
    SimulatedReader sim;
    EXPECT_TRUE(sim.startWithTag(blockTestTag(), QStringList{"--profile", "instant"} + faults))
        << sim.errorText().toStdString();
    SerialPortLink port;
    RecordingOperator op;
    ReaderLink link(port, op);
    TagIdentity tag;
    reading.dashboard.sectionVisible.fill(true);
    CommandContext ctx{link, op, reading.dashboard, tag};
    ctx.readMode = mode;
    connectReader(link, op, sim.portPath());
    op.clear();
    reading.result = readAllSectionsCommand(ctx);
    reading.outcomeText = op.status(spOutcome);
    for (qsizetype i = 0; i < op.console.size(); ++i) {
        const QString& line = op.console.at(i);
        if (line.startsWith(QLatin1String("Parameter ")) || line.startsWith(QLatin1String("Error reading parameter ")))
            reading.valueLines.append(line);
        if (line.startsWith(QLatin1String("RETRY ATTEMPT ")))
            ++reading.retryLines;
        if (line == QLatin1String("\r\nWRITING DATA") && i + 1 < op.console.size())
            reading.frames.append(op.console.at(i + 1).mid(QStringLiteral("data string: ").size()));
    }
    return reading;
}

// The request that reads the first part-list bytes, counted as the reader counts requests:
// 1 is the baud-rate query of connecting, 2 the open bracket.
int firstPartListRequest(ReadMode mode)
{
    static std::map<ReadMode, int> requests;
    if (!requests.count(mode)) {
        const Reading clean = readAll(mode, {});
        const int size = mode == ReadMode::Blocks ? kChunkBytes : kPartEntryLength;
        requests[mode] = int(clean.frames.indexOf(QString::fromLatin1(buildReadFrame(1, 3, 0, std::uint32_t(size))))) + 2;
    }
    return requests.at(mode);
}

// Where a fault's N lies for each way of reading.
enum class At {
    FirstPartListRead,  // the first read of part-list bytes, then every N requests
    BeforePartList,     // the tag leaves just before the first part-list read
    Fixed,              // the same N for both
};

struct FaultCase {
    const char* name;
    // The --fault rule, %1 standing for N; none for a healthy reader.
    QString rule;
    At at = At::Fixed;
    int n = 0;
    int failedValues = 0;
};

QStringList faultArgs(const FaultCase& c, ReadMode mode)
{
    if (c.rule.isEmpty())
        return {};
    int n = c.n;
    if (c.at == At::FirstPartListRead)
        n = firstPartListRequest(mode);
    else if (c.at == At::BeforePartList)
        n = firstPartListRequest(mode) - 1;
    return {"--fault", c.rule.arg(n)};
}

std::string rowText(const Grid& grid, int row)
{
    QStringList cells = grid.cells.at(row);
    cells.append(QString::number(int(grid.origin(row))));
    return cells.join(QLatin1Char('|')).toStdString();
}

class BlockReads : public ::testing::TestWithParam<FaultCase> {};

TEST_P(BlockReads, GiveWhatReadsPerParameterGive)
{
    const FaultCase& c = GetParam();
    const Reading perParameter = readAll(ReadMode::PerParameter, faultArgs(c, ReadMode::PerParameter));
    const Reading blocks = readAll(ReadMode::Blocks, faultArgs(c, ReadMode::Blocks));

    for (int section = 0; section < kSectionCount; ++section) {
        const Grid& expected = perParameter.dashboard.grid(section);
        const Grid& got = blocks.dashboard.grid(section);
        ASSERT_EQ(got.rowCount(), expected.rowCount()) << section;
        for (int row = 0; row < expected.rowCount(); ++row)
            EXPECT_EQ(rowText(got, row), rowText(expected, row)) << "section " << section << ", row " << row;
    }
    EXPECT_EQ(blocks.valueLines, perParameter.valueLines);
    EXPECT_EQ(blocks.result.outcome, perParameter.result.outcome);
    EXPECT_EQ(blocks.result.names(ValueOutcome::Read), perParameter.result.names(ValueOutcome::Read));
    EXPECT_EQ(blocks.result.failedNames(), perParameter.result.failedNames());
    EXPECT_EQ(blocks.outcomeText, perParameter.outcomeText);
    EXPECT_EQ(int(blocks.result.failedNames().size()), c.failedValues);
    // A failed read is retried alone per entry, in blocks per block: 15 part-list blocks.
    if (c.at == At::BeforePartList) {
        EXPECT_EQ(perParameter.retryLines, kPartListEntries * 5);
        EXPECT_EQ(blocks.retryLines, 15 * 5);
    } else if (c.failedValues == 0) {
        EXPECT_EQ(blocks.retryLines, perParameter.retryLines);
    }
    if (c.rule.isEmpty()) {
        // The bracket frames, the tag's presence, CL and NS, 7 blocks of bank 1, DC's bank 2,
        // ID's bank 4 and 15 blocks of the part list; besides them, the link's proof markers.
        const QString marker = QString::fromLatin1(frames::baudRateQuery);
        EXPECT_EQ(blocks.frames.size() - blocks.frames.count(marker), 2 + 1 + 2 + 7 + 1 + 1 + 15);
        EXPECT_TRUE(blocks.result.succeeded());
    }
}

const FaultCase kCases[] = {
    {"Healthy", {}},
    {"EveryThirdAnswerSplit", "split:%1", At::Fixed, 3},
    // Twice in the part list in both ways: each failed read is retried and succeeds.
    {"SilenceInThePartList", "silence:%1", At::FirstPartListRead},
    {"BadCrcInThePartList", "bad-crc:%1", At::FirstPartListRead},
    {"GarbageInThePartList", "garbage:%1", At::FirstPartListRead},
    {"LateInThePartList", "late:%1:600", At::FirstPartListRead},
    {"TagLeavesBeforeThePartList", "tag-leaves:%1", At::BeforePartList, 0, kPartListEntries},
    // Gone after the open bracket: every block fails, and every value it covers.
    {"TagGoneFromTheStart", "tag-leaves:%1", At::Fixed, 2, 28 + kPartListEntries},
};

INSTANTIATE_TEST_SUITE_P(Faults, BlockReads, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvane
