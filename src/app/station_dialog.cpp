/*
 * Turns the dialog's controls into a StationSetup and hands the run to the command thread as one
 * command; reports come back to the dialog's thread through postTo. On the command thread the
 * command builds a Station that talks to the window through a StationOperator, and reports tags
 * and port events to a DialogReports. showTag then updates the counts, the table, the verdict and
 * the next serial start, and showEnd replaces the counts with the summary's and unlocks the
 * controls. running_ gates start, stop and reject. closeWhenEnded_ lets a confirmed close wait for
 * showEnd. The setup is saved at each accepted start and restored when the dialog is built.
 */
#include "app/station_dialog.h"

#include "app/file_dialogs.h"
#include "access/settings.h"
#include "app/value_state.h"
#include "station/station_report.h"
#include "station/station_request.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace korvane {

namespace {

// showTag fills these four columns in this order: uid, values text, status word and the joined
// reasons. buildRunDisplay sizes the first three to their content and stretches the last.
const QStringList kColumns = {"UID", "Values", "Result", "Reason"};
// Upper bound of both spin boxes. count_ starts at 0, which shows its special text and leaves
// request.count unset.
constexpr int kMaxCount = 1000000000;

// Runs call on the dialog on the window's thread, unless the dialog is gone by then.
void postTo(const QPointer<StationDialog>& dialog, std::function<void(StationDialog&)> call)
{
    // Queued onto qApp's thread, so the call runs later in the window's event loop. The QPointer
    // is checked there, not when posting, because the dialog may be destroyed in between.
    QMetaObject::invokeMethod(
        qApp,
        [dialog, call = std::move(call)] {
            if (dialog)
                call(*dialog);
        },
        Qt::QueuedConnection);
}

// The station's reports, from the command thread to the dialog.
class DialogReports : public StationListener {
public:
    // start supplies tag, called with each finished tag, and port, called with each line of status
    // text. Both run on the dialog's thread.
    DialogReports(QPointer<StationDialog> dialog, std::function<void(StationDialog&, const StationTagReport&)> tag,
                  std::function<void(StationDialog&, const QString&)> port)
        : dialog_(std::move(dialog)), tag_(std::move(tag)), port_(std::move(port))
    {
    }

    // Called on the command thread while the station runs.
    void tagFinished(const StationTagReport& report) override
    {
        // The run's list of uids is kept here, not on the dialog, so it stays whole even if the
        // dialog is destroyed before the run ends.
        uids_.append(report.uid);
        postTo(dialog_, [tag = tag_, report](StationDialog& dialog) { tag(dialog, report); });
    }
    void portLost(const QString& error) override
    {
        // portLost, portBack and activity each become the dialog's message line through say.
        say(QStringLiteral("The reader's port failed (%1): waiting for the reader to come back").arg(error));
    }
    void portBack(const QString& path) override { say(QStringLiteral("The reader is back at %1: going on").arg(path)); }
    void activity(const QString& text) override { say(QStringLiteral("Running: %1").arg(text)); }

    // Every tag reported so far, and the one the run ended on.
    QStringList uids(const StationSummary& summary) const
    {
        // Example: tags A and B reported and C in progress gives A, B, C. With nothing in progress
        // the list is just A, B.
        return summary.inProgress ? uids_ + QStringList{summary.inProgress->uid} : uids_;
    }

private:
    void say(const QString& text)
    {
        postTo(dialog_, [port = port_, text](StationDialog& dialog) { port(dialog, text); });
    }

    QPointer<StationDialog> dialog_;
    std::function<void(StationDialog&, const StationTagReport&)> tag_;
    std::function<void(StationDialog&, const QString&)> port_;
    QStringList uids_;
};

// The station's side of the window: all but the status texts, which would name the tag being
// written beside the window's own tag. The dialog shows what the station does.
class StationOperator : public Operator {
public:
    // Holds a reference: in start, the window's operator (context.op) outlives this local, which
    // dies when the command returns.
    explicit StationOperator(Operator& window) : window_(window) {}

