// The event journal file: its line form keeps every field exactly, entries survive a
// reopen (as after a crash) until they are marked stored, and a torn or foreign line
// neither stops the replay nor is stored.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QString>

#include "recording/event_journal.h"
#include "recording/journal_entry.h"
#include "recording/unacknowledged_buffers.h"
#include "test_environment.h"

namespace {

// Class 2 and direction '+' are fixed. Nothing is checked here, so a test can pass an impossible
// date or an oversized host and have it written like a good entry; the refusal then comes when the
// line is read back.
JournalEntry Entry(const std::string& host, int port, const char* tag, const char* time,
                   int filterSet = 7, const std::string& comment = "Tor 1") {
    JournalEntry entry;
    entry.host = host;
    entry.port = port;
    entry.eventClass = 2;
    entry.comment = comment;
    std::strcpy(entry.row.tagId, tag);
    std::strcpy(entry.row.recorded, time);
    entry.row.direction = '+';
    entry.row.filterSet = filterSet;
    return entry;
}

// Reads up to 1000 waiting entries from the stored position onward, oldest first. Reading does not
// move that position, so a test may call this repeatedly and see the same tags until MarkStored or
// SetStoredPosition changes what waits.
std::vector<std::string> PendingTags(CEventJournal& journal) {
    std::vector<CEventJournal::Pending> pending;
    journal.ReadPending(1000, pending);
    std::vector<std::string> tags;
    for (const auto& p : pending) {
        tags.push_back(p.entry.row.tagId);
    }
    return tags;
}

// The host holds a tab and a backslash and the comment holds CR and LF, the characters that would
// otherwise split a field or a line. They have to be encoded on writing and come back unchanged on
// parsing.
TEST(JournalLine, KeepsEveryFieldExactlyAlsoWithTabsAndLineBreaksInTexts) {
    const JournalEntry entry =
        Entry("Halle\t3\\Nord", 2683, "0807060504030201", "2007-03-05 14:07:09", 200, "Tor\r\n'2'");
    std::string line;
    AppendJournalLine(entry, line);
    ASSERT_EQ(line.back(), '\n');
    // The first LF found is also the last character, which proves that the LF inside the comment
    // was not written raw.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
    // The row's fields stand as plain text between tabs, in the order tag, time, direction, filter
    // set.
    EXPECT_NE(line.find("\t0807060504030201\t2007-03-05 14:07:09\t+\t200\t"), std::string::npos)
        << line;

    JournalEntry read;
    // ParseJournalLine takes the line without its LF, so the last character is dropped before the
    // call, here and in the tests below.
    ASSERT_TRUE(ParseJournalLine(line.substr(0, line.size() - 1), read));
    EXPECT_EQ(read.host, entry.host);
    EXPECT_EQ(read.port, 2683);
    EXPECT_EQ(read.eventClass, 2);
    EXPECT_EQ(read.comment, entry.comment);
    EXPECT_STREQ(read.row.tagId, "0807060504030201");
    EXPECT_STREQ(read.row.recorded, "2007-03-05 14:07:09");
    EXPECT_EQ(read.row.direction, '+');
    EXPECT_EQ(read.row.filterSet, 200);
}

// From the third line on, each sample spoils one part of an otherwise good event line. An empty
// comment is allowed, but the tab before it is not optional: the first of these samples ends after
// the filter set and so is one field short. The filter set has to fit a byte, so 256 fails while
// the 200 of the test above passes.
TEST(JournalLine, RefusesLinesThatAreNoEvent) {
    const char* lines[] = {
        "",
        "garbage",
        "E\thost\t2683\t2\t0807060504030201\t2007-03-05 14:07:09\t+\t1",    // no comment
        "E\thost\t99999\t2\t0807060504030201\t2007-03-05 14:07:09\t+\t1\t", // port
        "E\thost\t2683\t2\t08070605040302\t2007-03-05 14:07:09\t+\t1\t",    // short tag
        "E\thost\t2683\t2\t0807060504030201\t2007-03-05 14:07\t+\t1\t",     // time
        "E\thost\t2683\t2\t0807060504030201\t2007-03-05 14:07:09\t*\t1\t",  // direction
        "E\thost\t2683\t2\t0807060504030201\t2007-03-05 14:07:09\t+\t256\t",
        "E\thost\t2683\t2\t0807060504030201\t2007-03-05';--:09\t+\t1\t", // SQL in time
    };
    for (const char* line : lines) {
        JournalEntry entry;
        EXPECT_FALSE(ParseJournalLine(line, entry)) << line;
    }
}

// What a server's event could not be, or its registration not hold, is refused as well.
TEST(JournalLine, RefusesFieldsThatNoServerEventOrDevicesRowHolds) {
    struct Case {
        const char* what;
        std::string host;
        std::string time;
        std::string comment;
        bool readable;
    };
    // One character but two bytes in UTF-8. The 64 of them in the host take 128 bytes and the 80
    // in the comment take 160, yet both are accepted: the limits count characters, so a check on
    // byte length would wrongly refuse these events.
    const std::string umlaut = "\xC3\xA4";
    std::string wideHost;
    std::string wideComment;
    for (int i = 0; i < 64; ++i) {
        wideHost += umlaut;
    }
    for (int i = 0; i < 80; ++i) {
        wideComment += umlaut;
    }
    // Limits are tested from both sides where it matters: 2000 is read and 1999 is not, 29
    // February passes in 2024 and fails in 2023, and one more character than 64 or 80 is refused.
    // The host with the NUL byte is built with an explicit length of 3, because the literal alone
    // would end at the NUL and give the valid host "h".
    const Case cases[] = {
        {"month 13", "h", "2024-13-01 00:00:00", "", false},
        {"29 February outside a leap year", "h", "2023-02-29 00:00:00", "", false},
        {"31 April", "h", "2024-04-31 00:00:00", "", false},
        {"day 0", "h", "2024-04-00 00:00:00", "", false},
        {"hour 24", "h", "2024-04-01 24:00:00", "", false},
        {"second 60", "h", "2024-04-01 23:59:60", "", false},
        {"a year before 2000", "h", "1999-12-31 00:00:00", "", false},
        {"a year past 2255", "h", "2256-01-01 00:00:00", "", false},
        {"29 February of a leap year", "h", "2024-02-29 23:59:59", "", true},
        {"the first year", "h", "2000-01-01 00:00:00", "", true},
        {"64 characters of host", wideHost, "2024-01-01 00:00:00", wideComment, true},
        {"65 characters of host", wideHost + "x", "2024-01-01 00:00:00", "", false},
        {"81 characters of comment", "h", "2024-01-01 00:00:00", wideComment + "x", false},
        {"a megabyte of host", std::string(1 << 20, 'h'), "2024-01-01 00:00:00", "", false},
        {"a NUL byte in the host", std::string("h\0x", 3), "2024-01-01 00:00:00", "", false},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since the line itself may be a megabyte long or
        // contain a NUL.
        SCOPED_TRACE(c.what);
        const std::string line =
            "E\t" + c.host + "\t2683\t2\t0807060504030201\t" + c.time + "\t+\t1\t" + c.comment;
        JournalEntry entry;
        EXPECT_EQ(ParseJournalLine(line, entry), c.readable);
    }
}

// The kind decides what a replay does with a line. Event and Buffered lines are rows for the
// database; Note and Acknowledged lines are bookkeeping about buffers and must not be stored,
// although a Note carries a complete row as well.
TEST(JournalLine, TellsBufferedEventsTheirNotesAndAcknowledgementsApart) {
    const JournalEntry event = Entry("h", 7, "0807060504030201", "2007-03-05 14:07:09");
    struct Case {
        JournalLineKind kind;
        bool stored;
    };
    for (const Case c : {Case{JournalLineKind::Event, true}, Case{JournalLineKind::Buffered, true},
                         Case{JournalLineKind::Note, false}}) {
        std::string line;
        AppendJournalLine(c.kind, event.host, event.port, 1, "", event.row, line);
        JournalEntry read;
        ASSERT_TRUE(ParseJournalLine(line.substr(0, line.size() - 1), read)) << line;
        EXPECT_EQ(read.kind, c.kind);
        EXPECT_EQ(IsStoredKind(read.kind), c.stored);
        EXPECT_STREQ(read.row.tagId, "0807060504030201");
    }
    std::string line;
    // An acknowledgement names a server by host and port and has no row, so it is parsed by a
    // shorter form than the other kinds. Its host is encoded in the same way, as the tab in it
    // shows.
    AppendAcknowledgedLine("Halle\t1", 2683, line);
    JournalEntry read;
    ASSERT_TRUE(ParseJournalLine(line.substr(0, line.size() - 1), read)) << line;
    EXPECT_EQ(read.kind, JournalLineKind::Acknowledged);
    EXPECT_EQ(read.host, "Halle\t1");
    EXPECT_EQ(read.port, 2683);
    EXPECT_FALSE(IsStoredKind(read.kind));
    EXPECT_FALSE(ParseJournalLine("A\th", read)) << "no port";
    // All fields are valid here except the leading letter: an unknown kind is refused rather than
    // taken for an event.
    EXPECT_FALSE(
        ParseJournalLine("X\th\t1\t2\t0807060504030201\t2007-03-05 14:07:09\t+\t1\t", read));
}

// The folder itself is not created here, so the first Open of a test also has to make it.
std::string Folder(const std::string& name) {
    return testenv::MakeTempDir("journal") + "/" + name;
}

// The segment files of a journal folder, oldest first.
std::vector<std::string> Segments(const std::string& folder) {
    std::vector<std::string> files;
    // The order is that of the file names, so it is the order of age as long as later segments get
    // names that sort higher.
    for (const QString& name :
         QDir(QString::fromStdString(folder)).entryList({"*.journal"}, QDir::Files, QDir::Name)) {
        files.push_back(folder + "/" + name.toStdString());
    }
    return files;
}

// Gives the position just behind the given number of waiting entries, in the form that MarkStored
// and SetStoredPosition take. It counts from the current stored position, so the result for the
// same number changes once something is marked stored. With fewer entries waiting, or a number of
// 0, at() throws and the test fails.
CEventJournal::Position After(CEventJournal& journal, std::size_t entries) {
    std::vector<CEventJournal::Pending> pending;
    journal.ReadPending(entries, pending);
    return pending.at(entries - 1).end;
}

// MarkStored leaves a hint in the file, but the transaction it speaks of may not have survived in
// the database. The position read from the database therefore overrides the hint in both
// directions, back to entries already marked and forward past unmarked ones.
TEST(EventJournal, TheDatabasesPositionDecidesWhatWaitsNotTheFilesHint) {
    const std::string folder = Folder("dsn");
    CEventJournal::Position afterTwo;
    {
        CEventJournal journal;
        ASSERT_EQ(journal.Open(folder), CEventJournal::OpenResult::Opened);
        EXPECT_EQ(journal.PendingCount(), 0u);
        for (const char* tag : {"00000000000000A1", "00000000000000A2", "00000000000000A3"}) {
            ASSERT_TRUE(journal.Append(Entry("h", 1, tag, "2024-01-02 03:04:05")));
        }
        EXPECT_EQ(journal.PendingCount(), 3u);
        // Taken before anything is marked, so that it means the end of A2. After the MarkStored
        // below, the second waiting entry would be A3.
        afterTwo = After(journal, 2);
        ASSERT_TRUE(journal.MarkStored(After(journal, 1), 1));
        EXPECT_EQ(journal.PendingCount(), 2u);
    }
    // The block above has destroyed the first journal and with it the hold on the folder;
    // otherwise this Open would give Locked.
    CEventJournal journal;
    ASSERT_EQ(journal.Open(folder), CEventJournal::OpenResult::Opened);
    EXPECT_EQ(journal.PendingCount(), 2u) << "before the database is reached: the hint";
    EXPECT_EQ(PendingTags(journal),
              (std::vector<std::string>{"00000000000000A2", "00000000000000A3"}));
    // The commit of the first never reached the database: all three wait.
    journal.SetStoredPosition({});
    EXPECT_EQ(journal.PendingCount(), 3u);
    EXPECT_EQ(PendingTags(journal).size(), 3u);
    // Moves the start forward again: A1 and A2 count as stored and one of the three remains.
    journal.SetStoredPosition(afterTwo);
    EXPECT_EQ(journal.PendingCount(), 1u);
    EXPECT_EQ(PendingTags(journal), std::vector<std::string>{"00000000000000A3"});
    // A position of a journal made again since (a higher segment) stores nothing of this one.
    journal.SetStoredPosition({afterTwo.segment + 1000, 1});
    EXPECT_EQ(journal.PendingCount(), 3u);
}

// Both journals live in one process, so the lock has to work between two objects and not just
// between processes. POSIX record locks set with fcntl belong to the process and would let the
// second one in.
TEST(EventJournal, OneRecordingAtATimeHoldsTheFolder) {
    const std::string folder = Folder("locked");
    CEventJournal first;
    ASSERT_EQ(first.Open(folder), CEventJournal::OpenResult::Opened);
    CEventJournal second;
    EXPECT_EQ(second.Open(folder), CEventJournal::OpenResult::Locked);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_FALSE(second.Append(Entry("h", 1, "00000000000000A1", "2024-01-02 03:04:05")));
    // Closing gives up the folder, and the object that was turned away can be opened afterwards
    // without being made anew.
    first.Close();
    EXPECT_EQ(second.Open(folder), CEventJournal::OpenResult::Opened);
}

// The file ends up with A1, an unreadable complete line, A2 and the first 20 bytes of another A2
// line. The complete bad line is skipped and counted, while the tail without LF is cut off, so two
// events wait and one line is unreadable.
TEST(EventJournal, TornLastLineIsCutAndUnreadableLinesAreSkipped) {
    const std::string folder = Folder("torn");
    {
        CEventJournal journal;
        ASSERT_EQ(journal.Open(folder), CEventJournal::OpenResult::Opened);
        ASSERT_TRUE(journal.Append(Entry("h", 1, "00000000000000A1", "2024-01-02 03:04:05")));
    }
    const std::string path = Segments(folder).at(0);
    std::string text = testenv::ReadFile(path);
    text += "kaputt\n";
    std::string line;
    AppendJournalLine(Entry("h", 1, "00000000000000A2", "2024-01-02 03:04:05"), line);
    text += line;
    text += line.substr(0, 20); // the write that a kill cut short
    ASSERT_TRUE(testenv::WriteFile(path, text));

    CEventJournal journal;
    ASSERT_EQ(journal.Open(folder), CEventJournal::OpenResult::Opened);
    journal.SetStoredPosition({});
    EXPECT_EQ(journal.PendingCount(), 2u);
    std::vector<CEventJournal::Pending> pending;
    ASSERT_EQ(journal.ReadPending(10, pending), 2u);
    EXPECT_STREQ(pending[1].entry.row.tagId, "00000000000000A2");
    // The count is that of events, not of lines: the position passes three lines, but 2 is given
    // because the unreadable one was never counted as waiting.
    ASSERT_TRUE(journal.MarkStored(pending[1].end, 2));
    EXPECT_EQ(journal.PendingCount(), 0u);
    EXPECT_EQ(journal.UnreadableLines(), 1u);
    // Appended after the cut, the next line is read back whole.
    ASSERT_TRUE(journal.Append(Entry("h", 1, "00000000000000A3", "2024-01-02 03:04:05")));
    EXPECT_EQ(PendingTags(journal), std::vector<std::string>{"00000000000000A3"});
    // Written at the file offset from before the cut, the new line would leave a hole behind the
    // cut, which reads back as zero bytes.
    EXPECT_EQ(testenv::ReadFile(path).find('\0'), std::string::npos) << "no gap in the file";
}

// Append accepts all five entries, since it does not check them. On replay A2 fails for month 13,
// A3 for its megabyte of host and A4 for 29 February 2023, which leaves A1 and A5. The reader has
// to find the start of the next line behind the oversized one, or A4 and A5 would be lost with it.
TEST(EventJournal, LinesWithImpossibleFieldsAreSkippedAndCounted) {
    const std::string folder = Folder("edited");
    {
        CEventJournal journal;
        ASSERT_EQ(journal.Open(folder), CEventJournal::OpenResult::Opened);
        ASSERT_TRUE(journal.Append(Entry("h", 1, "00000000000000A1", "2024-01-02 03:04:05")));
        ASSERT_TRUE(journal.Append(Entry("h", 1, "00000000000000A2", "2024-13-01 03:04:05")));
        ASSERT_TRUE(journal.Append(
            Entry(std::string(1 << 20, 'h'), 1, "00000000000000A3", "2024-01-02 03:04:05")));
        ASSERT_TRUE(journal.Append(Entry("h", 1, "00000000000000A4", "2023-02-29 03:04:05")));
        ASSERT_TRUE(journal.Append(Entry("h", 1, "00000000000000A5", "2024-01-02 03:04:05")));
    }
    CEventJournal journal;
    ASSERT_EQ(journal.Open(folder), CEventJournal::OpenResult::Opened);
    journal.SetStoredPosition({});
    std::vector<CEventJournal::Pending> pending;
    ASSERT_EQ(journal.ReadPending(10, pending), 2u);
    EXPECT_STREQ(pending[1].entry.row.tagId, "00000000000000A5");
    EXPECT_EQ(journal.UnreadableLines(), 3u);
    // Marking the end of A5 also passes the three refused lines in between, so they do not hold up
    // the journal.
    ASSERT_TRUE(journal.MarkStored(pending[1].end, 2));
    EXPECT_EQ(journal.PendingCount(), 0u);
}

// A line without its LF is held to the journal's line bound while it is read: a file of
// one endless line takes no more memory than that, and is no entry.
TEST(EventJournal, ALineWithoutItsEndIsNeverAnEntry) {
    const std::string folder = Folder("endless");
    {
        CEventJournal journal;
        ASSERT_EQ(journal.Open(folder), CEventJournal::OpenResult::Opened);
    }
    const std::string path = Segments(folder).at(0);
    std::string line;
    AppendJournalLine(Entry("h", 1, "00000000000000A1", "2024-01-02 03:04:05"), line);
    // Without its LF the good event runs on into 5000 blanks. The whole run is one unreadable
    // line, and the event at its start must not be taken out of it.
    line.pop_back();
    ASSERT_TRUE(
        testenv::WriteFile(path, testenv::ReadFile(path) + line + std::string(5000, ' ') + "\n"));
    CEventJournal journal;
    ASSERT_EQ(journal.Open(folder), CEventJournal::OpenResult::Opened);
    journal.SetStoredPosition({});
    EXPECT_TRUE(PendingTags(journal).empty());
    EXPECT_EQ(journal.UnreadableLines(), 1u);
    // Closed before the file is changed from outside; the same object is opened again below and
    // has to start afresh from what is on disk.
    journal.Close();

    // 256 MiB without a line feed (a sparse file: zero bytes that take no disk): read
    // without the bound, the line alone would raise the process's peak by that much.
    constexpr off_t kEndless = 256 << 20;
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Extending from the current end keeps the existing lines and puts the zero bytes behind
        // them.
        const off_t end = ::lseek(fd, 0, SEEK_END);
        ASSERT_EQ(::ftruncate(fd, end + kEndless), 0);
        ::close(fd);
    }
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    ASSERT_EQ(journal.Open(folder), CEventJournal::OpenResult::Opened);
    journal.SetStoredPosition({});
    EXPECT_TRUE(PendingTags(journal).empty());
    journal.Close();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is the peak of the process and does not fall again, so the difference is what this
    // replay added to it. Linux counts it in kilobytes, hence the factor 1024. The limit is a
    // quarter of the line, 64 MiB, which leaves room for ordinary allocations but not for the
    // line.
    EXPECT_LT((after.ru_maxrss - before.ru_maxrss) * 1024L, kEndless / 4)
        << "the endless line was held in memory";
}

