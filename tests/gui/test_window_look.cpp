// The window in the desktop's look: the rows readable and the marks visible in a light and a
// dark palette, measured on the rendered grid; every command reachable and no caption cut on
// a small screen (1280 x 800 at 150 %) and with a larger font.
#include "reader_window_test.h"

#include "app/value_state.h"
#include "app/window_menu.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QScrollArea>
#include <QStyleFactory>
#include <QTabBar>

using namespace korvane;
using namespace korvane::gui;

namespace {

// A dark palette as a desktop's dark scheme gives it.
QPalette darkPalette()
{
    QPalette dark;
    const QColor window(0x2d, 0x2d, 0x30);
    const QColor base(0x1e, 0x1e, 0x1e);
    const QColor text(0xe8, 0xe8, 0xe8);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, text);
        dark.setColor(group, QPalette::Base, base);
        dark.setColor(group, QPalette::AlternateBase, QColor(0x26, 0x26, 0x28));
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::Button, QColor(0x3a, 0x3a, 0x3d));
        dark.setColor(group, QPalette::ButtonText, text);
        dark.setColor(group, QPalette::Highlight, QColor(0x26, 0x4f, 0x78));
        dark.setColor(group, QPalette::HighlightedText, Qt::white);
        dark.setColor(group, QPalette::ToolTipBase, base);
        dark.setColor(group, QPalette::ToolTipText, text);
    }
    return dark;
}

// The colour most of the area shows: the background behind the text.
QColor dominantColour(const QImage& image, const QRect& area)
{
    QMap<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgb(best);
}

// The contrast of the pixel that stands out most from background in area.
double strongestContrast(const QImage& image, const QRect& area, const QColor& background)
{
    double strongest = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            strongest = std::max(strongest, contrastRatio(QColor::fromRgb(image.pixel(x, y)), background));
    return strongest;
}

} // namespace

class TestWindowLook : public ReaderWindowTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void rowsReadableInThePalette_data();
    void rowsReadableInThePalette();
    void commandsReachableAndCaptionsWhole_data();
    void commandsReachableAndCaptionsWhole();

private:
    QFont startFont_;
    QPalette startPalette_;
};

void TestWindowLook::initTestCase()
{
    setUpSettings();
    startFont_ = QApplication::font();
    startPalette_ = QApplication::palette();
}

void TestWindowLook::cleanup()
{
    closeAll();
    QApplication::setFont(startFont_);
    QApplication::setPalette(startPalette_);
}

void TestWindowLook::rowsReadableInThePalette_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light palette") << false;
    QTest::newRow("dark palette") << true;
}

// Each state's row as rendered: the text keeps 4.5:1 on the row's background (tinted or not),
// and the mark 3:1.
void TestWindowLook::rowsReadableInThePalette()
{
    QFETCH(bool, dark);
    if (dark)
        QApplication::setPalette(darkPalette());
    openWindow({});
    DashboardGrid* grid = window_->grid(snMainData);
    const QList<std::pair<int, ValueOrigin>> rows = {{1, ValueOrigin::Read},
                                                     {2, ValueOrigin::Edited},
                                                     {3, ValueOrigin::ReadFailed},
                                                     {4, ValueOrigin::Refused},
                                                     {5, ValueOrigin::Imported}};
    for (const auto& [row, origin] : rows) {
        window_->windowOperator().cellTextChanged(snMainData, row, 1, QStringLiteral("Readable value %1").arg(row));
        window_->windowOperator().valueOriginChanged(snMainData, row, origin);
    }
    grid->clearSelection();
    grid->setCurrentIndex({});
    QTest::qWait(20);
    const QImage shot = grid->viewport()->grab().toImage();
    const QColor text = grid->palette().color(QPalette::Text);
    for (const auto& [row, origin] : rows) {
        const QRect cellArea = cellRect(grid, row, 1).adjusted(1, 1, -1, -1);
        const QColor background = dominantColour(shot, cellArea);
        const QString name = QStringLiteral("row %1").arg(row);
        QVERIFY2(contrastRatio(text, background) >= 4.5, qPrintable(name));
        // The rendered text itself reaches the contrast too.
        const QRect textArea = cellArea.adjusted(cellArea.height() + 4, 0, 0, 0);
        QVERIFY2(strongestContrast(shot, textArea, background) >= 4.5, qPrintable(name));
        // The mark sits at the cell's left.
        const QRect markArea(cellArea.left(), cellArea.top(), cellArea.height(), cellArea.height());
        QVERIFY2(strongestContrast(shot, markArea, background) >= 3.0, qPrintable(name));
        if (origin == ValueOrigin::ReadFailed || origin == ValueOrigin::Refused)
            QVERIFY2(background != grid->palette().color(QPalette::Base), qPrintable(name + QStringLiteral(" is tinted")));
    }
    // The side panel is the desktop's, not white: its label is readable.
    auto* label = child<QLabel>(window_.get(), "Label4");
    QVERIFY(contrastRatio(label->palette().color(QPalette::WindowText),
                          child(window_.get(), "jvpLateral")->palette().color(QPalette::Window)) >= 4.5);
}

