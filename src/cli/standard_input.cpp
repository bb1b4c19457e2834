/*
 * Turns a file option's "-" into a private file that holds all of standard input, so loaders that
 * only open paths can read it; any other path passes through unchanged.
 */
#include "cli/standard_input.h"

#include <QFile>

namespace korvane::cli {

StandardInputFile::StandardInputFile(const QString& option, const QString& path, bool passwordStdin)
    : path_(path), name_(path)
{
    if (path != kStandardStream)
        return;
    if (passwordStdin)
        throw CliFailure{exitUsage,
                         QStringLiteral("%1 - and --password-stdin both read standard input: give one").arg(option),
                         {}, option};
    name_ = kStandardInputName;
    // The copy sits in a temporary folder the object owns, so the folder and the copy both go when
    // the object is destroyed.
    folder_ = std::make_unique<QTemporaryDir>();
    QFile in;
    QFile copy(folder_->filePath(QStringLiteral("standard-input")));
    if (!folder_->isValid() || !in.open(stdin, QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly)
        || copy.write(in.readAll()) < 0 || !copy.flush())
        throw CliFailure{exitReaderError, QStringLiteral("standard input could not be kept for %1: %2")
                                              .arg(option, copy.errorString())};
    path_ = copy.fileName();
}

} // namespace korvane::cli
