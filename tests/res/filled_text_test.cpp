/*
 * Checks how values are put into texts with %s and %d conversions, first on literal texts and then
 * on the German texts loaded from the resources. Both tests walk a table of cases and compare the
 * whole filled text, so a changed resource wording or a lost conversion shows up with its case.
 */
#include <gtest/gtest.h>

#include <initializer_list>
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
        // Two values are passed in every case, so "ohne" also shows that surplus values are
        // ignored.
        EXPECT_EQ(res::Filled(c.text, {c.first, c.second}), c.filled) << c.text;
    }
    // With too few values the conversions left over stay in the text as they are.
    EXPECT_EQ(res::Filled("%s und %s", {"nur eins"}), "nur eins und %s");
}

// Values arrive as finished text: "4.210" keeps its thousands point because filling does no number
// formatting.
TEST(FilledText, RecorderTextsHaveTheirConversions) {
    struct Case {
        unsigned id;
        std::initializer_list<std::string> values;
        const char* filled;
    };
    for (const Case& c : {
             Case{res::str::RecorderStatusReady,
                  {"3", "12"},
                  "Bereit – 3 Server verbunden, 12 Ereignisse im Journal"},
             Case{res::str::RecorderStatusUnreachable,
                  {"12:03", "4.210", "3"},
                  "Datenbank nicht erreichbar seit 12:03 – 4.210 Ereignisse im Journal, 3 Server "
                  "verbunden"},
             Case{res::str::RecorderMoreServerChanges,
                  {"0", "30"},
                  "Dazu 0 weitere Server verbunden und 30 weitere verloren."},
             Case{res::str::RecorderFolderUnwritable,
                  {"/a", "Journal", "Not a directory"},
                  "Der Ordner /a (Journal) kann nicht angelegt oder beschrieben werden: Not a "
                  "directory"},
         }) {
        EXPECT_EQ(res::Filled(res::LoadStr(c.id), c.values), c.filled) << c.id;
    }
}

} // namespace