    void appendConsole(const QString& line) override { window_.appendConsole(line); }
    void clearConsole() override { window_.clearConsole(); }
    void exchangeTimed(qint64 elapsedMs, bool answered) override { window_.exchangeTimed(elapsedMs, answered); }
    // The panel and text are dropped, so the station's own status texts never reach the window.
    // The command writes spOutcome itself through context.op.
    void setStatusText(int, const QString&) override {}
    void setProgress(int position) override { window_.setProgress(position); }
    void showMessage(MessageIcon icon, const QString& title, const QString& text) override
    {
        window_.showMessage(icon, title, text);
    }
    bool confirm(Question question, MessageIcon icon, const QString& title, const QString& text) override
    {
        return window_.confirm(question, icon, title, text);
    }
    void setControlEnabled(Control control, bool enabled) override { window_.setControlEnabled(control, enabled); }
    void setActiveSection(int section) override { window_.setActiveSection(section); }
    void cellTextChanged(int section, int row, int column, const QString& text) override
    {
        window_.cellTextChanged(section, row, column, text);
    }
    void valueOriginChanged(int section, int row, ValueOrigin origin) override
    {
        window_.valueOriginChanged(section, row, origin);
    }
    void setViewerText(const QString& text) override { window_.setViewerText(text); }

private:
    Operator& window_;
};

// What the window's status bar says of a run that has ended.
QString lastRunText(const StationSummary& summary)
{
    // Example: 12 written, 2 failed, 1 skipped gives "STATION: last run 12 written, 2 failed, 1
    // skipped". The skipped part is left out at 0.
    QString text = QStringLiteral("STATION: last run %1 written, %2 failed").arg(summary.written).arg(summary.failed);
    if (summary.skipped > 0)
        text += QStringLiteral(", %1 skipped").arg(summary.skipped);
    return text;
}

QLineEdit* lineEdit(QWidget* parent, const char* name, const QString& placeholder)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(placeholder);
    return edit;
}

QSpinBox* spinBox(QWidget* parent, const char* name, int minimum, int value)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // The range is set before the value, so the value is checked against the final range.
    box->setRange(minimum, kMaxCount);
    box->setValue(value);
    return box;
}

QHBoxLayout* withButton(QWidget* field, QPushButton* button)
{
    auto* row = new QHBoxLayout;
    // Stretch 1 lets the field take the row's spare width, while the button keeps its own size.
    row->addWidget(field, 1);
    row->addWidget(button);
    return row;
}

} // namespace

// The widgets must exist before restoreSetup writes into them. updateControls comes last so that
// the enabled states follow the restored serial or values choice.
StationDialog::StationDialog(std::optional<StationSetup::Device> device, Commands commands, QWidget* parent)
    : QDialog(parent), device_(std::move(device)), commands_(std::move(commands))
{
    setObjectName(QStringLiteral("dlgStation"));
    setWindowTitle(QStringLiteral("STATION"));
    // Sized in characters and lines, about 130 by 34, so the dialog scales with its font.
    resize(fontMetrics().averageCharWidth() * 130, fontMetrics().lineSpacing() * 34);
    buildLayout();
    restoreSetup();
    showCounts();
    updateControls();
}

void StationDialog::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buildSetupForm());
    layout->addLayout(buildRunRow());
    // Creates lastTag_, verdict_, message_ and table_, which are added just after. Called any
    // later, those adds would get null pointers.
    buildRunDisplay();
    layout->addWidget(lastTag_);
    layout->addWidget(verdict_);
    layout->addWidget(message_);
    layout->addWidget(table_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addWidget(buttons);

    connect(templateButton_, &QPushButton::clicked, this, &StationDialog::chooseTemplate);
    connect(valuesButton_, &QPushButton::clicked, this, &StationDialog::chooseValuesFile);
    // The two radio buttons share a parent and are auto-exclusive. Picking the values file
    // unchecks serialChoice_, so this one signal covers both choices.
    connect(serialChoice_, &QRadioButton::toggled, this, &StationDialog::updateControls);
    connect(startButton_, &QPushButton::clicked, this, &StationDialog::start);
    connect(stopButton_, &QPushButton::clicked, this, &StationDialog::stop);
    // Close goes through the overridden reject, so closing during a run asks first.
    connect(buttons, &QDialogButtonBox::rejected, this, &StationDialog::reject);
}