void TestWindowLook::commandsReachableAndCaptionsWhole_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("fontScale");
    // 1280 x 800 at 150 % gives the window 853 x 533 device-independent pixels.
    QTest::newRow("1280x800 at 150 %") << QSize(853, 533) << 1.0;
    QTest::newRow("1280x800, fonts 25 % larger") << QSize(1280, 800) << 1.25;
    QTest::newRow("1280x800 at 125 %, fonts 25 % larger") << QSize(1024, 640) << 1.25;
    QTest::newRow("1280x800 at 150 %, fonts 25 % larger") << QSize(853, 533) << 1.25;
}

// Every command is on the window or the window scrolls to it; no caption is wider than its
// control; the output panel is shown.
void TestWindowLook::commandsReachableAndCaptionsWhole()
{
    QFETCH(QSize, screen);
    QFETCH(double, fontScale);
    QFont larger = startFont_;
    larger.setPointSizeF(startFont_.pointSizeF() * fontScale);
    QApplication::setFont(larger);
    openWindow({});
    window_->windowOperator().setControlEnabled(Control::ExpertButton, true);
    unlockExpertMode();
    QTest::keyClick(window_->windowHandle(), Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    window_->resize(screen);
    QTRY_COMPARE(window_->size(), screen);
    auto* scroller = child<QScrollArea>(window_.get(), "scrWindow");
    const QRect area = window_->rect();
    for (QWidget* control : window_->findChildren<QWidget*>()) {
        const bool command = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control);
        // A tab bar too narrow for its tabs scrolls them with arrows of its own; Ctrl+Tab and
        // the arrows reach every tab.
        if (!command || !control->isVisible() || control->objectName().isEmpty() ||
            qobject_cast<QTabBar*>(control->parentWidget()))
            continue;
        const QString name = control->objectName();
        if (scroller->widget()->isAncestorOf(control))
            scroller->ensureWidgetVisible(control, 0, 0);
        const QRect placed(control->mapTo(window_.get(), QPoint(0, 0)), control->size());
        QVERIFY2(area.contains(placed), qPrintable(name));
        QVERIFY2(control->width() >= control->minimumSizeHint().width(), qPrintable(name));
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            const int caption = button->fontMetrics().horizontalAdvance(withoutMnemonic(button->text()));
            QVERIFY2(caption <= button->width(), qPrintable(name));
        }
    }
    for (QLabel* label : window_->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || label->wordWrap() || label->textFormat() == Qt::RichText)
            continue;
        const int caption = label->fontMetrics().horizontalAdvance(label->text());
        QVERIFY2(caption <= label->contentsRect().width(), qPrintable(label->objectName() + QLatin1Char(' ') + label->text()));
    }
    auto* tabs = child<QTabWidget>(window_.get(), "jvpcGridHost")->tabBar();
    for (int tab = 0; tab < tabs->count(); ++tab)
        QVERIFY2(tabs->fontMetrics().horizontalAdvance(tabs->tabText(tab)) < tabs->tabRect(tab).width(),
                 qPrintable(tabs->tabText(tab)));
}

QTEST_MAIN(TestWindowLook)
#include "test_window_look.moc"
