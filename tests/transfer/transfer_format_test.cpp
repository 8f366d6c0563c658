// The import's reading of export lines and headers, and the save dialog's range choice,
// without a database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "config/rfid_server.h"
#include "event/tag_event.h"
#include "tag_event_matcher.h"
#include "transfer/event_import.h"
#include "transfer/transfer_settings.h"

using transfer::ParseEventLine;
using transfer::ParseImportHeader;

namespace {

// The tab at the end belongs to the prefix: each test appends the device fields directly.
const std::string kPrefix = "TagID\tRecorded\tDirection\tFilterset\t";

// A refused line fails the test but still returns the event, because a function with a return
// value cannot use ASSERT_TRUE.
TagEvent Parsed(const std::string& line) {
    TagEvent event{};
    EXPECT_TRUE(ParseEventLine(line, event)) << line;
    return event;
}

} // namespace

// Counted from 0, the TagID is at 0 to 15, the date at 17 to 26, the time at 28 to 35, the
// direction at 37 and the filter set from 39 on. The other tests here edit lines by these
// positions.
TEST(ImportLineTest, ReadsEveryFieldAtItsFixedPosition) {
    // The first pair of the tag is its most significant byte, the last byte of the record.
    const TagEvent written{1, {1, 2, 3, 4, 5, 6, 7, 8}, 7, 3, 5, 0, 14, 7, 9, 200};
    EXPECT_THAT(Parsed("0807060504030201\t2007-03-05 14:07:09\t+\t200"),
                testenv::EqualsTagEvent(written));
}

// The digits read are at 19 and 20, so the century is lost: 1999 gives 99 and 2107 gives 7.
TEST(ImportLineTest, OnlyTheLastTwoDigitsOfTheYearAreRead) {
    EXPECT_EQ(Parsed("0000000000000001\t1999-12-31 23:59:59\t+\t0").year, 99);
    EXPECT_EQ(Parsed("0000000000000001\t2107-01-01 00:00:00\t+\t0").year, 7);
}

TEST(ImportLineTest, EveryDirectionCharacterButMinusArrives) {
    const struct {
        char direction;
        int expected;
    } cases[] = {{'+', 1}, {'-', 0}, {'x', 1}, {' ', 1}, {'0', 1}};
    for (const auto& c : cases) {
        std::string line = "00000000000000AB\t2020-01-02 03:04:05\t+\t7";
        // Position 37 is the direction, between the tabs at 36 and 38.
        line[37] = c.direction;
        EXPECT_EQ(Parsed(line).direction, c.expected) << "direction '" << c.direction << "'";
    }
}

// The pairs fill the tag from byte 7 down to byte 0, so "ab" lands in tagId[7], "0f" in tagId[1]
// and "10" in tagId[0]. A filter set of 300 wraps to 44 instead of refusing the line.
TEST(ImportLineTest, LowerCaseHexDigitsAndFilterSetsConvertLikeTheWindowsProgram) {
    const TagEvent lower = Parsed("abcdefABCDEF0f10\t2020-01-02 03:04:05\t-\t300");
    EXPECT_EQ(lower.tagId[7], 0xAB);
    EXPECT_EQ(lower.tagId[1], 0x0F);
    EXPECT_EQ(lower.tagId[0], 0x10);
    EXPECT_EQ(lower.filterSet, 300 % 256) << "the filter set is kept to one byte";
}

// Lines that cannot be an event, each made from a good one.
TEST(ImportLineTest, ALineThatCannotBeAnEventIsRefusedAndLeavesTheEventAlone) {
    const std::string good = "0807060504030201\t2024-02-29 14:07:09\t+\t200";
    ASSERT_EQ(Parsed(good).day, 29) << "29 February of a leap year";
    const struct {
        std::size_t at;
        std::string text; // replaces the characters at; empty: the line ends at
        const char* why;
    } cases[] = {
        {0, "", "empty"},
        {16, "", "only the TagID"},
        {39, "", "no filter set"},
        {15, "g", "a TagID digit that is not hexadecimal"},
        {4, " ", "a blank inside the TagID"},
        {19, "23", "29 February outside a leap year"},
        {22, "13", "month 13"},
        {22, "00", "month 0"},
        {25, "40", "day 40"},
        {25, "00", "day 0"},
        {22, "04-31", "31 April"},
        {28, "24", "hour 24"},
        {31, "60", "minute 60"},
        {34, "60", "second 60"},
    };
    // An empty text cuts the line at the position, so 39 keeps the tab after the direction but no
    // filter set. Otherwise the characters are overwritten in place: "23" at 19 makes 2023-02-29,
    // and "04-31" at 22 replaces month and day together.
    for (const auto& c : cases) {
        std::string line = good;
        if (c.text.empty()) {
            line.resize(c.at);
        } else {
            line.replace(c.at, c.text.size(), c.text);
        }
        TagEvent event{};
        // 42 differs from the 200 in the line, so a refused line that had still stored its filter
        // set would show.
        event.filterSet = 42;
        EXPECT_FALSE(ParseEventLine(line, event)) << c.why << ": " << line;
        EXPECT_EQ(event.filterSet, 42) << c.why;
    }
}

