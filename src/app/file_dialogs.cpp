#include "app/file_dialogs.h"

#include "operations/settings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace korvane {

namespace {
const char* const kLastFolderKey = "lastFileFolder";
} // namespace

QString chooseFile(QWidget* parent, const FileDialogSpec& spec)
{
    const QString lastFolder = openToolSettings().value(kLastFolderKey).toString();
    QFileDialog dialog(parent, spec.title, QDir(lastFolder).exists() ? lastFolder : QString(), spec.filter);
    dialog.setObjectName(spec.objectName);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (spec.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(spec.suffix);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !spec.askBeforeReplacing);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().front();
    openToolSettings().setValue(kLastFolderKey, QFileInfo(path).absolutePath());
    return path;
}

} // namespace korvane
