/*
 * Checks how message box text is wrapped and built from string resources, and what then reaches
 * the box. The wrapping cases call the text functions directly and compare strings, with no box
 * involved. The box cases run in a fixture that puts a handler in place of the box for the length
 * of one test: a call returns the answer set beforehand and leaves its type and text in a list.
 * Such a test sets the answer, makes the call and then reads the list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/os_version.h"
#include "res/message_box_ids.h"
#include "res/strings.h"

using namespace platform;
using res::MessageTextForOs;
using res::WrapMessageText;
using res::str::DataSourceMissing;
using res::str::ImportWarning;
using res::str::WrongFileFormat;

namespace {

// The piece is appended as a whole string, so an umlaut repeated 40 times is 40 characters but
// more than 40 bytes; the umlaut cases below rest on that difference.
std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

struct WrapCase {
    const char* name;
    std::string text;
    std::string expected;
};

// Records what the program would show and answers with a fixed button.
class MessageBoxIdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler reads answer_ when a box is shown, so a test may change the answer between
        // calls. The handler it replaces is kept for TearDown.
        previous_ = SetMessageBoxHandler([this](unsigned type, const std::string& text) {
            shown_.push_back({type, text});
            return answer_;
        });
    }
    // The lambda holds this. Left installed, it would write into a destroyed fixture at the next
    // box.
    void TearDown() override { SetMessageBoxHandler(previous_); }

    struct Shown {
        unsigned type;
        std::string text;
    };
    std::vector<Shown> shown_;
    int answer_ = IDOK;

private:
    MessageBoxHandler previous_;
};

} // namespace

TEST(WrapMessageText, BreaksAtTheLastBlankOfALongLine) {
    const std::string a39 = Repeat("a", 39), b40 = Repeat("b", 40);
    // A line is broken once it grows past 75 characters, and the blank itself becomes the line
    // feed. With 39 a's, a blank and 40 b's the limit is passed inside the b's, so the blank at
    // column 40 is replaced and lines of 39 and 40 remain. A blank is replaced only when another
    // character follows: 80 a's and a blank stay as they are, while 80 a's and " xyz" break.
    const WrapCase cases[] = {
        {"80 characters, blank at column 40: lines of 39 and 40", a39 + " " + b40,
         a39 + "\n" + b40},
        {"a line of exactly 75 characters stays", Repeat("a", 40) + " " + Repeat("b", 34),
         Repeat("a", 40) + " " + Repeat("b", 34)},
        {"blank at column 76 still breaks at the next character", Repeat("a", 75) + " x",
         Repeat("a", 75) + "\nx"},
        {"blank at column 81 after a blank-less line", Repeat("a", 80) + " xyz",
         Repeat("a", 80) + "\nxyz"},
        {"90 characters without a blank are not broken", Repeat("a", 90), Repeat("a", 90)},
        {"a trailing blank is never replaced while being read", Repeat("a", 80) + " ",
         Repeat("a", 80) + " "},
        {"the latest blank of the line is the break point",
         Repeat("a", 30) + " " + Repeat("b", 30) + " " + Repeat("c", 30),
         Repeat("a", 30) + " " + Repeat("b", 30) + "\n" + Repeat("c", 30)},
        {"the column goes on after a break: a long text breaks twice",
         Repeat("a", 60) + " " + Repeat("b", 60) + " " + Repeat("c", 60),
         Repeat("a", 60) + "\n" + Repeat("b", 60) + "\n" + Repeat("c", 60)},
        {"line feeds reset the column", Repeat("a", 70) + "\n" + Repeat("b", 40) + " c",
         Repeat("a", 70) + "\n" + Repeat("b", 40) + " c"},
        {"a blank of an earlier line is forgotten", "x y\n" + Repeat("z", 90),
         "x y\n" + Repeat("z", 90)},
        {"each line of a text is wrapped on its own",
         "Kurz.\n" + a39 + " " + b40 + "\n" + a39 + " " + b40,
         "Kurz.\n" + a39 + "\n" + b40 + "\n" + a39 + "\n" + b40},
        {"umlauts count one column each", Repeat("\u00e4", 70) + " x", Repeat("\u00e4", 70) + " x"},
        {"a line of umlauts breaks by characters, not bytes",
         Repeat("\u00f6", 39) + " " + Repeat("\u00fc", 40),
         Repeat("\u00f6", 39) + "\n" + Repeat("\u00fc", 40)},
        {"empty text", "", ""},
    };
    for (const WrapCase& c : cases) {
        EXPECT_EQ(WrapMessageText(c.text), c.expected) << c.name;
    }
}

TEST(WrapMessageText, OnlySystemsBeforeVersion6Wrap) {
    const std::string text = Repeat("a", 39) + " " + Repeat("b", 40);
    // The version is an argument, so both sides of the limit are tested on one machine: 5 still
    // wraps, 6 no longer does.
    EXPECT_EQ(MessageTextForOs(text, 5), Repeat("a", 39) + "\n" + Repeat("b", 40));
    EXPECT_EQ(MessageTextForOs(text, 6), text);
    EXPECT_EQ(MessageTextForOs(text, 10), text);
    // The next test expects an unwrapped text from the real call, which holds only if the running
    // system reports 6 or more.
    EXPECT_GE(OsMajorVersion(), 6) << "the Qt message box wraps long lines itself";
}

TEST_F(MessageBoxIdsTest, WrappedBoxShowsTheTextUnchangedHere) {
    const std::string text = Repeat("a", 39) + " " + Repeat("b", 40);
    // Differs from the default IDOK, so the value returned below must have come from the handler.
    answer_ = IDCANCEL;
    EXPECT_EQ(res::MessageBoxWrapped(MB_OKCANCEL | MB_ICONWARNING, text), IDCANCEL);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].type, MB_OKCANCEL | MB_ICONWARNING);
    EXPECT_EQ(shown_[0].text, text);
}

TEST_F(MessageBoxIdsTest, TextIsBuiltFromOneOrTwoStrings) {
    struct Case {
        unsigned first, second;
        std::string expected;
    };
    // An id without a string adds nothing in either place, and a second id of 0 means there is no
    // second string. In the last case nothing is left, yet the box is still shown, with an empty
    // text.
    const Case cases[] = {
        {DataSourceMissing, 0, res::LoadStr(DataSourceMissing)},
        {ImportWarning, WrongFileFormat,
         res::LoadStr(ImportWarning) + res::LoadStr(WrongFileFormat)},
        {99999, WrongFileFormat, res::LoadStr(WrongFileFormat)},
        {WrongFileFormat, 99999, res::LoadStr(WrongFileFormat)},
        {99999, 0, ""},
    };
    for (const Case& c : cases) {
        // One fixture serves the whole loop, so without this the size check would fail from the
        // second case on.
        shown_.clear();
        answer_ = IDYES;
        EXPECT_EQ(res::MessageBoxIds(MB_YESNO | MB_ICONQUESTION, c.first, c.second), IDYES);
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].type, MB_YESNO | MB_ICONQUESTION);
        EXPECT_EQ(shown_[0].text, c.expected) << c.first << "+" << c.second;
    }
}
