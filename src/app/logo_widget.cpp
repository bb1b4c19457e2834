/*
 * Paints the program's logo with QPainter: a rounded tag outline holding three nested accent rings
 * and a centre dot, with the name and "RFID" beneath. Everything is drawn in a fixed 160 by 120
 * space that paintEvent scales evenly and centres in the widget, and both texts take colours
 * adjusted for contrast against the window's background.
 */
#include "app/logo_widget.h"

#include "app/value_state.h"

#include <QPainter>
#include <QPainterPath>

namespace korvane {

namespace {
const QColor kBrand(0x1f, 0x4e, 0x79);
const QColor kAccent(0xe0, 0x7a, 0x1f);
} // namespace

LogoWidget::LogoWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image1"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void LogoWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Proportional and centred: a 160 x 120 drawing scaled to the box.
    const double scale = std::min(width() / 160.0, height() / 120.0);
    painter.translate((width() - 160 * scale) / 2, (height() - 120 * scale) / 2);
    painter.scale(scale, scale);

    painter.setPen(QPen(kBrand, 3));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(40, 8, 80, 64), 10, 10);
    painter.setPen(QPen(kAccent, 2.5));
    painter.setBrush(Qt::NoBrush);
    for (int ring = 0; ring < 3; ++ring) {
        // Insets of 10, 17 and 24 units from the outline, so the innermost ring is 80 - 48 = 32
        // wide and 64 - 48 = 16 high.
        const double inset = 10 + ring * 7;
        painter.drawRoundedRect(QRectF(40 + inset, 8 + inset, 80 - 2 * inset, 64 - 2 * inset), 5, 5);
    }
    painter.setBrush(kBrand);
    painter.setPen(Qt::NoPen);
    // The dot sits at the outline's centre: 40 + 80 / 2 and 8 + 64 / 2.
    painter.drawEllipse(QPointF(80, 40), 4, 4);

    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(22);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    painter.setFont(font);
    // The name lies on the window's background, light or dark: it keeps the contrast of text.
    const QColor background = palette().color(QPalette::Window);
    painter.setPen(withContrast(kBrand, background, kTextContrast));
    painter.drawText(QRectF(0, 78, 160, 26), Qt::AlignCenter, QStringLiteral("KORVANE"));
    font.setPixelSize(12);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    painter.setFont(font);
    painter.setPen(withContrast(kAccent, background, kTextContrast));
    painter.drawText(QRectF(0, 102, 160, 16), Qt::AlignCenter, QStringLiteral("RFID"));
}

} // namespace korvane
