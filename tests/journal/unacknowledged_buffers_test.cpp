// The notes of held but unacknowledged buffered events: a buffer sent again is matched
// against them event by event, across a restart of the program (a new object on the same
// file); what differs is stored whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "recording/unacknowledged_buffers.h"
#include "test_environment.h"

namespace {

using recording::CUnacknowledgedBuffers;

TagEvent Event(int n) {
    TagEvent event{};
    event.direction = 1;
    event.tagId[0] = static_cast<std::uint8_t>(n);
    event.year = 26;
    event.month = 12;
    event.day = 24;
    event.second = static_cast<std::uint8_t>(n % 60);
    return event;
}

class UnacknowledgedBuffersTest : public ::testing::Test {
protected:
    std::string path = testenv::MakeTempDir("unacked") + "/ds.journal.unacknowledged";
    std::vector<int> stored;

    CUnacknowledgedBuffers::Hold Store() {
        return [this](const TagEvent& event, const std::function<void()>&) {
            stored.push_back(event.tagId[0]);
            return 1;
        };
    }
    // Fetch number of host:1 with the events numbered in fetch, then its end.
    void Fetch(CUnacknowledgedBuffers& notes, const std::string& host, unsigned number,
               const std::vector<int>& fetch) {
        for (const int n : fetch) {
            EXPECT_EQ(notes.Deliver(host, 1, number, Event(n), Store()), 1);
        }
        notes.EndOfFetch(host, 1, number, Store());
    }
};

TEST_F(UnacknowledgedBuffersTest, ABufferSentAgainIsStoredOnlyWhereItDiffers) {
    struct Case {
        const char* what;
        std::vector<int> before; // held, then the program was killed
        std::vector<int> again;  // the buffer the next run gets
        std::vector<int> stored; // what that run stores
    };
    const Case cases[] = {
        {"the same buffer", {1, 2, 3}, {1, 2, 3}, {}},
        {"the same and more", {1, 2, 3}, {1, 2, 3, 4, 5}, {4, 5}},
        {"a new buffer", {1, 2, 3}, {7, 8}, {7, 8}},
        {"differs after two", {1, 2, 3}, {1, 2, 9}, {1, 2, 9}},
        {"shorter", {1, 2, 3}, {1, 2}, {1, 2}},
        {"empty", {1, 2, 3}, {}, {}},
        {"nothing noted", {}, {1, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(path.c_str());
        {
            CUnacknowledgedBuffers first;
            ASSERT_TRUE(first.Open(path));
            for (const int n : c.before) {
                first.Deliver("Host", 1, 1, Event(n), Store());
            }
        }
        stored.clear();
        CUnacknowledgedBuffers second;
        ASSERT_TRUE(second.Open(path));
        EXPECT_EQ(second.Noted("host", 1), c.before.size()) << "host names in any case";
        Fetch(second, "Host", 1, c.again);
        EXPECT_EQ(stored, c.stored);
        // Whatever was sent is noted now, until the server's 770 answer.
        const std::size_t sent = c.again.empty() ? 0 : std::max(c.again.size(), c.stored.size());
        EXPECT_EQ(second.Noted("Host", 1), sent);
        second.Acknowledged("Host", 1);
        EXPECT_EQ(second.Noted("Host", 1), 0u);
        EXPECT_EQ(testenv::ReadFile(path), "VELTRANA-UNACKNOWLEDGED 1\n");
    }
}

TEST_F(UnacknowledgedBuffersTest, NotesAreKeptPerServerAndForgottenWithTheServersAnswer) {
    {
        CUnacknowledgedBuffers first;
        ASSERT_TRUE(first.Open(path));
        first.Deliver("a", 1, 1, Event(1), Store());
        first.Deliver("a", 2, 1, Event(2), Store());
        first.Acknowledged("a", 1);
        first.Deliver("a", 2, 1, Event(3), Store());
    }
    CUnacknowledgedBuffers second;
    ASSERT_TRUE(second.Open(path));
    EXPECT_EQ(second.Noted("a", 1), 0u);
    EXPECT_EQ(second.Noted("a", 2), 2u);
    stored.clear();
    for (const int n : {2, 3, 4}) {
        second.Deliver("a", 2, 1, Event(n), Store());
    }
    second.Deliver("a", 1, 1, Event(1), Store());
    EXPECT_EQ(stored, std::vector<int>({4, 1}));
}

TEST_F(UnacknowledgedBuffersTest, ANewFetchOfTheSameRunStartsMatchingAgain) {
    CUnacknowledgedBuffers notes;
    ASSERT_TRUE(notes.Open(path));
    // The connection broke after two events; the next fetch sends them again.
    notes.Deliver("h", 1, 1, Event(1), Store());
    notes.Deliver("h", 1, 1, Event(2), Store());
    Fetch(notes, "h", 2, {1, 2, 3});
    EXPECT_EQ(stored, std::vector<int>({1, 2, 3}));
    EXPECT_EQ(notes.Noted("h", 1), 3u);
}

TEST_F(UnacknowledgedBuffersTest, DamagedNotesStoreRatherThanDrop) {
    {
        CUnacknowledgedBuffers first;
        ASSERT_TRUE(first.Open(path));
        first.Deliver("h", 1, 1, Event(1), Store());
        first.Deliver("h", 1, 1, Event(2), Store());
    }
    std::string text = testenv::ReadFile(path);
    const std::string torn = text.substr(0, text.size() - 5);
    struct Case {
        const char* what;
        std::string file;
        std::size_t noted;
    };
    const Case cases[] = {
        {"a torn last line is cut", torn, 1},
        {"a line of bad hex", torn.substr(0, torn.rfind('\n') + 1) + "H\tzz\t00\n", 1},
        {"no notes at all", "something else\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testenv::WriteFile(path, c.file));
        CUnacknowledgedBuffers again;
        ASSERT_TRUE(again.Open(path));
        EXPECT_EQ(again.Noted("h", 1), c.noted);
        stored.clear();
        again.Deliver("h", 1, 1, Event(1), Store());
        again.Deliver("h", 1, 1, Event(2), Store());
        EXPECT_EQ(stored, c.noted == 1 ? std::vector<int>({2}) : std::vector<int>({1, 2}));
        // Written after the cut, the notes are read back whole.
        again.Close();
        ASSERT_TRUE(again.Open(path));
        EXPECT_EQ(again.Noted("h", 1), 2u);
    }
}

// Forgotten notes pile up while other servers keep theirs; the file is rewritten with the
// live ones only, and they are read back as before.
TEST_F(UnacknowledgedBuffersTest, AFileOfMostlyForgottenNotesShrinksToTheLiveOnes) {
    {
        CUnacknowledgedBuffers notes;
        ASSERT_TRUE(notes.Open(path));
        notes.Deliver("kept", 1, 1, Event(1), Store());
        for (unsigned fetch = 1; fetch <= 20; ++fetch) {
            for (int n = 0; n < 100; ++n) {
                notes.Deliver("busy", 1, fetch, Event(n + 2), Store());
            }
            notes.Acknowledged("busy", 1);
        }
        notes.Deliver("busy", 1, 21, Event(200), Store());
    }
    EXPECT_LT(testenv::ReadFile(path).size(), 64u * 1024);
    CUnacknowledgedBuffers again;
    ASSERT_TRUE(again.Open(path));
    EXPECT_EQ(again.Noted("kept", 1), 1u);
    EXPECT_EQ(again.Noted("busy", 1), 1u);
    stored.clear();
    again.Deliver("kept", 1, 1, Event(1), Store());
    again.Deliver("busy", 1, 1, Event(200), Store());
    EXPECT_TRUE(stored.empty());
}

} // namespace
