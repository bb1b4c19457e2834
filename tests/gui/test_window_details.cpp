// The operator window's smaller services: the console's time stamps and latencies and its
// saving, the file dialogs' folder, the port list kept fresh and what it says of each port, the
// cell editor's frame.
#include "gui_support.h"

#include "access/expert_password.h"
#include "app/side_panel.h"
#include "reader/serial_ports.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>
#include <sys/stat.h>

using namespace korvane;
using namespace korvane::gui;

namespace {

const QString kPassword = QStringLiteral("abcdef1234xyz");

// What the console save is asked to write over.
enum class SaveTarget { NewFile, ExistingFile, Fifo };

// Answers the next file dialog with path (or cancels it) and remembers the folder it opened in.
// replaced: the file exists, and the question whether to replace it is answered Yes; then
// comes next, if given.
void answerFileDialog(const QString& path, QString* openedIn = nullptr, bool replaced = false,
                      std::function<void()> then = {})
{
    whenShown<QFileDialog>([=](QFileDialog* dialog) {
        if (openedIn)
            *openedIn = dialog->directory().absolutePath();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        if (replaced)
            whenShown<QMessageBox>([then](QMessageBox* question) {
                question->button(QMessageBox::Yes)->click();
                if (then)
                    then();
            });
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
}

} // namespace

Q_DECLARE_METATYPE(SaveTarget)

class TestWindowDetails : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void consoleTimesAndLatency();
    void saveConsole_data();
    void saveConsole();
    void fileDialogsRememberTheFolder();
    void portListIsRefreshed();
    void portItemNamesTheDevice();
    void cellEditorHasAFrame();

private:
    QPlainTextEdit* console() const { return child<QPlainTextEdit>(window_.get(), "mConsole"); }

    QTemporaryDir config_;
    QTemporaryDir files_;
    std::unique_ptr<MainWindow> window_;
};

void TestWindowDetails::initTestCase()
{
    QVERIFY(config_.isValid() && files_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    QVERIFY(ExpertLock().setPassword({}, kPassword.toUtf8()) == PasswordOutcome::Accepted);
}

void TestWindowDetails::init()
{
    window_ = std::make_unique<MainWindow>(QStringList{files_.filePath(QStringLiteral("port-a"))});
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TestWindowDetails::cleanup()
{
    window_.reset();
}

// Off: the trace as it comes. On: every line stamped with the time of day, and every
// exchange followed by how long its answer took.
void TestWindowDetails::consoleTimesAndLatency()
{
    window_->windowOperator().appendConsole(QStringLiteral("\r\nWRITING DATA"));
    window_->windowOperator().exchangeTimed(12, true);
    QTRY_COMPARE(console()->toPlainText(), QStringLiteral("\nWRITING DATA"));

    child<QCheckBox>(window_.get(), "chkConsoleTimes")->setChecked(true);
    window_->windowOperator().appendConsole(QStringLiteral("\r\nREADING DATA"));
    window_->windowOperator().exchangeTimed(12, true);
    window_->windowOperator().exchangeTimed(300, false);
    const QString stamp = QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d ");
    const QRegularExpression expected(QStringLiteral("^\\nWRITING DATA\\n\\n%1READING DATA\\n%1latency: 12 ms\\n"
                                                     "%1latency: no answer within 300 ms$")
                                          .arg(stamp));
    QTRY_VERIFY2(expected.match(console()->toPlainText()).hasMatch(), qPrintable(console()->toPlainText()));
}

void TestWindowDetails::saveConsole_data()
{
    QTest::addColumn<SaveTarget>("target");
    QTest::addColumn<bool>("saved");
    QTest::newRow("new file") << SaveTarget::NewFile << true;
    QTest::newRow("existing file, replaced") << SaveTarget::ExistingFile << true;
    QTest::newRow("FIFO, never replaced") << SaveTarget::Fifo << false;
}

// The console as shown goes to a text file, whole or not at all, never over a FIFO.
void TestWindowDetails::saveConsole()
{
    QFETCH(SaveTarget, target);
    QFETCH(bool, saved);
    const QString path = files_.filePath(QStringLiteral("console-%1.txt").arg(int(target)));
    if (target == SaveTarget::ExistingFile) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old trace\n");
    }
    if (target == SaveTarget::Fifo)
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    window_->windowOperator().appendConsole(QStringLiteral("data string: \x01" "FF\x02" "18\x03\t\r"));

    SeenBox failure;
    const std::function<void()> answerFailure = [&failure] { answerBox(QMessageBox::Ok, &failure); };
    answerFileDialog(path, nullptr, target != SaveTarget::NewFile, saved ? std::function<void()>() : answerFailure);
    child<QPushButton>(window_.get(), "btnSaveConsole")->click();
    const QString name = QFileInfo(path).fileName();
    if (saved) {
        QCOMPARE(panelText(window_.get(), 3), QStringLiteral("CONSOLE SAVED TO \"%1\"").arg(name));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("data string: <SOH>FF<STX>18<ETX><HT><CR>\n"));
    } else {
        QCOMPARE(panelText(window_.get(), 3), QStringLiteral("CONSOLE SAVING ERROR"));
        QVERIFY2(failure.text.startsWith(QStringLiteral("Impossible to save the console to \"%1\"").arg(name)),
                 qPrintable(failure.text));
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(!QFileInfo(path).isFile());
    }
}

// Every file dialog opens in the folder of the file last chosen, also in a later window.
void TestWindowDetails::fileDialogsRememberTheFolder()
{
    QDir(files_.path()).mkdir(QStringLiteral("exports"));
    const QString exports = QDir(files_.filePath(QStringLiteral("exports"))).absolutePath();
    answerFileDialog(exports + QStringLiteral("/console.txt"));
    child<QPushButton>(window_.get(), "btnSaveConsole")->click();
    QVERIFY(QFileInfo::exists(exports + QStringLiteral("/console.txt")));

    QString openedIn;
    answerFileDialog(QString(), &openedIn);
    child<QPushButton>(window_.get(), "btnXMLRead")->click();
    QCOMPARE(openedIn, exports);

    window_ = std::make_unique<MainWindow>();
    window_->show();
    openedIn.clear();
    // Nothing was read: the export asks first.
    whenShown<QMessageBox>([](QMessageBox* box) {
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("Export anyway"))
                button->click();
    });
    answerFileDialog(QString(), &openedIn);
    child<QPushButton>(window_.get(), "btnXMLWrite")->click();
    QCOMPARE(openedIn, exports);
}

