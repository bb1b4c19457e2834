/*
 * Keeps the dashboard's tag knowledge in step with reads: a read first binds it to the tag in the
 * field, then each value read is stored as bytes held from a read.
 */
#include "safety/tag_knowledge.h"

namespace korvane {

namespace {

void noteRead(CommandContext& ctx, int section, int row, const QString& hex)
{
    TagKnowledge& knowledge = ctx.dashboard.tagKnowledge;
    // Bytes read while no tag is known are dropped: they cannot be tied to a UID.
    if (!knowledge.uid.isEmpty())
        knowledge.setHeld(section, row, {hex.toUpper(), true});
}

} // namespace

void learnValuesTag(CommandContext& ctx)
{
    const std::optional<PresenceData> present = presentTag(ctx.link);
    ctx.dashboard.tagKnowledge.adoptTag(present ? present->tagUId : QString());
}

void noteParameterRead(CommandContext& ctx, ParameterIndex index, const QString& hex)
{
    // Each section that lists the parameter gets the bytes, at its 1-based row (position plus
    // one).
    for (int section = snMainData; section <= snGeomProperties; ++section)
        if (const qsizetype position = sectionMembers(section).indexOf(index); position >= 0)
            noteRead(ctx, section, int(position) + 1, hex);
}

void noteEntryRead(CommandContext& ctx, int entry, const QString& hex)
{
    noteRead(ctx, snPartList, entry, hex);
}

} // namespace korvane
