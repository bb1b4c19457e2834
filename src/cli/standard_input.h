#pragma once

#include "cli/exit_codes.h"

#include <QTemporaryDir>
#include <memory>

namespace korvane::cli {

// "-" for a file option: the file is read from standard input.
inline const QString kStandardStream = QStringLiteral("-");
// How messages name standard input.
inline const QString kStandardInputName = QStringLiteral("standard input");

// Standard input kept whole in a file of its own, for the loaders that read files: made only
// when the option's value is "-", removed with the object.
class StandardInputFile {
public:
    // For option (e.g. "--input") given as path. Refuses "-" together with --password-stdin,
    // which reads standard input too (exit 2).
    StandardInputFile(const QString& option, const QString& path, bool passwordStdin);

    // The file to read: path itself, or the copy of standard input.
    const QString& path() const { return path_; }
    // How messages name it: path itself, or "standard input".
    const QString& name() const { return name_; }

private:
    std::unique_ptr<QTemporaryDir> folder_;
    QString path_;
    QString name_;
};

} // namespace korvane::cli