// The list is read again when it opens and on demand; the chosen port stays chosen.
void TestWindowDetails::portListIsRefreshed()
{
    auto* ports = child<PortBox>(window_.get(), "cbComPort");
    const QString chosen = files_.filePath(QStringLiteral("port-a"));
    QCOMPARE(ports->currentPath(), chosen);
    QStringList listed;
    for (const SerialPortDescription& port : describeSerialPorts({chosen}))
        listed.append(port.path);
    const auto shown = [ports] {
        QStringList paths;
        for (int i = 0; i < ports->count(); ++i)
            paths.append(ports->itemData(i).toString());
        return paths;
    };
    QCOMPARE(shown(), listed);

    const QList<std::function<void()>> refreshes = {
        [ports] {
            ports->showPopup();
            ports->hidePopup();
        },
        [this] { child<QToolButton>(window_.get(), "btnRefreshPorts")->click(); },
    };
    for (const auto& refresh : refreshes) {
        ports->addPort({QStringLiteral("/dev/gone"), {}, {}, {}, std::nullopt, std::nullopt});
        refresh();
        QCOMPARE(shown(), listed);
        QCOMPARE(ports->currentPath(), chosen);
        QVERIFY(child(window_.get(), "btnDisConnect")->isEnabled());
    }
}

// A port's item shows what is known of its device, also as its tooltip; its data is the path.
void TestWindowDetails::portItemNamesTheDevice()
{
    const struct {
        SerialPortDescription port;
        QString text;
    } cases[] = {
        {{"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A10K3XYZ", 0x0403, 0x6001},
         "/dev/ttyUSB0  FT232R USB UART (FTDI), USB 0403:6001, serial A10K3XYZ"},
        {{"/dev/ttyS0", "", "", "", std::nullopt, std::nullopt}, "/dev/ttyS0"},
    };
    PortBox box;
    for (const auto& c : cases) {
        box.addPort(c.port);
        const int item = box.findPath(c.port.path);
        QCOMPARE(box.itemText(item), c.text);
        QCOMPARE(box.itemData(item, Qt::ToolTipRole).toString(), c.text);
        box.setCurrentIndex(item);
        QCOMPARE(box.currentPath(), c.port.path);
    }
    // The open list shows each description whole, however narrow the selector.
    box.setFixedWidth(120);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.showPopup();
    QTRY_VERIFY(box.view()->isVisible());
    QVERIFY(box.view()->viewport()->width() > box.view()->fontMetrics().horizontalAdvance(cases[0].text));
    box.hidePopup();
}

// The open editor is framed in the highlight colour, so the cell being edited stands out.
void TestWindowDetails::cellEditorHasAFrame()
{
    window_->windowOperator().setControlEnabled(Control::ExpertButton, true);
    answerPassword(kPassword);
    child<QPushButton>(window_.get(), "btnEnableExpert")->click();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    auto* grid = window_->grid(snMainData);
    doubleClickCell(grid, 1, 1);
    QVERIFY(grid->editorOpen());
    QLineEdit* editor = grid->cellEditor();
    const QImage image = editor->grab().toImage();
    const QColor highlight = editor->palette().color(QPalette::Highlight);
    QCOMPARE(image.pixelColor(0, image.height() / 2).rgb(), highlight.rgb());
    QCOMPARE(image.pixelColor(image.width() / 2, 0).rgb(), highlight.rgb());
}

QTEST_MAIN(TestWindowDetails)
#include "test_window_details.moc"