QFormLayout* StationDialog::buildSetupForm()
{
    templatePath_ = lineEdit(this, "edStationTemplate", QStringLiteral("the XML file every tag gets"));
    templateButton_ = new QPushButton(QStringLiteral("Choose..."), this);
    templateButton_->setObjectName(QStringLiteral("btnStationTemplate"));
    serialChoice_ = new QRadioButton(QStringLiteral("Serial number"), this);
    serialChoice_->setObjectName(QStringLiteral("rbStationSerial"));
    // Serial number is the default choice. restoreSetup may switch it to the values file.
    serialChoice_->setChecked(true);
    valuesChoice_ = new QRadioButton(QStringLiteral("Values file"), this);
    valuesChoice_->setObjectName(QStringLiteral("rbStationValues"));
    serialCode_ = lineEdit(this, "edStationSerialCode", QStringLiteral("N, DU or Link"));
    // This default survives restoreSetup when no code was saved.
    serialCode_->setText(QStringLiteral("N"));
    serialStart_ = lineEdit(this, "edStationSerialStart", QStringLiteral("first number"));
    valuesPath_ = lineEdit(this, "edStationValues", QStringLiteral("CSV file: a header of parameter codes, a row per tag"));
    valuesButton_ = new QPushButton(QStringLiteral("Choose..."), this);
    valuesButton_->setObjectName(QStringLiteral("btnStationValues"));
    // At 0 the spin box shows the special text, and setupFromControls sets no count on the
    // request.
    count_ = spinBox(this, "spStationCount", 0, 10);
    count_->setSpecialValueText(QStringLiteral("until Stop (values file: one tag per row)"));
    // At least one failure in a row ends a run; the default is 3.
    maxFailures_ = spinBox(this, "spStationMaxFailures", 1, 3);
    overwrite_ = new QCheckBox(QStringLiteral("Overwrite tags that already hold data"), this);
    overwrite_->setObjectName(QStringLiteral("chkStationOverwrite"));

    auto* serialRow = new QHBoxLayout;
    serialRow->addWidget(serialChoice_);
    serialRow->addWidget(new QLabel(QStringLiteral("code:"), this));
    serialRow->addWidget(serialCode_);
    serialRow->addWidget(new QLabel(QStringLiteral("start:"), this));
    serialRow->addWidget(serialStart_, 1);
    auto* valuesRow = new QHBoxLayout;
    valuesRow->addWidget(valuesChoice_);
    valuesRow->addWidget(valuesPath_, 1);
    valuesRow->addWidget(valuesButton_);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Template:"), withButton(templatePath_, templateButton_));
    form->addRow(QStringLiteral("Each tag's own values:"), serialRow);
    // The empty label puts the values row under the serial row, as the second answer to the same
    // question.
    form->addRow(QString(), valuesRow);
    form->addRow(QStringLiteral("Tags to write:"), count_);
    form->addRow(QStringLiteral("Stop after failures in a row:"), maxFailures_);
    form->addRow(QString(), overwrite_);
    return form;
}

QHBoxLayout* StationDialog::buildRunRow()
{
    startButton_ = new QPushButton(QStringLiteral("Start"), this);
    startButton_->setObjectName(QStringLiteral("btnStationStart"));
    stopButton_ = new QPushButton(QStringLiteral("Stop"), this);
    stopButton_->setObjectName(QStringLiteral("btnStationStop"));
    counts_ = new QLabel(this);
    counts_->setObjectName(QStringLiteral("lblStationCounts"));
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(startButton_);
    runRow->addWidget(stopButton_);
    runRow->addSpacing(12);
    runRow->addWidget(counts_, 1);
    return runRow;
}

void StationDialog::buildRunDisplay()
{
    lastTag_ = new QLabel(this);
    lastTag_->setObjectName(QStringLiteral("lblStationLastTag"));
    lastTag_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    verdict_ = new QLabel(this);
    verdict_->setObjectName(QStringLiteral("lblStationVerdict"));
    verdict_->setAlignment(Qt::AlignCenter);
    QFont large = verdict_->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 3);
    verdict_->setFont(large);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("lblStationMessage"));
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    table_ = new QTableWidget(0, int(kColumns.size()), this);
    table_->setObjectName(QStringLiteral("tblStationTags"));
    table_->setHorizontalHeaderLabels(kColumns);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->horizontalHeader()->setStretchLastSection(true);
    // Only the first three columns fit their contents; Reason, the last, takes the rest of the
    // width.
    for (int column = 0; column < 3; ++column)
        table_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    table_->verticalHeader()->hide();
}

void StationDialog::chooseTemplate()
{
    const QString path = chooseFile(this, {QStringLiteral("OpenStationTemplate"), QStringLiteral("Open template..."),
                                           QStringLiteral("XML file (*.xml)"), QString(), false, false});
    // An empty path, as when the chooser is cancelled, leaves the field as it was.
    if (!path.isEmpty())
        templatePath_->setText(path);
}

