#pragma once

#include "tagdata/dashboard.h"

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

namespace korvane {

// The window's few signal colours: all is well, needs attention, something is wrong.
inline const QColor kGoodColour(0x5a, 0x9e, 0x5e);
inline const QColor kAttentionColour(0xc7, 0x80, 0x00);
inline const QColor kFaultColour(0xc6, 0x28, 0x28);

// What a value cell tells the operator at a glance, from where its row's value came from.
enum class ValueState {
    Unknown,    // nothing read, typed or imported yet
    OnTag,      // read from the tag, or written and acknowledged
    Pending,    // edited, imported or cleared since the last read or write
    ReadFailed, // could not be read
    Refused,    // refused by its check: never written
};
constexpr int kValueStateCount = 5;

ValueState valueStateOf(ValueOrigin origin);
// The state in words, for the cell's tooltip; empty for Unknown.
QString valueStateWords(ValueOrigin origin);
// The small mark drawn in the value cell, drawn anew (keep it); a null icon for Unknown.
QIcon valueStateMark(ValueState state);
// The cell's background tint; invalid when the state needs none.
QColor valueStateTint(ValueState state);

// The legend of the marks, one small line: mark and word per state.
class ValueStateLegend : public QWidget {
    Q_OBJECT
public:
    explicit ValueStateLegend(QWidget* parent = nullptr);
};

} // namespace korvane
