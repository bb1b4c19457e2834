/*
 * Turns where a value came from into a state, and a state into tooltip words, a small drawn mark
 * and, for the two failure states, a background tint. Colours are measured by relative luminance
 * and contrast ratio: withContrast pushes a colour towards black or white until it stands out,
 * markColour applies that against every background a row can have, and valueStateTint backs its
 * blend off until the text stays readable. ValueStateLegend lays out a mark and a word per state
 * in a tab widget's corner, redraws the marks when its palette changes and hides the words when
 * the tabs need the room.
 */
#include "app/value_state.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTabBar>
#include <QTabWidget>

namespace korvane {

namespace {

// The mark's side in logical pixels; the pixmap itself is kMarkSize * kMarkScale, 24 device
// pixels, given a device pixel ratio of 2 so it lays out as 12.
constexpr int kMarkSize = 12;
// Drawn at twice the size, so the mark stays sharp on a scaled screen.
constexpr int kMarkScale = 2;

const QColor kPendingColour(0x15, 0x65, 0xc0);
// The strongest blend of a hue into the base: a hint, the text stays the thing to read.
constexpr double kTintStrength = 0.24;

// Turns one sRGB channel in 0..1 into linear light: a straight line at the dark end, a power curve
// above it. For example 0.5 gives about 0.214.
double channelLuminance(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Relative luminance, 0 for black and 1 for white, weighting the linear channels so that green
// counts most and blue least.
double luminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * channelLuminance(rgb.redF()) + 0.7152 * channelLuminance(rgb.greenF()) +
           0.0722 * channelLuminance(rgb.blueF());
}

// A straight mix per channel: share 0 gives from, 1 gives to, 0.5 the midpoint. Alpha is not
// carried over, so the result is opaque.
QColor blend(const QColor& from, const QColor& to, double share)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * share),
                            float(a.greenF() + (b.greenF() - a.greenF()) * share),
                            float(a.blueF() + (b.blueF() - a.blueF()) * share));
}

// A stale value has no hue of its own: the palette's text, faded halfway into the base.
QColor hueOf(ValueState state, const QPalette& palette)
{
    switch (state) {
    case ValueState::OnTag: return kGoodColour;
    case ValueState::Pending: return kPendingColour;
    case ValueState::ReadFailed:
    case ValueState::MayBeOnTag: return kAttentionColour;
    case ValueState::Refused: return kFaultColour;
    case ValueState::Stale: return blend(palette.color(QPalette::Text), palette.color(QPalette::Base), 0.5);
    case ValueState::Unknown: break;
    }
    // Unknown has no hue: an invalid colour.
    return {};
}

// The colour of a mark: visible on every background its row may have.
QColor markColour(ValueState state, const QPalette& palette)
{
    // Starts from the state's hue and adjusts it against the plain base, the alternate base and,
    // for ReadFailed and Refused, the tint those rows get, so the mark reads on striped and tinted
    // rows alike.
    QColor colour = hueOf(state, palette);
    QList<QColor> backgrounds{palette.color(QPalette::Base), palette.color(QPalette::AlternateBase)};
    if (const QColor tint = valueStateTint(state, palette); tint.isValid())
        backgrounds.append(tint);
    // Each step can only raise the contrast with the others too: all move away from the
    // same dark or light end.
    for (const QColor& background : backgrounds)
        colour = withContrast(colour, background, kMarkContrast);
    return colour;
}

