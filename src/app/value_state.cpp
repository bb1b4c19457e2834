#include "app/value_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace korvane {

namespace {

constexpr int kMarkSize = 12;
// Drawn at twice the size, so the mark stays sharp on a scaled screen.
constexpr int kMarkScale = 2;

const QColor kPendingColour(0x15, 0x65, 0xc0);

QIcon drawMark(ValueState state)
{
    QPixmap pixmap(kMarkSize * kMarkScale, kMarkSize * kMarkScale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(kMarkScale, kMarkScale);
    const QRectF box(1.5, 1.5, kMarkSize - 3, kMarkSize - 3);
    switch (state) {
    case ValueState::OnTag:
        // The usual state: the smallest, quietest mark.
        painter.setPen(Qt::NoPen);
        painter.setBrush(kGoodColour);
        painter.drawEllipse(box.center(), 2.8, 2.8);
        break;
    case ValueState::Pending: {
        QPainterPath diamond;
        diamond.moveTo(box.center().x(), box.top());
        diamond.lineTo(box.right(), box.center().y());
        diamond.lineTo(box.center().x(), box.bottom());
        diamond.lineTo(box.left(), box.center().y());
        diamond.closeSubpath();
        painter.fillPath(diamond, kPendingColour);
        break;
    }
    case ValueState::ReadFailed: {
        QPainterPath triangle;
        triangle.moveTo(box.center().x(), box.top());
        triangle.lineTo(box.right(), box.bottom());
        triangle.lineTo(box.left(), box.bottom());
        triangle.closeSubpath();
        painter.fillPath(triangle, kAttentionColour);
        break;
    }
    case ValueState::Refused:
        painter.setPen(QPen(kFaultColour, 2.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
        break;
    case ValueState::Unknown:
        break;
    }
    painter.end();
    pixmap.setDevicePixelRatio(kMarkScale);
    return QIcon(pixmap);
}

} // namespace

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
    }
    return {};
}

QIcon valueStateMark(ValueState state)
{
    return state == ValueState::Unknown ? QIcon() : drawMark(state);
}

QColor valueStateTint(ValueState state)
{
    // Pale: the text stays the thing to read.
    switch (state) {
    case ValueState::ReadFailed: return QColor(255, 240, 200);
    case ValueState::Refused: return QColor(255, 224, 224);
    default: return {};
    }
}

ValueStateLegend::ValueStateLegend(QWidget* parent) : QWidget(parent)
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
    };
    for (const auto& entry : entries) {
        auto* mark = new QLabel(this);
        mark->setPixmap(valueStateMark(entry.state).pixmap(kMarkSize, kMarkSize));
        auto* word = new QLabel(QLatin1String(entry.word), this);
        mark->setToolTip(QLatin1String(entry.meaning));
        word->setToolTip(QLatin1String(entry.meaning));
        layout->addWidget(mark);
        layout->addWidget(word);
        layout->addSpacing(6);
    }
}

} // namespace korvane
