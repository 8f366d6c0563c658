// Every dialog of the program at 100 % and at 200 % (a doubled font): each text fits its
// control and the window shows the program icon.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/application_look.h"
#include "dialog_fit.h"
#include "program_dialogs.h"

namespace {

class DialogFit : public ::testing::TestWithParam<double> {};

TEST_P(DialogFit, EveryTextFitsItsControlAndTheProgramIconShows) {
    InstallProgramIcon();
    const qint64 programIcon = QApplication::windowIcon().cacheKey();
    testenv::ForEachProgramDialog(GetParam(), [&](const std::string& name, QWidget& dialog) {
        EXPECT_THAT(testenv::ClippedTexts(dialog), ::testing::IsEmpty()) << name;
        EXPECT_EQ(dialog.windowIcon().cacheKey(), programIcon) << name;
    });
}

// The check itself: a label whose text runs up to the box on its line is found, one with
// room before it, or with the box on another line, is not.
TEST(DialogFitCheck, FindsALabelWhoseTextTouchesTheControlBesideIt) {
    QWidget window;
    auto* label = new QLabel("Gepufferte Daten abrufen alle", &window);
    auto* box = new QLineEdit(&window);
    const int text = label->sizeHint().width();
    const int room = label->fontMetrics().averageCharWidth();
    const struct {
        const char* what;
        QPoint boxAt;
        bool found;
    } cases[] = {
        {"touching", {text + 1, 0}, true},
        {"overlapping", {text - room, 0}, true},
        {"a character apart", {text + room + 1, 0}, false},
        {"on the next line", {0, label->sizeHint().height() + 4}, false},
    };
    for (const auto& c : cases) {
        label->setGeometry(0, 0, text, label->sizeHint().height());
        box->setGeometry(QRect(c.boxAt, QSize(80, label->sizeHint().height())));
        window.resize(box->geometry().right() + text + 10, 100);
        const std::vector<std::string> found = testenv::ClippedTexts(window);
        EXPECT_EQ(!found.empty(), c.found) << c.what << ": " << ::testing::PrintToString(found);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, DialogFit, ::testing::Values(1.0, 2.0),
                         [](const auto& info) { return info.param == 1.0 ? "At100" : "At200"; });

} // namespace
