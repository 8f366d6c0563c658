// An image list from a bitmap strip: equal images side by side, one colour transparent.
#pragma once

#include <QPixmap>
#include <QRgb>
#include <QString>

#include <vector>

// Cuts the image at path into images width pixels wide; every pixel of maskColour becomes
// transparent. Empty when the image cannot be read.
std::vector<QPixmap> LoadImageStrip(const QString& path, int width, QRgb maskColour);

// Bitmap 121: the seven row images of the device list (magenta is transparent).
std::vector<QPixmap> LoadDeviceImages();
