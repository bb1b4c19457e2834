#include "app/central_upload_status.h"

#include "plant/audit_upload.h"
#include "plant/background_upload.h"
#include "plant/conninfo.h"

#include <QLabel>
#include <QStatusBar>

namespace korvane {

CentralUploadStatus::CentralUploadStatus(QStatusBar* bar, QObject* parent) : QObject(parent)
{
    const DatabaseChoice choice = chooseDatabase({});
    if (choice.conninfo.isEmpty())
        return;
    label_ = new QLabel;
    label_->setObjectName(QStringLiteral("lblWaitingRecords"));
    label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addPermanentWidget(label_);
    if (const QString problem = conninfoProblem(choice.conninfo); !problem.isEmpty()) {
        // Nothing is sent with a refused string: the records stay local and the window says why.
        label_->setText(QStringLiteral("DATABASE REFUSED"));
        label_->setToolTip(QStringLiteral("%1: %2").arg(choice.source, problem));
        return;
    }
    // The upload's thread ends in this object's destructor, before the object goes; a queued
    // call still pending then is dropped with the object.
    upload_ = std::make_unique<BackgroundUpload>(choice.conninfo, [this] {
        QMetaObject::invokeMethod(this, [this] { showWaiting(); }, Qt::QueuedConnection);
    });
    upload_->request();
    showWaiting();
}

CentralUploadStatus::~CentralUploadStatus() = default;

void CentralUploadStatus::commandFinished()
{
    if (!upload_)
        return;
    upload_->request();
    showWaiting();
}

void CentralUploadStatus::showWaiting()
{
    label_->setText(QStringLiteral("RECORDS WAITING: %1").arg(waitingRecordCount()));
    const QString error = upload_->lastError();
    label_->setToolTip(error.isEmpty() ? QStringLiteral("Audit records not yet in the central database")
                                       : QStringLiteral("The last upload failed: %1").arg(error));
}

} // namespace korvane
