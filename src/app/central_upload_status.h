#pragma once

#include <QObject>
#include <memory>

class QLabel;
class QStatusBar;

namespace korvane {

class BackgroundUpload;

// With a central database set (KORVANE_DB or the database setting): sends the audit records in
// the background after each command, and shows in the status bar how many wait
// ("RECORDS WAITING: 3"). Without one it shows nothing and does nothing.
class CentralUploadStatus : public QObject {
    Q_OBJECT
public:
    CentralUploadStatus(QStatusBar* bar, QObject* parent);
    ~CentralUploadStatus() override;

    // A command finished: its records (if any) go in the background.
    void commandFinished();

private:
    void showWaiting();

    QLabel* label_ = nullptr;
    std::unique_ptr<BackgroundUpload> upload_;
};

} // namespace korvane
