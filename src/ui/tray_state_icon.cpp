#include "ui/tray_state_icon.h"

#include <QPainter>
#include <QPixmap>

#include "ui/toolbar_icons.h"

namespace {

// The sizes drawn: 16 to 24 pixels of the usual panels, and twice those for a doubled
// scale; each one from the vector image, never scaled from a smaller one.
constexpr int kSizes[] = {16, 22, 24, 32, 44, 48, 64};
const QColor kRecordingColour(0x1e, 0x9e, 0x3a);
const QColor kStoppedColour(0x70, 0x70, 0x70);
const QColor kDatabaseAwayColour(0xd0, 0x20, 0x20);

// The program icon without colour: the stopped recorder steps back on the panel.
void Grey(QPixmap& pixmap) {
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(line[x]);
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    pixmap = QPixmap::fromImage(image);
}

QColor ColourOf(TrayLook look) {
    switch (look) {
    case TrayLook::Recording:
        return kRecordingColour;
    case TrayLook::Stopped:
        return kStoppedColour;
    case TrayLook::DatabaseAway:
    default:
        return kDatabaseAwayColour;
    }
}

// The white sign on the disc: a triangle (play), a square (stop) or a bar (no entry).
void DrawSign(QPainter& painter, TrayLook look, const QRectF& disc) {
    const qreal d = disc.width();
    const QPointF c = disc.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    switch (look) {
    case TrayLook::Recording: {
        const QPointF play[] = {{c.x() - d * 0.16, c.y() - d * 0.24},
                                {c.x() - d * 0.16, c.y() + d * 0.24},
                                {c.x() + d * 0.26, c.y()}};
        painter.drawPolygon(play, 3);
        break;
    }
    case TrayLook::Stopped:
        painter.drawRect(QRectF(c.x() - d * 0.19, c.y() - d * 0.19, d * 0.38, d * 0.38));
        break;
    case TrayLook::DatabaseAway:
        painter.drawRect(QRectF(disc.left() + d * 0.22, c.y() - d * 0.11, d * 0.56, d * 0.22));
        break;
    }
}

QPixmap Drawn(TrayLook look, int size) {
    QPixmap pixmap = ProgramIconPixmap(size);
    if (look == TrayLook::Stopped) {
        Grey(pixmap);
    }
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disc of 5/8 of the icon in the lower right corner, ringed in white so that it
    // stands out on any panel.
    const qreal diameter = size * 0.625;
    const QRectF disc(size - diameter, size - diameter, diameter, diameter);
    const qreal ring = size / 16.0;
    painter.setPen(QPen(Qt::white, ring));
    painter.setBrush(ColourOf(look));
    painter.drawEllipse(disc.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    DrawSign(painter, look, disc);
    painter.end();
    return pixmap;
}

} // namespace

QIcon TrayStateIcon(TrayLook look) {
    QIcon icon;
    for (const int size : kSizes) {
        icon.addPixmap(Drawn(look, size));
    }
    return icon;
}
