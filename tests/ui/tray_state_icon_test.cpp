// The tray icon's three looks: told apart by their mark alone, and drawn (not scaled up)
// at the sizes of a doubled scale.
#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include "ui/tray_state_icon.h"

namespace {

struct Marks {
    int green = 0;
    int red = 0;
    int coloured = 0; // any pixel whose channels differ clearly: the stopped look has none
};

Marks CountMarks(const QImage& image) {
    Marks marks;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 128) {
                continue;
            }
            marks.green += c.green() > 120 && c.red() < 80 && c.blue() < 100 ? 1 : 0;
            marks.red += c.red() > 160 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
            const int spread =
                std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            marks.coloured += spread > 24 ? 1 : 0;
        }
    }
    return marks;
}

TEST(TrayStateIcon, EachLookHasItsOwnMarkAtEverySize) {
    for (const int size : {16, 24, 32, 48}) {
        SCOPED_TRACE(size);
        const Marks recording =
            CountMarks(TrayStateIcon(TrayLook::Recording).pixmap(size).toImage());
        const Marks stopped = CountMarks(TrayStateIcon(TrayLook::Stopped).pixmap(size).toImage());
        const Marks away = CountMarks(TrayStateIcon(TrayLook::DatabaseAway).pixmap(size).toImage());
        // A mark of a few pixels at 16 already; the area grows with the square of the size.
        const int enough = size * size / 32;
        EXPECT_GT(recording.green, enough);
        EXPECT_EQ(recording.red, 0);
        EXPECT_GT(away.red, enough);
        EXPECT_EQ(away.green, 0);
        EXPECT_EQ(stopped.coloured, 0) << "stopped is grey all over";
    }
}

// A notification area at twice the scale asks for 32 or 48 pixels for an icon of 16 or
// 24: those are drawn at that size, so the lines stay one device pixel sharp.
TEST(TrayStateIcon, DoubledSizesAreDrawnNotScaled) {
    for (const TrayLook look : {TrayLook::Recording, TrayLook::Stopped, TrayLook::DatabaseAway}) {
        const QIcon icon = TrayStateIcon(look);
        for (const int doubled : {32, 44, 48}) {
            EXPECT_TRUE(icon.availableSizes().contains(QSize(doubled, doubled))) << doubled;
        }
    }
}

} // namespace
