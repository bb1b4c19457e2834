#pragma once

#include "cli/reader_session.h"

#include <array>

namespace korvane::cli {

using SectionSet = std::array<bool, kSectionCount>;

// What a command does with a dashboard file that has invalid fields.
enum class InvalidFile {
    Refuse,           // refuses it
    RefuseOfferForce, // refuses it and says that --force writes it anyway
    Import,           // imports it (--force)
};

// Some of the problems is a number with more decimals than its parameter keeps (--round takes it).
bool offersRounding(const QStringList& problems);

// The refusal of a file with invalid fields, each named (exit 3); --round is offered when a
// number has more decimals than its parameter keeps.
CliFailure invalidFileFailure(const QString& name, const QStringList& problems, InvalidFile invalid);

// The file checked whole first (a section empty in the file only when named): an invalid one
// is refused with every invalid field (exit 3) unless imported anyway. Imports it into the session's dashboard; returns the sections that
// hold no value in the file. Messages name the file name (its path when empty).
// A number with more decimals than its parameter keeps is an invalid field unless roundNumbers
// (the write names each with the text it stored). Fields imported anyway are each
// named on stderr; a section none of whose elements is there is refused even so.
SectionSet importDashboardInput(ReaderSession& session, const QString& path, InvalidFile invalid,
                                const SectionSet& named = {}, const QString& name = {}, bool roundNumbers = false);

} // namespace korvane::cli
