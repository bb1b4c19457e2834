/*
 * Implements ReaderFixture's helpers: starting the simulator, connecting a fresh ReaderLink and
 * CommandContext to it, and mapping parameters to dashboard rows. Tests call startReader first,
 * since ctx() dereferences that context.
 */
#include "operations/reader_fixture.h"

namespace korvane {

void ReaderFixture::startReader(const TagMemory& tagMemory, const QStringList& extraArgs)
{
    startReaderThrough(port, tagMemory, extraArgs);
}

void ReaderFixture::startReaderThrough(SerialLink& serial, const TagMemory& tagMemory, const QStringList& extraArgs)
{
    ASSERT_TRUE(sim.startWithTag(tagMemory, simTiming + extraArgs)) << sim.errorText().toStdString();
    link_ = std::make_unique<ReaderLink>(serial, op);
    ctx_ = std::make_unique<CommandContext>(CommandContext{*link_, op, dashboard, tag});
    connectReader(*link_, op, sim.portPath());
    // Clearing after connecting keeps connection output out of each test's checks.
    op.clear();
}

TagMemory ReaderFixture::savedTag()
{
    const std::optional<TagMemory> saved = sim.savedTag();
    EXPECT_TRUE(saved.has_value()) << sim.errorText().toStdString();
    // With no saved image the failure is non-fatal, and an empty TagMemory is returned.
    return saved.value_or(TagMemory());
}

void ReaderFixture::selectRow(int section, int row)
{
    dashboard.activeSection = section;
    dashboard.grid(section).currentRow = row;
}

int ReaderFixture::sectionOf(ParameterIndex index)
{
    for (int section = snMainData; section <= snGeomProperties; ++section)
        if (isSectionMember(section, index))
            return section;
    // A parameter in none of the scanned sections is taken to be in the part list.
    return snPartList;
}

int ReaderFixture::rowOf(ParameterIndex index)
{
    // indexOf counts from 0, hence the +1; an unknown parameter yields row 0.
    return int(sectionMembers(sectionOf(index)).indexOf(index)) + 1;
}

QString bankHex(const TagMemory& tag, int bank, int offset, int length)
{
    return QString::fromLatin1(tag.bank(bank).mid(offset, length).toHex().toUpper());
}

} // namespace korvane
