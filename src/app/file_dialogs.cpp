/*
 * Opens one Qt file dialog, for opening or saving as the FileDialogSetup asks, starting in the
 * folder of the last chosen file, and remembers the chosen file's folder for next time.
 */
#include "app/file_dialogs.h"

#include "access/settings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace korvane {

QString chooseFile(QWidget* parent, const FileDialogSetup& setup)
{
    const QString lastFolder = lastFileFolderSetting();
    // A remembered folder that no longer exists gives an empty start directory, so QFileDialog
    // picks its own.
    QFileDialog dialog(parent, setup.title, QDir(lastFolder).exists() ? lastFolder : QString(), setup.filter);
    dialog.setObjectName(setup.objectName);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (setup.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(setup.suffix);
        // With askBeforeReplacing false, an existing file is replaced without a question.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !setup.askBeforeReplacing);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().front();
    // Only an accepted choice updates the remembered folder; a cancel leaves it as it was.
    setLastFileFolderSetting(QFileInfo(path).absolutePath());
    return path;
}

} // namespace korvane
