// The block reads planned for the values of sections: the fewest reads of up to 64 bytes,
// no byte outside every value's chunks.
#include "commands/block_reader.h"
#include "commands/reading.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Renders each block as "b<bank>:<offset>+<length>" followed by a space, so a whole plan compares
// as one string and a failure shows every planned block at once; an empty plan gives an empty
// string.
std::string blockText(const QVector<TagRange>& blocks)
{
    std::string text;
    for (const TagRange& block : blocks)
        text += "b" + std::to_string(block.bank) + ":" + std::to_string(block.offset) + "+" + std::to_string(block.length) + " ";
    return text;
}

// Steps through bank 3 from offset 0 in strides of kChunkBytes while writing every block as 64
// bytes, so the expectation holds only when the part list's length is a whole multiple of that
// stride.
std::string partListBlocks()
{
    std::string text;
    for (int offset = 0; offset < kPartListEntries * kPartEntryLength; offset += kChunkBytes)
        text += "b3:" + std::to_string(offset) + "+64 ";
    return text;
}

TEST(BlockPlan, CoversTheSectionsValuesWithTheFewestBlocks)
{
    const struct {
        const char* name;
        QVector<int> sections;
        std::string blocks;
    } cases[] = {
        // Link's chunks at 194, 258 and 386 leave 322..385 unread: bank 1 takes 7 blocks.
        {"all four", {snMainData, snMassProperties, snGeomProperties, snPartList},
         "b1:0+64 b1:64+64 b1:128+64 b1:192+64 b1:256+64 b1:320+2 b1:386+64 b2:0+5 " + partListBlocks() + "b4:0+2 "},
        {"main data", {snMainData}, "b1:0+64 b1:64+64 b1:128+36 b1:194+64 b1:258+64 b1:386+64 b2:0+5 b4:0+2 "},
        {"mass properties", {snMassProperties}, "b1:164+18 "},
        {"geometric properties", {snGeomProperties}, "b1:182+12 "},
        {"part list", {snPartList}, partListBlocks()},
    };
    for (const auto& c : cases) {
        QVector<TagRange> ranges;
        for (const int section : c.sections)
            ranges += sectionRanges(section);
        // The ranges of several sections are joined in the order the case lists them before
        // planning; "mass properties" alone, for instance, must give the single block b1:164+18.
        const QVector<TagRange> blocks = planBlocks(ranges);
        EXPECT_EQ(blockText(blocks), c.blocks) << c.name;
        // Every planned block must carry area 1, whatever bank it reads.
        for (const TagRange& block : blocks)
            EXPECT_EQ(block.area, 1U) << c.name;
    }
}

} // namespace
} // namespace korvane