void StationDialog::chooseValuesFile()
{
    const QString path = chooseFile(this, {QStringLiteral("OpenStationValues"), QStringLiteral("Open values file..."),
                                           QStringLiteral("CSV file (*.csv)"), QString(), false, false});
    if (!path.isEmpty())
        valuesPath_->setText(path);
}

std::optional<StationSetup> StationDialog::setupFromControls()
{
    // Shows the reason under "Not started:" and returns nothing. This lets each check return
    // straight out of the function.
    const auto refuse = [this](const QString& reason) {
        message_->setText(QStringLiteral("Not started: %1").arg(reason));
        return std::nullopt;
    };
    StationRequest request;
    request.templatePath = templatePath_->text().trimmed();
    if (request.templatePath.isEmpty())
        return refuse(QStringLiteral("choose a template file"));
    if (serialChoice_->isChecked()) {
        request.serialCode = serialCode_->text().trimmed();
        bool ok = false;
        request.serialStart = serialStart_->text().trimmed().toLongLong(&ok);
        // An empty or unparsable start is passed on as -1. Judging it is left to
        // buildStationSetup.
        if (!ok)
            request.serialStart = -1;
    } else {
        request.valuesPath = valuesPath_->text().trimmed();
        if (request.valuesPath.isEmpty())
            return refuse(QStringLiteral("choose a values file"));
    }
    // At 0, the "until Stop" text, request.count is left as it is.
    if (count_->value() > 0)
        request.count = count_->value();
    request.maxFailures = maxFailures_->value();
    request.overwrite = overwrite_->isChecked();
    request.device = device_;
    StationSetupBuild build = buildStationSetup(request);
    if (build.fault) {
        // The fault's text, then each problem on its own line: text, "\n", p1, "\n", p2. With no
        // problems only the text is shown.
        const QStringList problems = build.fault->problems;
        return refuse(problems.isEmpty() ? build.fault->text
                                         : build.fault->text + QLatin1Char('\n') + problems.join(QLatin1Char('\n')));
    }
    return std::move(build.setup);
}

void StationDialog::start()
{
    // A second Start while running does nothing. The button is also disabled by updateControls.
    if (running_)
        return;
    std::optional<StationSetup> setup = setupFromControls();
    if (!setup)
        return;
    // Saved only after the setup has passed, so a refused setup does not replace the saved one.
    saveSetup();
    // Counts, table and verdict are emptied, so the display shows only this run.
    written_ = failed_ = skipped_ = passed_ = 0;
    table_->setRowCount(0);
    lastTag_->clear();
    verdict_->clear();
    showCounts();
    // Copied before setup is moved into the command: showEnd needs it after the run.
    const int maxFailures = setup->maxFailures;
    QPointer<StationDialog> self(this);
    // Everything in this lambda runs on the command thread. It reaches the dialog only through
    // posts that check self.
    auto command = [setup = std::move(*setup), self, maxFailures,
                    tagsWritten = commands_.tagsWritten](CommandContext& context) {
        DialogReports reports(
            self, [](StationDialog& dialog, const StationTagReport& report) { dialog.showTag(report); },
            [](StationDialog& dialog, const QString& text) { dialog.message_->setText(text); });
        // Goes through context.op, not stationOperator, whose setStatusText drops the text.
        context.op.setStatusText(spOutcome, QStringLiteral("STATION: running"));
        StationOperator stationOperator(context.op);
        Station station(context.link, stationOperator, setup, reports);
        // Blocks the command thread until the station's run ends: stopped, failed, out of tags or
        // lost port.
        const StationSummary summary = station.run();
        // Before the command's end hands the window its knowledge back, which is this copy's.
        const QStringList uids = reports.uids(summary);
        context.dashboard.forgetTags(uids);
        // Posted straight to qApp, unlike postTo, so the window is told of the tags even when the
        // dialog is already gone.
        if (tagsWritten)
            QMetaObject::invokeMethod(qApp, [tagsWritten, uids] { tagsWritten(uids); }, Qt::QueuedConnection);
        context.op.setStatusText(spOutcome, lastRunText(summary));
        // summary is copied into the post; the dialog may read it after this command has returned.
        postTo(self, [summary, maxFailures](StationDialog& dialog) { dialog.showEnd(summary, maxFailures); });
        // Only a lost port and a stop change the command's outcome. Any other end leaves
        // context.result.outcome as it was.
        if (summary.end == StationEnd::PortFailed)
            context.result.outcome = CommandOutcome::PortFailed;
        else if (summary.end == StationEnd::Stopped)
            context.result.outcome = CommandOutcome::Cancelled;
        return context.result;
    };
    // A refused command leaves running_ false, so the controls stay open for another try.
    if (!commands_.run(std::move(command))) {
        message_->setText(QStringLiteral("Not started: the window is closing"));
        return;
    }
    // Set only once the command is taken; showEnd clears it when the run's end comes back.
    running_ = true;
    message_->setText(QStringLiteral("Running: waiting for a tag"));
    updateControls();
}