// A kill between cutting a file and writing its first line, or a damaged first line, never
// drops what waits: the file is read from its first complete line and the database says
// what is stored.
TEST(EventJournal, ADamagedFirstLineOrAHintPastTheEndDropsNothing) {
    struct Case {
        const char* what;
        std::string first;
    };
    const Case cases[] = {
        {"a hint past the end", "VELTRANA-JOURNAL 2 stored-hint 00000000000099999999"},
        {"a damaged first line", "VELTRANA-JOURNAL 2 st\x01red-hint 0000000000000005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = Folder("damaged");
        {
            CEventJournal journal;
            ASSERT_EQ(journal.Open(folder), CEventJournal::OpenResult::Opened);
            for (const char* tag : {"00000000000000A1", "00000000000000A2"}) {
                ASSERT_TRUE(journal.Append(Entry("h", 1, tag, "2024-01-02 03:04:05")));
            }
        }
        const std::string path = Segments(folder).at(0);
        const std::string text = testenv::ReadFile(path);
        // The rest is taken from the LF onward, so just the first line is exchanged and both
        // events stay complete.
        ASSERT_TRUE(testenv::WriteFile(path, c.first + text.substr(text.find('\n'))));
        CEventJournal journal;
        ASSERT_EQ(journal.Open(folder), CEventJournal::OpenResult::Opened);
        // The damage is reported as a finding and does not make Open fail; recording can go on
        // with the events that are there.
        EXPECT_FALSE(journal.OpenFindings().empty());
        journal.SetStoredPosition({});
        EXPECT_EQ(PendingTags(journal),
                  (std::vector<std::string>{"00000000000000A1", "00000000000000A2"}));
    }
}

// Renewal replaces a segment that has grown past kRenewAbove and is stored completely by a small
// new one. Buffered events that are not yet acknowledged must outlive this as notes, or a restart
// would no longer know which events of the buffer it already has.
TEST(EventJournal, AWhollyStoredGrownSegmentIsRenewedWithItsOpenNotes) {
    const std::string folder = Folder("renew");
    recording::CUnacknowledgedBuffers notes;
    CEventJournal journal;
    ASSERT_EQ(journal.Open(folder, &notes), CEventJournal::OpenResult::Opened);
    JournalEntry buffered = Entry("buffered", 5, "00000000000000B1", "2024-01-02 03:04:05");
    buffered.kind = JournalLineKind::Buffered;
    ASSERT_TRUE(journal.Append(buffered));
    // Enters the event into the object that the journal was opened with, which makes it an open
    // note that the renewal has to carry over.
    notes.Replay(buffered);
    // Starts at 1 because the buffered event is itself stored and counts among the waiting ones;
    // MarkStored below needs the full number.
    std::size_t appended = 1;
    while (journal.SizeInBytes() <= CEventJournal::kRenewAbove) {
        ASSERT_TRUE(journal.Append(Entry("h", 1, "00000000000000A1", "2024-01-02 03:04:05")));
        ++appended;
    }
    const std::vector<std::string> before = Segments(folder);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_TRUE(journal.MarkStored(journal.EndPosition(), appended));
    // The appending thread renews it, at its next flush or append.
    EXPECT_EQ(Segments(folder), before);
    ASSERT_TRUE(journal.Flush());
    const std::vector<std::string> after = Segments(folder);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0], before[0]);
    // The events are gone with the old segment; what is left is the first line and the one note.
    EXPECT_LT(journal.SizeInBytes(), 1024u);
    EXPECT_EQ(journal.PendingCount(), 0u);
    journal.Close();

    recording::CUnacknowledgedBuffers reread;
    ASSERT_EQ(journal.Open(folder, &reread), CEventJournal::OpenResult::Opened);
    EXPECT_EQ(reread.Noted("buffered", 5), 1u) << "the note went over into the new segment";
    // Even with nothing counted as stored, no event comes back: the old segment is gone, and the
    // new one holds no line of a stored kind.
    journal.SetStoredPosition({});
    EXPECT_EQ(journal.PendingCount(), 0u) << "a note is nothing to store";
}

