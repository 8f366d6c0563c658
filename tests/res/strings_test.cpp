/*
 * Spot checks of the German string table: single entries word for word, entries that pack several
 * fields into one string, and ids that have no entry. Packed entries are cut by a local splitter
 * that keeps empty fields, so a field's position counts as well as its text. HasStr is asked too,
 * because LoadStr answers an unknown id with an empty string.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "res/strings.h"

using res::HasStr;
using res::LoadStr;

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    // getline gives no part after a separator at the very end, so that empty field is added here:
    // "a|" becomes "a" and "". An empty text gives no parts at all.
    if (!text.empty() && text.back() == separator) {
        parts.emplace_back();
    }
    return parts;
}

struct Sample {
    unsigned id;
    const char* text;
};

} // namespace

TEST(Strings, SampleEntriesReadAsWritten) {
    const Sample samples[] = {
        {57344, "Veltrana"},
        {57345, "Bereit"},
        {129, "Veltrana - Ereigniserfassung l\u00e4uft."},
        {226, "Die ausgew\u00e4hlte Datei entspricht nicht dem erwarteten Format."},
        {227, "Die angegebene Datenquelle existiert nicht."},
        {327, "Namensaufl\u00f6sung..."},
        {330, "%d gepufferte Ereignisse, %d direkt gemeldete, %d ung\u00fcltig"},
        {516, "Zeit\u00fcberschreitung beim Verbindungsaufbau"},
        {32775, "Schlie\u00dft einzelne Ger\u00e4te von der Verwendung aus, ohne sie aus der "
                "Liste zu entfernen.\nGer\u00e4t (de-)aktivieren"},
        {32778, "Fragt beim Verbinden mit der Datenbank nach Anmeldeinformationen."},
        {32780, "Name der zu verwendenden ODBC-Datenquelle.\nODBC-Datenquelle"},
        {57601, "\u00d6ffnet ein bestehendes Dokument.\n\u00d6ffnen"},
        {59137, "UF"},
    };
    for (const Sample& s : samples) {
        EXPECT_TRUE(HasStr(s.id)) << s.id;
        EXPECT_EQ(LoadStr(s.id), s.text) << s.id;
    }
}

TEST(Strings, DocumentStringHasItsSevenFields) {
    const std::vector<std::string> expected = {"Veltrana",
                                               "",
                                               "Veltrana",
                                               "Konfigurationsdateien (*.ini)",
                                               ".ini",
                                               "Veltrana.Document",
                                               "Konfigurationsdatei"};
    // The empty second field must keep its place, or the five after it would move up by one.
    EXPECT_EQ(Split(LoadStr(128), '\n'), expected);
}

TEST(Strings, ColumnTitlesSplitIntoEightWithAnEmptyFirst) {
    const std::vector<std::string> expected = {
        "", "Adresse", "Port", "Passwort?", "Ereignisse", "Intervall", "Beschreibung", "Status"};
    // The text starts with the separator, which is what makes the first title empty.
    EXPECT_EQ(Split(LoadStr(192), '|'), expected);
}

TEST(Strings, EventClassNamesFollowTheirBaseNumber) {
    // The id is 287 plus the class number, so class 2 is read from entry 289.
    EXPECT_EQ(LoadStr(287 + 1), "gepufferte");
    EXPECT_EQ(LoadStr(287 + 2), "direkt gemeldete");
    EXPECT_EQ(LoadStr(287 + 3), "alle");
    // Classes 0 and 4 have no name: the list shows an empty cell for them.
    EXPECT_FALSE(HasStr(287 + 0));
    EXPECT_FALSE(HasStr(287 + 4));
}

TEST(Strings, UnknownIdsAreEmpty) {
    // 555 is the tray icon id, whose tooltip must come out empty.
    for (unsigned id : {0u, 329u, 555u, 32789u, 65535u, 100000u}) {
        // 329 is a gap inside the used range, between 327 and 330; 100000 does not even fit into
        // 16 bits and must not be cut down to another id.
        EXPECT_FALSE(HasStr(id)) << id;
        EXPECT_EQ(LoadStr(id), "") << id;
    }
}