void StationDialog::stop()
{
    if (!running_)
        return;
    message_->setText(QStringLiteral("Stopping after the current step..."));
    // running_ stays true until showEnd arrives, so the setup stays locked while the station
    // finishes its step.
    commands_.stop();
}

void StationDialog::showTag(const StationTagReport& report)
{
    // Interrupted and Spilled count as failures. PassedUnwritten has its own count.
    switch (report.status) {
    case StationTagStatus::Written:
        ++written_;
        break;
    case StationTagStatus::Skipped:
        ++skipped_;
        break;
    case StationTagStatus::Failed:
    case StationTagStatus::Interrupted:
    case StationTagStatus::Spilled:
        ++failed_;
        break;
    case StationTagStatus::PassedUnwritten:
        ++passed_;
        break;
    }
    showCounts();
    // The reasons, then the incomplete lines, all joined by "; ". Reasons {a} and incomplete {b,
    // c} give "a; b; c".
    const QString reason = (QStringList(report.reasons) + stationIncompleteLines(report)).join(QStringLiteral("; "));
    const QStringList texts{report.uid, stationValuesText(report), stationStatusWord(report.status), reason};
    const int row = table_->rowCount();
    table_->insertRow(row);
    for (int column = 0; column < texts.size(); ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        // A long reason is read whole in its tooltip.
        item->setToolTip(texts[column]);
        table_->setItem(row, column, item);
    }
    table_->scrollToBottom();
    lastTag_->setText(QStringLiteral("Last tag: %1  %2").arg(report.uid, stationStatusWord(report.status)));
    showVerdict(report.status);
    // A serial number written to a tag is used up: the setup kept for the next run starts after it.
    if (report.valuesUsed && serialChoice_->isChecked() && report.values.size() == 1) {
        bool ok = false;
        const qint64 used = report.values.front().text.toLongLong(&ok);
        if (ok) {
            serialStart_->setText(QString::number(used + 1));
            saveSetup();
        }
    }
}

// In words and in colour (the colour kept readable on the dialog's background).
void StationDialog::showVerdict(StationTagStatus status)
{
    // FAIL in the fault colour is the default, covering Failed, Interrupted, Spilled and
    // PassedUnwritten.
    QColor hue = kFaultColour;
    QString word = QStringLiteral("FAIL");
    if (status == StationTagStatus::Written) {
        hue = kGoodColour;
        word = QStringLiteral("PASS");
    } else if (status == StationTagStatus::Skipped) {
        hue = kAttentionColour;
        word = QStringLiteral("SKIPPED");
    }
    QPalette shown = verdict_->palette();
    shown.setColor(QPalette::WindowText, withContrast(hue, shown.color(QPalette::Window), kTextContrast));
    verdict_->setPalette(shown);
    verdict_->setText(word);
}

namespace {
// The settings group that restoreSetup and saveSetup share.
const char* const kSetupGroup = "station";
} // namespace

void StationDialog::restoreSetup()
{
    QSettings settings = openToolSettings();
    settings.beginGroup(QLatin1String(kSetupGroup));
    // saveSetup always writes template, so its absence means no setup was ever saved, and the
    // defaults from buildSetupForm stay.
    if (!settings.contains(QStringLiteral("template")))
        return;
    templatePath_->setText(settings.value(QStringLiteral("template")).toString());
    (settings.value(QStringLiteral("serial")).toBool() ? serialChoice_ : valuesChoice_)->setChecked(true);
    // serialCode, count and maxFailures fall back to the controls' current values when missing.
    // serialStart, values and overwrite come back empty or false.
    serialCode_->setText(settings.value(QStringLiteral("serialCode"), serialCode_->text()).toString());
    serialStart_->setText(settings.value(QStringLiteral("serialStart")).toString());
    valuesPath_->setText(settings.value(QStringLiteral("values")).toString());
    // A stored count outside the spin box's range is clamped by setValue.
    count_->setValue(settings.value(QStringLiteral("count"), count_->value()).toInt());
    maxFailures_->setValue(settings.value(QStringLiteral("maxFailures"), maxFailures_->value()).toInt());
    overwrite_->setChecked(settings.value(QStringLiteral("overwrite")).toBool());
}

