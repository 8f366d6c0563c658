// Images drawn as vectors on a grid of 16 x 16 units and rendered at every size a screen
// asks for, so that they stay sharp at any scale: the toolbar's, the program icon and the
// device list's row images. A pen of width 1 on a half unit gives sharp one-pixel lines
// at 16 pixels and two-pixel lines at 32.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QPolygonF>

class QPainter;

namespace drawn {

using DrawFunction = void (*)(QPainter&);

// The colour of outlines.
const QColor kOutline(0x40, 0x40, 0x40);
// The device's lamp while it is well.
const QColor kGreenLamp(0x20, 0xC0, 0x20);

// A pen with mitred joins and flat caps.
QPen Line(const QColor& colour, qreal width = 1.0);

// The lines through corners in turn, back to the first one unless the path stays open.
QPainterPath Outline(const QPolygonF& corners, bool closed = true);

// The corners of a star of points tips around centre, the first one straight up.
QPolygonF Star(const QPointF& centre, int points, qreal outer, qreal inner);

// The grey device of the device list, with its antenna; its box begins at top.
void DrawDevice(QPainter& p, qreal top = 4.5, const QColor& lamp = kGreenLamp);

// draw at size × size pixels, on a transparent ground.
QPixmap RenderAt(DrawFunction draw, int size);
// draw at 16 to 128 pixels.
QIcon Render(DrawFunction draw);

} // namespace drawn
