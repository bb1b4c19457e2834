/*
 * Works out how much of a part's life is used and draws it as a bar. partLifeOf looks up the CT
 * (target) and CL (working cycles) rows of a grid. It returns a PartLife only when both hold
 * values the check accepts and the target is positive. showPartLife stores that result, sets up
 * the percentage text and the tool tip, and asks for a repaint. paintEvent then draws the title
 * and percentage, a bar filled from the bottom in a colour that depends on how much is used, and
 * the two counts below it.
 */
#include "app/part_life_gauge.h"

#include "app/value_state.h"
#include "tagdata/decimal_number.h"
#include "tagdata/validation.h"

#include <QPainter>

namespace korvane {

namespace {

constexpr int kGaugeWidth = 96;
constexpr int kBarWidth = 28;
// From here on the bar asks for attention; beyond the target it shows a fault.
constexpr double kNearEndPercent = 90.0;

// The number of the row of index when its value is one the check accepts.
std::optional<qint64> checkedNumber(const Grid& grid, ParameterIndex index)
{
    // Row 0 is never looked at, and the first row tagged with index decides the result; later rows
    // with the same tag are not examined.
    for (int row = 1; row < grid.rowCount(); ++row) {
        if (grid.rowTag(row) != index)
            continue;
        const ValueOrigin origin = grid.origin(row);
        const QString text = grid.text(row, 1);
        // A failed read, a refused value or text the check rejects gives no number, even when the
        // text would parse.
        if (origin == ValueOrigin::ReadFailed || origin == ValueOrigin::Refused || !validateParameterText(index, text, {}))
            return std::nullopt;
        // The value is parsed as a 32-bit integer and widened; text that does not parse gives no
        // number.
        if (const std::optional<std::int32_t> value = parseDecimalInteger(text))
            return *value;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<PartLife> partLifeOf(const Grid& mainData)
{
    const std::optional<qint64> target = checkedNumber(mainData, piCT);
    const std::optional<qint64> working = checkedNumber(mainData, piCL);
    // A zero or negative target gives no life, so the gauge shows dashes; the working count may be
    // any accepted value.
    if (!target || !working || *target <= 0)
        return std::nullopt;
    return PartLife{*working, *target};
}

PartLifeGauge::PartLifeGauge(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("gaugePartLife"));
    // The width is fixed at kGaugeWidth, and the height never grows past sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    showPartLife(std::nullopt);
}

void PartLifeGauge::showPartLife(const std::optional<PartLife>& life)
{
    life_ = life;
    if (life) {
        // Rounded to one decimal, so 45.67 used shows as "45.7 %".
        percentText_ = QStringLiteral("%1 %").arg(life->percentUsed(), 0, 'f', 1);
        setToolTip(QStringLiteral("Part life: %1 working cycles (CL) of %2 target cycles (CT), %3 used")
                       .arg(life->workingCycles)
                       .arg(life->targetCycles)
                       .arg(percentText_));
    } else {
        percentText_ = QStringLiteral("-");
        setToolTip(QStringLiteral("Part life: CL and CT hold no valid values (read them, or enter them in expert mode)"));
    }
    update();
}

// As tall as the rows of MAIN DATA, more or less: a bar, not a column of the window.
QSize PartLifeGauge::sizeHint() const
{
    // Example: with a font height of 13, 16 × 23 = 368 pixels tall.
    return {kGaugeWidth, 16 * (fontMetrics().height() + 10)};
}

QSize PartLifeGauge::minimumSizeHint() const
{
    // Example: 6 × 13 + 40 = 118 pixels, enough for four text lines and a short bar.
    return {kGaugeWidth, 6 * fontMetrics().height() + 40};
}

void PartLifeGauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics = fontMetrics();
    const int line = metrics.height();
    const QRect area = rect().adjusted(4, 4, -4, -4);

    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(area.left(), area.top(), area.width(), line), Qt::AlignHCenter, QStringLiteral("PART LIFE"));
    painter.drawText(QRect(area.left(), area.top() + line, area.width(), line), Qt::AlignHCenter, percentText_);
    painter.setFont(font());

    // Above the bar the title and the percentage, below it the two counts.
    const int barTop = area.top() + 2 * line + 6;
    const int barBottom = area.bottom() - 2 * line - 4;
    const QRect bar(area.center().x() - kBarWidth / 2, barTop, kBarWidth, std::max(barBottom - barTop, 0));
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRect(bar);
    if (life_) {
        const double percent = life_->percentUsed();
        // Over 100 % shows the fault colour, 90 % to exactly 100 % the attention colour, and
        // anything below 90 % the good colour; for example, 95 % gives attention.
        const QColor colour = percent > 100.0             ? kFaultColour
                              : percent >= kNearEndPercent ? kAttentionColour
                                                           : kGoodColour;
        // The percentage is capped at 100 so an overrun fills the bar and no further, and adding
        // 0.5 rounds. Example: a bar 202 high has 200 inside, and 45 % gives int(90.0 + 0.5) = 90
        // filled pixels.
        const int filled = int(std::min(percent, 100.0) / 100.0 * (bar.height() - 2) + 0.5);
        painter.fillRect(QRect(bar.left() + 1, bar.bottom() - filled, bar.width() - 1, filled), colour);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    const int below = bar.bottom() + 4;
    const QString cl = life_ ? QString::number(life_->workingCycles) : QStringLiteral("-");
    const QString ct = life_ ? QString::number(life_->targetCycles) : QStringLiteral("-");
    // Long counts are cut with an ellipsis to the widget's width rather than drawn past it.
    painter.drawText(QRect(area.left(), below, area.width(), line), Qt::AlignHCenter,
                     metrics.elidedText(QStringLiteral("CL ") + cl, Qt::ElideRight, area.width()));
    painter.drawText(QRect(area.left(), below + line, area.width(), line), Qt::AlignHCenter,
                     metrics.elidedText(QStringLiteral("CT ") + ct, Qt::ElideRight, area.width()));
}

} // namespace korvane
