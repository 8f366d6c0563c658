#include "ui/tray_state_icon.h"

#include <QPainter>
#include <QPixmap>

namespace {

// The sizes drawn: the 16 pixels of the icon itself, and twice that for a wider panel
// or a doubled scale.
constexpr int kSizes[] = {16, 24, 32};
const QColor kMarkColour(0xd0, 0x20, 0x20);

QPixmap Marked(const QIcon& programIcon, int size) {
    QPixmap pixmap = programIcon.pixmap(size, size);
    if (pixmap.size() != QSize(size, size)) {
        pixmap = pixmap.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disc of 5/8 of the icon in the lower right corner, ringed in white so that it
    // stands out on any panel, with a white bar across.
    const qreal diameter = size * 0.625;
    const QRectF disc(size - diameter, size - diameter, diameter, diameter);
    painter.setPen(QPen(Qt::white, size / 16.0));
    painter.setBrush(kMarkColour);
    painter.drawEllipse(disc.adjusted(size / 32.0, size / 32.0, -size / 32.0, -size / 32.0));
    const qreal bar = diameter * 0.22;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(
        QRectF(disc.left() + diameter * 0.22, disc.center().y() - bar / 2, diameter * 0.56, bar));
    painter.end();
    return pixmap;
}

} // namespace

QIcon DatabaseUnreachableIcon(const QIcon& programIcon) {
    QIcon icon;
    for (const int size : kSizes) {
        icon.addPixmap(Marked(programIcon, size));
    }
    return icon;
}