void StationDialog::saveSetup()
{
    QSettings settings = openToolSettings();
    settings.beginGroup(QLatin1String(kSetupGroup));
    settings.setValue(QStringLiteral("template"), templatePath_->text());
    settings.setValue(QStringLiteral("serial"), serialChoice_->isChecked());
    settings.setValue(QStringLiteral("serialCode"), serialCode_->text());
    settings.setValue(QStringLiteral("serialStart"), serialStart_->text());
    settings.setValue(QStringLiteral("values"), valuesPath_->text());
    settings.setValue(QStringLiteral("count"), count_->value());
    settings.setValue(QStringLiteral("maxFailures"), maxFailures_->value());
    settings.setValue(QStringLiteral("overwrite"), overwrite_->isChecked());
    // The group is closed before saveToolSettings takes the settings.
    settings.endGroup();
    saveToolSettings(settings);
}

void StationDialog::showEnd(const StationSummary& summary, int maxFailures)
{
    // Cleared first, so that updateControls and a later reject see the run as over.
    running_ = false;
    // The summary's counts are the station's own: they hold also a tag in progress.
    written_ = summary.written;
    failed_ = summary.failed;
    skipped_ = summary.skipped;
    passed_ = summary.passedUnwritten;
    showCounts();
    // First line, e.g. "4.5 tags per minute: " followed by stationEndText's words for how the run
    // ended, then the counts line.
    QStringList lines{QStringLiteral("%1 tags per minute: %2")
                          .arg(QString::number(summary.tagsPerMinute(), 'f', 1), stationEndText(summary.end, maxFailures)),
                      stationCountsText(summary)};
    lines += stationUnusedLines(summary);
    // The port error and the in-progress lines are added only when there are any.
    if (!summary.portError.isEmpty())
        lines.append(QStringLiteral("the reader's port failed: %1").arg(summary.portError));
    if (summary.inProgress)
        lines += stationInProgressLines(*summary.inProgress);
    message_->setText(lines.join(QLatin1Char('\n')));
    updateControls();
    emit runEnded();
    // Set by a confirmed close during the run. QDialog::reject closes without the override's
    // question.
    if (closeWhenEnded_)
        QDialog::reject();
}

void StationDialog::showCounts()
{
    counts_->setText(QStringLiteral("Written: %1   Failed: %2   Skipped: %3   Passed unwritten: %4")
                         .arg(written_)
                         .arg(failed_)
                         .arg(skipped_)
                         .arg(passed_));
}

void StationDialog::updateControls()
{
    // Locked during a run: template, choices, count, failures, overwrite and Start.
    const std::initializer_list<QWidget*> setupControls{templatePath_, templateButton_, serialChoice_, valuesChoice_,
                                                        count_, maxFailures_, overwrite_, startButton_};
    for (QWidget* control : setupControls)
        control->setEnabled(!running_);
    const bool serial = serialChoice_->isChecked();
    // The serial fields are open only in serial mode and the values fields only in values mode,
    // and neither while running.
    serialCode_->setEnabled(!running_ && serial);
    serialStart_->setEnabled(!running_ && serial);
    valuesPath_->setEnabled(!running_ && !serial);
    valuesButton_->setEnabled(!running_ && !serial);
    stopButton_->setEnabled(running_);
}

void StationDialog::reject()
{
    if (!running_) {
        QDialog::reject();
        return;
    }
    // A close is already pending; further requests wait for showEnd to close the dialog.
    if (closeWhenEnded_)
        return;
    QMessageBox question(QMessageBox::Warning, kProgramTitle,
                         QStringLiteral("The station is running: stop it and close when it has ended?\r\n"
                                        "A tag being written is named with what may be incomplete on it."),
                         QMessageBox::Ok | QMessageBox::Cancel, this);
    // Cancel is the default, so pressing Enter does not stop a run.
    question.setDefaultButton(QMessageBox::Cancel);
    if (question.exec() != QMessageBox::Ok)
        return;
    // The run may have ended while the question was open.
    if (!running_) {
        QDialog::reject();
        return;
    }
    closeWhenEnded_ = true;
    // Stops the run; showEnd closes the dialog once the run's end comes back.
    stop();
}

} // namespace korvane
