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

// The refusal of a file with invalid fields, each named (exit 3).
CliFailure invalidFileFailure(const QString& name, const QStringList& problems, InvalidFile invalid);

// The file checked whole first (a section empty in the file only when named): an invalid one
// is refused with every invalid field (exit 3) unless imported anyway. Imports it into the session's dashboard; returns the sections that
// hold no value in the file. Messages name the file name (its path when empty).
SectionSet importDashboardInput(ReaderSession& session, const QString& path, InvalidFile invalid,
                                const SectionSet& named = {}, const QString& name = {});

} // namespace korvane::cli
