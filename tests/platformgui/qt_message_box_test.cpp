/*
 * Checks the message box that Qt shows for ShowMessageBox by letting the tests press its buttons
 * themselves. The call blocks until the box closes, so each test first queues AnswerWhenShown,
 * whose timer fires inside the box's own event loop. That callback copies the box's state into a
 * SeenBox and closes the box, and only then does the test compare the record and the returned
 * value.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event_loop_wait.h"
#include "platform/gui/qt_message_box.h"
#include "platform/message_box.h"

using namespace platform;

namespace {

// What the box looked like while it was open.
struct SeenBox {
    // Must be checked first: without a box the other fields keep their defaults, and NoIcon is
    // also a value some cases expect.
    bool found = false;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::vector<std::string> buttons;
    QString defaultButton;
    QWidget* parent = nullptr;
};

// As soon as the modal box is up, records it and presses `press` (a button label, or
// "Escape" for the Escape key). Bounded: after 200 tries without a box it gives up.
void AnswerWhenShown(const QString& press, SeenBox* seen, int triesLeft = 200) {
    // The callback holds a copy of the label but only the pointer to the record, so the SeenBox
    // must outlive it. Each miss queues a fresh timer with one try less: from 200 that makes the
    // first look and up to 200 more.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (triesLeft > 0) {
                AnswerWhenShown(press, seen, triesLeft - 1);
            }
            return;
        }
        seen->found = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->format = box->textFormat();
        seen->icon = box->icon();
        seen->parent = box->parentWidget();
        seen->defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        QAbstractButton* target = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            seen->buttons.push_back(button->text().toStdString());
            if (button->text() == press) {
                target = button;
            }
        }
        if (press == "Escape") {
            // sendEvent delivers at once, so an event on the stack is enough, and the box needs no
            // keyboard focus.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &escape);
        } else if (target) {
            target->click();
        } else {
            box->done(0); // unknown label: close so that the test fails instead of hanging
        }
    });
}

class QtMessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Taken before the Qt handler is installed; the other way round, TearDown would put the Qt
        // handler back instead of the earlier one.
        previous_ = SetMessageBoxHandler({});
        InstallQtMessageBox();
    }
    void TearDown() override { SetMessageBoxHandler(previous_); }

private:
    MessageBoxHandler previous_;
};

} // namespace

TEST_F(QtMessageBoxTest, ShowsIconAndButtonsOfTheTypeAndReturnsThePressedOne) {
    struct Case {
        unsigned type;
        const char* press;
        int expected;
        QMessageBox::Icon icon;
        std::vector<std::string> buttons;
    };
    // Labels carry their mnemonic sign: "Ja" without it would match no button and end in done(0).
    // Escape gives Cancel where there is one, No for yes/no, and OK when that is the only button.
    const Case cases[] = {
        {MB_OK | MB_ICONINFORMATION, "OK", IDOK, QMessageBox::Information, {"OK"}},
        {MB_OK, "Escape", IDOK, QMessageBox::NoIcon, {"OK"}},
        {MB_OKCANCEL | MB_ICONWARNING, "OK", IDOK, QMessageBox::Warning, {"OK", "Abbrechen"}},
        {MB_OKCANCEL | MB_ICONWARNING,
         "Abbrechen",
         IDCANCEL,
         QMessageBox::Warning,
         {"OK", "Abbrechen"}},
        {MB_OKCANCEL, "Escape", IDCANCEL, QMessageBox::NoIcon, {"OK", "Abbrechen"}},
        {MB_YESNO | MB_ICONQUESTION, "&Ja", IDYES, QMessageBox::Question, {"&Ja", "&Nein"}},
        {MB_YESNO | MB_ICONQUESTION, "&Nein", IDNO, QMessageBox::Question, {"&Ja", "&Nein"}},
        {MB_YESNO, "Escape", IDNO, QMessageBox::NoIcon, {"&Ja", "&Nein"}},
        {MB_YESNOCANCEL | MB_ICONERROR,
         "&Nein",
         IDNO,
         QMessageBox::Critical,
         {"&Ja", "&Nein", "Abbrechen"}},
        {MB_YESNOCANCEL | MB_ICONERROR,
         "Abbrechen",
         IDCANCEL,
         QMessageBox::Critical,
         {"&Ja", "&Nein", "Abbrechen"}},
        {MB_YESNOCANCEL, "Escape", IDCANCEL, QMessageBox::NoIcon, {"&Ja", "&Nein", "Abbrechen"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("type ") + std::to_string(c.type) + ", press " + c.press);
        SeenBox seen;
        AnswerWhenShown(QString::fromUtf8(c.press), &seen);
        EXPECT_EQ(ShowMessageBox(c.type, "Text"), c.expected);
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.title, "Veltrana");
        EXPECT_EQ(seen.icon, c.icon);
        // The order of the buttons is left open here, but the next check needs the default
        // button's label first in the case's list.
        EXPECT_THAT(seen.buttons, ::testing::UnorderedElementsAreArray(c.buttons));
        EXPECT_EQ(seen.defaultButton.toStdString(), c.buttons.front());
    }
}

TEST_F(QtMessageBoxTest, TextIsShownAsPlainUtf8) {
    SeenBox seen;
    AnswerWhenShown("OK", &seen);
    // The tags would make Qt's automatic detection choose rich text. The stored text would be the
    // same then, so only the format check shows that they appear literally.
    ShowMessageBox(MB_OK, "Die ausgew\u00e4hlte <b>Datei</b>\nzweite Zeile");
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.text, QString::fromUtf8("Die ausgew\u00e4hlte <b>Datei</b>\nzweite Zeile"));
    EXPECT_EQ(seen.format, Qt::PlainText);
}

TEST_F(QtMessageBoxTest, BoxBelongsToTheActiveWindow) {
    QWidget window;
    window.show();
    window.activateWindow();
    // Activation may arrive only through later events, and the parent check means nothing until
    // this window is the active one.
    eventloop::SpinUntil([&] { return QApplication::activeWindow() == &window; }, 2000);
    ASSERT_EQ(QApplication::activeWindow(), &window);

    SeenBox seen;
    AnswerWhenShown("OK", &seen);
    ShowMessageBox(MB_OK, "Text");
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.parent, &window);
}