// Partly there: a ring with its left half filled.
void drawHalfFilledCircle(QPainter& painter, const QRectF& box, const QColor& colour)
{
    // An 8 by 8 circle on the box's centre, smaller than the 9 by 9 box so the ring's pen stays
    // inside it.
    const QRectF circle(box.center() - QPointF(4, 4), QSizeF(8, 8));
    QPainterPath half;
    half.moveTo(circle.center());
    // Qt counts angles anticlockwise from three o'clock: starting at 90 (the top) and sweeping 180
    // runs down the left side to the bottom, and closing back to the centre makes the left
    // half-disc.
    half.arcTo(circle, 90, 180);
    half.closeSubpath();
    painter.fillPath(half, colour);
    painter.setPen(QPen(colour, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
}

QIcon drawMark(ValueState state, const QPalette& palette)
{
    const QColor colour = markColour(state, palette);
    // Drawn at 24 by 24 device pixels and scaled by 2 below, so every shape coordinate is in the
    // 12-unit logical space.
    QPixmap pixmap(kMarkSize * kMarkScale, kMarkSize * kMarkScale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(kMarkScale, kMarkScale);
    // A 9 by 9 square inset 1.5 on each side, leaving room for pen widths and antialiasing inside
    // the 12-unit pixmap.
    const QRectF box(1.5, 1.5, kMarkSize - 3, kMarkSize - 3);
    switch (state) {
    case ValueState::OnTag:
        // The usual state: the smallest, quietest mark.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(box.center(), 2.8, 2.8);
        break;
    case ValueState::Pending: {
        QPainterPath diamond;
        diamond.moveTo(box.center().x(), box.top());
        diamond.lineTo(box.right(), box.center().y());
        diamond.lineTo(box.center().x(), box.bottom());
        diamond.lineTo(box.left(), box.center().y());
        diamond.closeSubpath();
        painter.fillPath(diamond, colour);
        break;
    }
    case ValueState::ReadFailed: {
        QPainterPath triangle;
        triangle.moveTo(box.center().x(), box.top());
        triangle.lineTo(box.right(), box.bottom());
        triangle.lineTo(box.left(), box.bottom());
        triangle.closeSubpath();
        painter.fillPath(triangle, colour);
        break;
    }
    case ValueState::Refused:
        painter.setPen(QPen(colour, 2.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
        break;
    case ValueState::Stale:
        // The read dot's place, emptied: once known, no longer.
        painter.setPen(QPen(colour, 1.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box.center(), 3.6, 3.6);
        break;
    case ValueState::MayBeOnTag:
        drawHalfFilledCircle(painter, box, colour);
        break;
    case ValueState::Unknown:
        break;
    }
    // The painter must finish before the pixmap gets its ratio and is wrapped in an icon.
    painter.end();
    // With ratio 2 the 24-pixel pixmap lays out as 12 logical pixels and shows its full detail on
    // a scaled screen.
    pixmap.setDevicePixelRatio(kMarkScale);
    return QIcon(pixmap);
}

} // namespace

double contrastRatio(const QColor& first, const QColor& second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    // The lighter luminance over the darker, each plus 0.05: black on white gives 1.05 / 0.05 =
    // 21, a colour on itself gives 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor withContrast(const QColor& colour, const QColor& background, double minimum)
{
    // Picks the end that contrasts more with the background: black on a light one, white on a dark
    // one.
    const QColor end = contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background) ? QColor(Qt::black)
                                                                                                       : QColor(Qt::white);
    QColor result = colour;
    // Each step blends the original colour, not the last result, a further 5% towards the end,
    // stopping at the first step that reaches minimum. Step 20 is the end colour itself, returned
    // even if it still falls short; a colour already at minimum comes back unchanged.
    for (int step = 1; step <= 20 && contrastRatio(result, background) < minimum; ++step)
        result = blend(colour, end, step / 20.0);
    return result;
}

ValueState valueStateOf(ValueOrigin origin)
{
    switch (origin) {
    case ValueOrigin::None: return ValueState::Unknown;
    case ValueOrigin::Read:
    case ValueOrigin::Written: return ValueState::OnTag;
    case ValueOrigin::Edited:
    case ValueOrigin::Imported:
    case ValueOrigin::Cleared: return ValueState::Pending;
    case ValueOrigin::ReadFailed: return ValueState::ReadFailed;
    case ValueOrigin::Refused: return ValueState::Refused;
    case ValueOrigin::Stale: return ValueState::Stale;
    case ValueOrigin::MayBeIncomplete: return ValueState::MayBeOnTag;
    }
    return ValueState::Unknown;
}

QString valueStateWords(ValueOrigin origin)
{
    switch (origin) {
    case ValueOrigin::None: return {};
    case ValueOrigin::Read: return QStringLiteral("Read from the tag");
    case ValueOrigin::Written: return QStringLiteral("Written to the tag and acknowledged");
    case ValueOrigin::Edited: return QStringLiteral("Pending: edited since the last read or write, not on the tag yet");
    case ValueOrigin::Imported:
        return QStringLiteral("Pending: imported from a file since the last read or write, not on the tag yet");
    case ValueOrigin::Cleared: return QStringLiteral("Pending: cleared since the last read or write, not on the tag yet");
    case ValueOrigin::ReadFailed: return QStringLiteral("Could not be read from the tag: this value is unknown");
    case ValueOrigin::Refused: return QStringLiteral("Refused by its check: this value is not written");
    case ValueOrigin::Stale:
        return QStringLiteral("Unknown until read: the tag may hold another value since it was read or written");
    case ValueOrigin::MayBeIncomplete:
        return QStringLiteral("May be on the tag: read it. Its write was cut short, the tag may hold all, part or "
                              "none of it");
    }
    return {};
}

QIcon valueStateMark(ValueState state, const QPalette& palette)
{
    // Unknown gets a null icon so the cell shows nothing; every other state is drawn anew on each
    // call.
    return state == ValueState::Unknown ? QIcon() : drawMark(state, palette);
}

QColor valueStateTint(ValueState state, const QPalette& palette)
{
    // Only ReadFailed and Refused rows are tinted; every other state gets an invalid colour, which
    // callers test with isValid as markColour does.
    if (state != ValueState::ReadFailed && state != ValueState::Refused)
        return {};
    // Tries shares of 0.24, 0.22 and so on down to 0.02 of the hue in the base, taking the first
    // whose contrast with the text reaches 4.5; if even the faintest fails, the result is invalid
    // and the row stays untinted.
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    // As strong as the text allows: a lighter blend on a light base, a darker one on a dark base.
    for (double share = kTintStrength; share > 0.01; share -= 0.02) {
        const QColor tint = blend(base, hueOf(state, palette), share);
        if (contrastRatio(text, tint) >= kTextContrast)
            return tint;
    }
    return {};
}

// A child of the tab widget, named lblValueStates. Each entry below adds a mark label, a word
// label and 6 pixels of space, in the order listed.
ValueStateLegend::ValueStateLegend(QTabWidget* tabs) : QWidget(tabs), tabs_(tabs)
{
    setObjectName(QStringLiteral("lblValueStates"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(4);
    const struct {
        ValueState state;
        const char* word;
        const char* meaning;
    } entries[] = {
        {ValueState::OnTag, "read/written", "Read from the tag, or written to it and acknowledged"},
        {ValueState::Pending, "pending", "Edited, imported or cleared since the last read or write: not on the tag yet"},
        {ValueState::ReadFailed, "not read", "Could not be read from the tag: the value is unknown"},
        {ValueState::Refused, "refused", "Refused by its check: never written"},
        {ValueState::Stale, "outdated", "Unknown until read: the tag may hold another value since it was read or written"},
        {ValueState::MayBeOnTag, "may be on tag", "Its write was cut short: it may be on the tag, read it"},
    };
    for (const auto& entry : entries) {
        auto* mark = new QLabel(this);
        auto* word = new QLabel(QLatin1String(entry.word), this);
        mark->setToolTip(QStringLiteral("%1: %2").arg(QLatin1String(entry.word), QLatin1String(entry.meaning)));
        word->setToolTip(QLatin1String(entry.meaning));
        // marks_ keeps each label with its state so drawMarks can redraw them all; words_ keeps
        // the word labels that fitWords shows or hides together.
        marks_.append({mark, entry.state});
        words_.append(word);
        layout->addWidget(mark);
        layout->addWidget(word);
        layout->addSpacing(6);
    }
    drawMarks();
    // The tabs' room changes with the window's width, and with the tabs shown (expert mode).
    tabs_->installEventFilter(this);
}

void ValueStateLegend::changeEvent(QEvent* event)
{
    // The base handler runs first; a palette change redraws every mark, since all their colours
    // are derived from the palette.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        drawMarks();
}

bool ValueStateLegend::eventFilter(QObject* watched, QEvent* event)
{
    // Watches the tab widget, not itself: a resize or relayout of the tabs reruns fitWords. The
    // event is passed on, never consumed.
    if (watched == tabs_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        fitWords();
    return QWidget::eventFilter(watched, event);
}

// The words show while every tab keeps its whole caption beside them.
void ValueStateLegend::fitWords()
{
    // The width the words add: each word's preferred width plus one layout spacing.
    int wordsWidth = 0;
    for (QLabel* word : words_)
        wordsWidth += word->sizeHint().width() + layout()->spacing();
    // While the words show, sizeHint already counts them; while hidden their width is added, so
    // withWords is the legend's width with words either way.
    const bool shown = words_.first()->isVisibleTo(this);
    const int withWords = sizeHint().width() + (shown ? 0 : wordsWidth);
    // Shown only if the legend with words fits beside the tab bar's preferred width. Example: tabs
    // 800 wide, tab bar 500, legend with words 350: 350 > 300, so the words hide and only the
    // marks remain.
    const bool show = withWords <= tabs_->width() - tabs_->tabBar()->sizeHint().width();
    // Returns early when visibility already matches, so labels and geometry are touched only on a
    // change.
    if (show == shown)
        return;
    for (QLabel* word : words_)
        word->setVisible(show);
    updateGeometry();
}

// The legend lies on the window's background, not on a grid's.
void ValueStateLegend::drawMarks()
{
    // A copy of its palette with the grid's roles replaced by the window's: Base and AlternateBase
    // become Window and Text becomes WindowText, so markColour and the tint test measure contrast
    // against the surface the legend lies on.
    QPalette onWindow = palette();
    onWindow.setColor(QPalette::Base, onWindow.color(QPalette::Window));
    onWindow.setColor(QPalette::AlternateBase, onWindow.color(QPalette::Window));
    onWindow.setColor(QPalette::Text, onWindow.color(QPalette::WindowText));
    // Each mark is drawn anew for this palette and set as a 12 by 12 pixmap.
    for (const auto& [mark, state] : marks_)
        mark->setPixmap(valueStateMark(state, onWindow).pixmap(kMarkSize, kMarkSize));
}

} // namespace korvane
