#pragma once

#include "app/command_runner.h"
#include "station/station.h"

#include <QDialog>
#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace korvane {

// dlgStation: the production station. The operator picks a template, where each tag's own
// values come from (a serial number counted up, or the rows of a values file), how many tags
// and how many failures in a row end the run; Start runs the station on the command thread,
// Stop asks it to end after its current step. The dialog shows the running count, the last
// tag and every tag done in this run, as the station reports them.
class StationDialog : public QDialog {
    Q_OBJECT
public:
    // How the dialog reaches the command thread: run posts a command (false when it is not
    // taken), stop asks the running one to end, as the window's Cancel does. tagsWritten is
    // told, on the window's thread as a run ends, every tag the run reported (the window's
    // picture of them is out of date).
    struct Commands {
        std::function<bool(CommandRunner::Command)> run;
        std::function<void()> stop;
        std::function<void(const QStringList& uids)> tagsWritten = {};
    };

    // device: the reader's port, opened again when it comes back after a failure.
    StationDialog(std::optional<StationSetup::Device> device, Commands commands, QWidget* parent = nullptr);

    bool running() const { return running_; }

signals:
    // The run has ended and its summary is shown.
    void runEnded();

public slots:
    // Closing while a run goes on asks first; once confirmed, the run is stopped and the
    // dialog closes when it has ended.
    void reject() override;

private:
    void buildLayout();
    // The run's setup: template, each tag's own values, count, failures, overwrite.
    QFormLayout* buildSetupForm();
    // Start, Stop and the running count.
    QHBoxLayout* buildRunRow();
    // The last tag, its verdict, the station's message and the table of the run's tags.
    void buildRunDisplay();
    void chooseTemplate();
    void chooseValuesFile();
    // The setup the controls describe; nothing, and the reason shown, when it is not valid.
    std::optional<StationSetup> setupFromControls();
    void start();
    void stop();
    void showTag(const StationTagReport& report);
    void showEnd(const StationSummary& summary, int maxFailures);
    void showCounts();
    void updateControls();
    // The setup of the last start comes back with the next dialog; a serial number used up
    // moves the start on, so that no number is given twice.
    void restoreSetup();
    void saveSetup();
    void showVerdict(StationTagStatus status);

    std::optional<StationSetup::Device> device_;
    Commands commands_;
    bool running_ = false;
    bool closeWhenEnded_ = false;
    int written_ = 0;
    int failed_ = 0;
    int skipped_ = 0;
    int passed_ = 0;

    QLineEdit* templatePath_;
    QPushButton* templateButton_;
    QRadioButton* serialChoice_;
    QRadioButton* valuesChoice_;
    QLineEdit* serialCode_;
    QLineEdit* serialStart_;
    QLineEdit* valuesPath_;
    QPushButton* valuesButton_;
    QSpinBox* count_;
    QSpinBox* maxFailures_;
    QCheckBox* overwrite_;
    QPushButton* startButton_;
    QPushButton* stopButton_;
    QLabel* counts_;
    QLabel* lastTag_;
    // The last tag's result in large letters: PASS, FAIL or SKIPPED.
    QLabel* verdict_;
    QLabel* message_;
    QTableWidget* table_;
};

} // namespace korvane
