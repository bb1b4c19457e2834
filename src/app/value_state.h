#pragma once

#include "tagdata/dashboard.h"

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QString>
#include <QList>
#include <QWidget>
#include <utility>

class QLabel;
class QTabWidget;

namespace korvane {

// The window's few signal hues: all is well, needs attention, something is wrong. Drawn
// through withContrast, so that they stay visible on the palette's background, light or dark.
inline const QColor kGoodColour(0x5a, 0x9e, 0x5e);
inline const QColor kAttentionColour(0xc7, 0x80, 0x00);
inline const QColor kFaultColour(0xc6, 0x28, 0x28);

// The contrast ratio of two colours as the accessibility guidelines define it (1 to 21).
double contrastRatio(const QColor& first, const QColor& second);
// colour, moved towards black or white (whichever is farther from background) until its
// contrast with background is at least minimum: 4.5 for text, 3 for a mark.
QColor withContrast(const QColor& colour, const QColor& background, double minimum);
// Contrast the window keeps: text on its background, and a mark on what it lies on.
constexpr double kTextContrast = 4.5;
constexpr double kMarkContrast = 3.0;

// What a value cell tells the operator at a glance, from where its row's value came from.
enum class ValueState {
    Unknown,    // nothing read, typed or imported yet
    OnTag,      // read from the tag, or written and acknowledged
    Pending,    // edited, imported or cleared since the last read or write
    ReadFailed, // could not be read
    Refused,    // refused by its check: never written
    Stale,      // read or written once, the tag may hold another value since: unknown until read
    MayBeOnTag, // its write was cut short: the tag may hold all, part or none of it
};
constexpr int kValueStateCount = 7;

ValueState valueStateOf(ValueOrigin origin);
// The state in words, for the cell's tooltip; empty for Unknown.
QString valueStateWords(ValueOrigin origin);
// The small mark drawn in the value cell for the palette, drawn anew (keep it); a null icon for
// Unknown.
QIcon valueStateMark(ValueState state, const QPalette& palette);
// The cell's background tint: the state's hue blended into the palette's base, as far as the
// palette's text keeps a contrast of 4.5:1 on it; invalid when the state needs none.
QColor valueStateTint(ValueState state, const QPalette& palette);

// The legend of the marks, one small line in the corner of tabs: mark and word per state. The
// words give way to the tabs: on a narrow window only the marks show, each naming its state in
// its tooltip.
class ValueStateLegend : public QWidget {
    Q_OBJECT
public:
    explicit ValueStateLegend(QTabWidget* tabs);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drawMarks();
    void fitWords();

    QTabWidget* tabs_;
    QList<std::pair<QLabel*, ValueState>> marks_;
    QList<QLabel*> words_;
};

} // namespace korvane