TEST(EventJournal, AJournalOfTheOlderLayoutIsTakenOverFromWhereItWasStored) {
    const std::string folder = Folder("adopt");
    const std::string older = testenv::MakeTempDir("journal-older") + "/DSN.journal";
    std::string lines;
    for (const char* tag : {"00000000000000A1", "00000000000000A2", "00000000000000A3"}) {
        AppendJournalLine(Entry("h", 1, tag, "2024-01-02 03:04:05"), lines);
    }
    const std::string header = "VELTRANA-JOURNAL 1 replayed-up-to ";
    // The header text is followed by 20 digits and an LF, 21 characters. With its 34 characters
    // the first event starts at offset 55.
    const std::size_t firstLine = header.size() + 21;
    // The offset of the byte behind the LF of A1, counted from the start of the file. Written into
    // the header, it says that A1 is stored and that A2 and A3 still wait.
    const std::size_t afterFirst = firstLine + lines.find('\n') + 1;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%020zu\n", afterFirst);
    ASSERT_TRUE(testenv::WriteFile(older, header + digits + lines));
    // The companion file has no notes in it, but it has to be removed together with the journal it
    // belongs to.
    ASSERT_TRUE(testenv::WriteFile(older + ".unacknowledged", "VELTRANA-UNACKNOWLEDGED 1\n"));

    CEventJournal journal;
    ASSERT_EQ(journal.Open(folder), CEventJournal::OpenResult::Opened);
    ASSERT_TRUE(journal.Append(Entry("h", 1, "00000000000000B1", "2024-01-02 03:04:05")));
    ASSERT_TRUE(journal.Adopt(older));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(older)));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(older + ".unacknowledged")));
    EXPECT_FALSE(journal.Adopt(older)) << "taken once";
    ASSERT_TRUE(journal.Append(Entry("h", 1, "00000000000000C1", "2024-01-02 03:04:05")));
    // Counting nothing as stored does not bring A1 back, because it was not taken over. A2 and A3
    // stand where Adopt appended them, behind B1, which was already waiting, and ahead of C1.
    journal.SetStoredPosition({});
    EXPECT_EQ(PendingTags(journal),
              (std::vector<std::string>{"00000000000000B1", "00000000000000A2", "00000000000000A3",
                                        "00000000000000C1"}));
    EXPECT_EQ(journal.PendingCount(), 4u);
}

TEST(EventJournal, UnwritablePlacesFailWithTheirReason) {
    const std::string dir = testenv::MakeTempDir("journal-fail");
    ASSERT_TRUE(testenv::WriteFile(dir + "/file", "x"));
    CEventJournal inFile;
    // A path that leads through a regular file cannot be created by any user, root included, so
    // the failure does not depend on the permissions the test runs with.
    EXPECT_EQ(inFile.Open(dir + "/file/sub"), CEventJournal::OpenResult::Failed);
    EXPECT_TRUE(inFile.Failed());
    EXPECT_FALSE(inFile.Append(Entry("h", 1, "00000000000000A1", "2024-01-02 03:04:05")));
}

} // namespace
