#include <gtest/gtest.h>

#include <string>

#include "res/filled_text.h"
#include "res/strings.h"

namespace {

TEST(FilledText, ConversionsTakeTheValuesInOrder) {
    struct Case {
        const char* text;
        std::string first;
        std::string second;
        const char* filled;
    };
    for (const Case& c : {
             Case{"%s in \"%s\"", "a.ini", "Quelle", "a.ini in \"Quelle\""},
             Case{"%d Server, %d Ereignisse", "2", "0", "2 Server, 0 Ereignisse"},
             // A value that looks like a conversion is not filled again.
             Case{"%s und %s", "%s", "b", "%s und b"},
             // Other conversions and a lone % at the end are left alone.
             Case{"100%% %x %s %", "x", "y", "100%% %x x %"},
             Case{"ohne", "x", "y", "ohne"},
         }) {
        EXPECT_EQ(res::Filled(c.text, {c.first, c.second}), c.filled) << c.text;
    }
    EXPECT_EQ(res::Filled("%s und %s", {"nur eins"}), "nur eins und %s");
}

TEST(FilledText, RecorderTextsHaveTheirConversions) {
    EXPECT_EQ(res::Filled(res::LoadStr(res::str::RecorderServiceStatus), {"3", "12"}),
              "3 Server verbunden, 12 Ereignisse im Journal");
}

} // namespace
