#include "ui/row_images.h"

#include <QPainter>

#include "ui/drawn_image.h"

namespace {

using drawn::Line;
using drawn::Outline;

const QColor kYellow(0xF0, 0xD0, 0x20);
const QColor kRed(0xD0, 0x20, 0x20);

// The device with its box in rows 4 to 11 and the cable from below the box to the right.
void DrawCabledDevice(QPainter& p, const QColor& lamp) {
    drawn::DrawDevice(p, 4.5, lamp);
    p.setPen(Line(QColor(0x20, 0x20, 0x20)));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Outline({{4.5, 11.5}, {4.5, 14.5}, {13.0, 14.5}}, false));
}

void DrawPlain(QPainter& p) {
    DrawCabledDevice(p, drawn::kGreenLamp);
}

void DrawNew(QPainter& p) {
    DrawPlain(p);
    // A star in the upper left corner.
    p.setPen(Line(QColor(0xA0, 0x80, 0x00), 0.5));
    p.setBrush(kYellow);
    p.drawPath(Outline(drawn::Star({2.5, 2.5}, 5, 2.5, 1.0)));
}

void DrawPale(QPainter& p) {
    // Disabled: the device faded, its lamp out.
    p.setOpacity(0.45);
    DrawCabledDevice(p, QColor(0xC0, 0xC0, 0xC0));
}

void DrawConnected(QPainter& p) {
    DrawPlain(p);
    // Waves to the right of the antenna.
    QPen pen = Line(QColor(0x00, 0x80, 0x00), 1.0);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(10.0, 0.0, 4, 4), -60 * 16, 120 * 16);
}

void DrawConnecting(QPainter& p) {
    DrawCabledDevice(p, kYellow);
}

void DrawFailed(QPainter& p) {
    DrawCabledDevice(p, kRed);
    // A red cross in the lower right corner.
    p.setPen(Line(kRed, 1.5));
    p.drawLine(QPointF(10.5, 11.0), QPointF(15.0, 15.5));
    p.drawLine(QPointF(15.0, 11.0), QPointF(10.5, 15.5));
}

void DrawPassword(QPainter& p) {
    DrawPlain(p);
    // A padlock in the lower right corner.
    p.setPen(Line(QColor(0x60, 0x60, 0x60), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(11.0, 9.5, 3, 4), 0, 180 * 16);
    p.setPen(Line(QColor(0x80, 0x60, 0x00), 0.75));
    p.setBrush(kYellow);
    p.drawRect(QRectF(10.25, 12.0, 4.5, 3.5));
}

} // namespace

std::vector<QIcon> DrawDeviceImages() {
    std::vector<QIcon> images;
    for (const drawn::DrawFunction draw :
         {DrawNew, DrawPlain, DrawPale, DrawConnected, DrawConnecting, DrawFailed, DrawPassword}) {
        images.push_back(drawn::Render(draw));
    }
    return images;
}