TEST(ImportHeaderTest, TakesDescriptionHostPortAndClassInThisOrder) {
    RfidServer device;
    ASSERT_TRUE(ParseImportHeader(kPrefix + "Halle 2\t10.1.2.3\t2690\ta", device));
    EXPECT_EQ(device.comment, "Halle 2");
    EXPECT_EQ(device.host, "10.1.2.3");
    EXPECT_EQ(device.port, 2690);
    EXPECT_EQ(device.eventClass, 3);
}

// The default class is 2, the same as for "d", so only "b", "a" and the blank show a changed
// value. A blank is a class of its own, 0, while an empty field is not, and "B" shows that case
// counts.
TEST(ImportHeaderTest, ClassLettersMapToTheirIndexAndAnUnknownLetterLeavesTheDefault) {
    const struct {
        std::string field;
        int eventClass;
    } cases[] = {{"b", 1}, {"d", 2}, {"a", 3}, {" ", 0}, {"x", 2}, {"", 2}, {"B", 2}};
    for (const auto& c : cases) {
        // A new device for each case, since an unknown letter keeps whatever class the device
        // already has.
        RfidServer device;
        ASSERT_TRUE(ParseImportHeader(kPrefix + "\th\t1\t" + c.field, device));
        EXPECT_EQ(device.eventClass, c.eventClass) << "class field '" << c.field << "'";
    }
}

// The header may end after any device field; what follows stays as RfidServer's constructor set
// it. The expected values come from a second default device, so a changed default does not break
// the test.
TEST(ImportHeaderTest, MissingDeviceFieldsKeepTheDefaults) {
    RfidServer device;
    ASSERT_TRUE(ParseImportHeader(kPrefix + "nur Beschreibung", device));
    const RfidServer defaults;
    EXPECT_EQ(device.comment, "nur Beschreibung");
    EXPECT_EQ(device.host, defaults.host);
    EXPECT_EQ(device.port, defaults.port);
    EXPECT_EQ(device.eventClass, defaults.eventClass);
}

// The column names alone are not enough: the second line lacks the tab after Filterset. The other
// two show that the separator must be a tab and that the names are compared with their case.
TEST(ImportHeaderTest, AHeaderWithoutTheDeviceFieldsIsRefused) {
    for (const std::string& line :
         {std::string(), std::string("TagID\tRecorded\tDirection\tFilterset"),
          std::string("TagID;Recorded;Direction;Filterset;x"),
          std::string("tagid\trecorded\tdirection\tfilterset\tx")}) {
        RfidServer device;
        EXPECT_FALSE(ParseImportHeader(line, device)) << line;
    }
}

TEST(ImportHeaderTest, AWindows1252DescriptionIsReadWithItsUmlauts) {
    RfidServer device;
    // 0xFC is ü in Windows-1252. The literal is split because the "d" would otherwise be read as a
    // further digit of the hexadecimal escape.
    ASSERT_TRUE(ParseImportHeader(kPrefix + "Tor S\xFC"
                                            "d\th\t1\td",
                                  device));
    EXPECT_EQ(device.comment, "Tor Süd");
}

// The sign of the stored range carries the check box and its amount the field, so -30 means
// unlimited but remembers 30 for the next dialog.
TEST(ExportRangeTest, StoredRangeAndDialogStateTranslateBothWays) {
    const struct {
        int stored;
        bool limited;
        unsigned field;
    } shown[] = {{30, true, 30}, {-30, false, 30}, {0, false, 0}, {-7, false, 7}};
    for (const auto& c : shown) {
        const transfer::RangeControls controls = transfer::ControlsForRange(c.stored);
        EXPECT_EQ(controls.limited, c.limited) << c.stored;
        EXPECT_EQ(controls.fieldValue, c.field) << c.stored;
    }
    // Zero has no sign to carry the check box: a checked box with "" or "0" is stored as 0, which
    // the dialog then shows as unlimited.
    const struct {
        bool limited;
        std::string field;
        int stored;
    } chosen[] = {{true, "30", 30}, {false, "30", -30}, {true, "", 0},
                  {true, "0", 0},   {true, "999", 999}, {false, "", 0}};
    for (const auto& c : chosen) {
        EXPECT_EQ(transfer::RangeFromControls(c.limited, c.field), c.stored)
            << c.limited << " '" << c.field << "'";
    }
}
