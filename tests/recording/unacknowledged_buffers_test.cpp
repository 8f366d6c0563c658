// The notes of held but unacknowledged buffered events: a buffer sent again is matched
// against them event by event, across a restart of the program (the journal read again by
// new notes), and what differs is held whole. The notes are the journal's own lines.
#include <gtest/gtest.h>

#include <QDir>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "db/event_row.h"
#include "recording/event_journal.h"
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

// One run of the program: its notes and its journal, which holds them.
struct ProgramRun {
    explicit ProgramRun(const std::string& folder) {
        notes.SetForget(
            [this](const std::string& host, int port) { journal.AppendAcknowledged(host, port); });
        opened = journal.Open(folder, &notes) == CEventJournal::OpenResult::Opened;
    }
    CUnacknowledgedBuffers notes;
    CEventJournal journal;
    bool opened = false;
};

class UnacknowledgedBuffersTest : public ::testing::Test {
protected:
    std::string folder = testenv::MakeTempDir("unacked") + "/journal";
    std::vector<int> stored;
    bool holdFails = false;

    // The hold of the recording: the event into the journal as a buffered event.
    CUnacknowledgedBuffers::Hold Store(ProgramRun& run, const std::string& host, int port) {
        return [this, &run, host, port](const TagEvent& event) {
            if (holdFails || !run.journal.Append(JournalLineKind::Buffered, host, port, 1, "",
                                                 MakeEventRow(-1, event))) {
                return 0;
            }
            stored.push_back(event.tagId[0]);
            return 1;
        };
    }
    void Deliver(ProgramRun& run, const std::string& host, int port, unsigned fetch, int n) {
        run.notes.Deliver(host, port, fetch, Event(n), Store(run, host, port));
    }
    // Fetch number of host:1 with the events numbered in fetch, then its end.
    void Fetch(ProgramRun& run, const std::string& host, unsigned number,
               const std::vector<int>& fetch) {
        for (const int n : fetch) {
            EXPECT_EQ(run.notes.Deliver(host, 1, number, Event(n), Store(run, host, 1)), 1);
        }
        run.notes.EndOfFetch(host, 1, number, Store(run, host, 1));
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
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string journalFolder = folder + std::to_string(++round);
        {
            ProgramRun first(journalFolder);
            ASSERT_TRUE(first.opened);
            for (const int n : c.before) {
                Deliver(first, "Host", 1, 1, n);
            }
        }
        stored.clear();
        ProgramRun second(journalFolder);
        ASSERT_TRUE(second.opened);
        EXPECT_EQ(second.notes.Noted("host", 1), c.before.size()) << "host names in any case";
        Fetch(second, "Host", 1, c.again);
        EXPECT_EQ(stored, c.stored);
        // Whatever was sent is noted now, until the server's 770 answer.
        const std::size_t sent = c.again.empty() ? 0 : std::max(c.again.size(), c.stored.size());
        EXPECT_EQ(second.notes.Noted("Host", 1), sent);
        second.notes.Acknowledged("Host", 1);
        EXPECT_EQ(second.notes.Noted("Host", 1), 0u);
        second.journal.Close();
        ProgramRun third(journalFolder);
        EXPECT_EQ(third.notes.Noted("Host", 1), 0u) << "the answer is in the journal too";
    }
}

TEST_F(UnacknowledgedBuffersTest, NotesAreKeptPerServerAndForgottenWithTheServersAnswer) {
    {
        ProgramRun first(folder);
        Deliver(first, "a", 1, 1, 1);
        Deliver(first, "a", 2, 1, 2);
        first.notes.Acknowledged("a", 1);
        Deliver(first, "a", 2, 1, 3);
    }
    ProgramRun second(folder);
    EXPECT_EQ(second.notes.Noted("a", 1), 0u);
    EXPECT_EQ(second.notes.Noted("a", 2), 2u);
    stored.clear();
    for (const int n : {2, 3, 4}) {
        Deliver(second, "a", 2, 1, n);
    }
    Deliver(second, "a", 1, 1, 1);
    EXPECT_EQ(stored, std::vector<int>({4, 1}));
}

TEST_F(UnacknowledgedBuffersTest, ANewFetchOfTheSameRunStartsMatchingAgain) {
    ProgramRun run(folder);
    // The connection broke after two events; the next fetch sends them again.
    Deliver(run, "h", 1, 1, 1);
    Deliver(run, "h", 1, 1, 2);
    Fetch(run, "h", 2, {1, 2, 3});
    EXPECT_EQ(stored, std::vector<int>({1, 2, 3}));
    EXPECT_EQ(run.notes.Noted("h", 1), 3u);
}

// An event that could not be held is noted nowhere: sent again, it is held then.
TEST_F(UnacknowledgedBuffersTest, AHoldThatFailsLeavesNoNote) {
    {
        ProgramRun first(folder);
        Deliver(first, "h", 1, 1, 1);
        holdFails = true;
        EXPECT_EQ(first.notes.Deliver("h", 1, 1, Event(2), Store(first, "h", 1)), 0);
        EXPECT_EQ(first.notes.Noted("h", 1), 1u);
        holdFails = false;
    }
    stored.clear();
    ProgramRun second(folder);
    EXPECT_EQ(second.notes.Noted("h", 1), 1u);
    Fetch(second, "h", 1, {1, 2});
    EXPECT_EQ(stored, std::vector<int>({2}));
}

TEST_F(UnacknowledgedBuffersTest, ATornNoteHoldsItsEventAgainRatherThanDropIt) {
    {
        ProgramRun first(folder);
        Deliver(first, "h", 1, 1, 1);
        Deliver(first, "h", 1, 1, 2);
    }
    std::vector<std::string> files;
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList({"*.journal"})) {
        files.push_back(folder + "/" + name.toStdString());
    }
    ASSERT_EQ(files.size(), 1u);
    const std::string text = testenv::ReadFile(files[0]);
    ASSERT_TRUE(testenv::WriteFile(files[0], text.substr(0, text.size() - 5)));
    stored.clear();
    ProgramRun again(folder);
    EXPECT_EQ(again.notes.Noted("h", 1), 1u);
    Fetch(again, "h", 1, {1, 2});
    EXPECT_EQ(stored, std::vector<int>({2}));
}

} // namespace
