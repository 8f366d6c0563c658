// The import's walk through an export's lines, with the lines and the stored events kept
// in memory: what is stored under which line, what is skipped, and where it stops.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "config/rfid_server.h"
#include "event/tag_event.h"
#include "transfer/event_import.h"
#include "transfer/import_sources.h"

using transfer::ImportResult;

namespace {

// Runs ReadImportLines on lines from a vector, with a sink that keeps the events in place of a
// database. The first line has to be a header, whose server is registered with the sink; each
// later line that holds an event is added to a batch together with its line number. A batch is
// written when it is full, and what remains is written at the end. Failures of reading,
// registering and inserting are set on the two classes, while cancelling and a lost connection are
// set off from the progress report.
class MemoryLines : public transfer::ImportLineSource {
public:
    explicit MemoryLines(std::vector<std::string> lines) : lines(std::move(lines)) {
        // Within the constructor, lines alone would mean the parameter, which has already been
        // moved from, so the member needs this->.
        for (const std::string& line : this->lines) {
            // The stored lines have no line ends; the 2 stands for the CR LF each would have in a
            // file, as in ReadLine's count.
            size += line.size() + 2;
        }
    }
    // ReadLine fails with EIO instead of handing out line failingLine (counted from 1).
    std::size_t failingLine = 0;

    bool ReadLine(std::string& line) override {
        // As next counts the lines already handed out, next + 1 is the line asked for. A
        // failingLine of 1 hits the header, and 0 never matches. Once set, failed stays set and no
        // further line is given out.
        if (next + 1 == failingLine) {
            failed = true;
        }
        if (failed || next >= lines.size()) {
            return false;
        }
        line = lines[next++];
        read += line.size() + 2;
        return true;
    }
    bool Failed() const override { return failed; }
    int LastError() const override { return EIO; }
    std::uint64_t Size() const override { return size; }
    std::uint64_t BytesRead() const override { return read; }

private:
    std::vector<std::string> lines;
    std::size_t next = 0;
    bool failed = false;
    std::uint64_t size = 0;
    std::uint64_t read = 0;
};

// Stores the events of each batch in order up to the failing line.
class MemorySink : public transfer::ImportEventSink {
public:
    // Large enough that a short test gets by with a single write at the end.
    std::size_t capacity = 1000;
    // What RegisterDevice answers; -1 makes the import take the registration as failed.
    int deviceId = 7;
    long failingLine = 0;
    bool connected = true;
    RfidServer device;
    std::vector<long> storedLines;
    std::vector<TagEvent> storedEvents;
    std::vector<std::size_t> writes;

    int RegisterDevice(const RfidServer& registered) override {
        device = registered;
        return deviceId;
    }
    void Add(const TagEvent& event, long line) override { batch.push_back({event, line}); }
    bool IsFull() const override { return batch.size() >= capacity; }
    bool IsEmpty() const override { return batch.empty(); }
    bool Write() override {
        writes.push_back(batch.size());
        bool written = true;
        for (const auto& [event, line] : batch) {
            if (line == failingLine) {
                failed = line;
                written = false;
                break;
            }
            storedEvents.push_back(event);
            storedLines.push_back(line);
        }
        batch.clear();
        return written;
    }
    long Stored() const override { return static_cast<long>(storedLines.size()); }
    long FailedLine() const override { return failed; }
    bool IsConnected() const override { return connected; }

private:
    std::vector<std::pair<TagEvent, long>> batch;
    long failed = 0;
};

// The device fields are description, host, port and class letter; the letter a arrives as
// eventClass 3.
const std::string kHeader = "TagID\tRecorded\tDirection\tFilterset\tTor 1\tLager.example\t2690\ta";
const std::string kEvent = "0807060504030201\t2007-03-05 14:07:09\t+\t200";
const std::string kGoing = "00000000000000AB\t2020-01-02 03:04:05\t-\t7";

} // namespace

TEST(ImportInMemoryTest, TheHeaderDecidesWhetherAnyLineIsRead) {
    // Four cases have a good event behind the header's place or could have one read, so an empty
    // sink shows that the import stopped before it.
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::size_t failingLine;
        int deviceId;
        ImportResult::Outcome outcome;
        bool fileError;
    } cases[] = {
        {"no line at all", {}, 0, 7, ImportResult::WrongFormat, false},
        {"the column names without device fields",
         {"TagID\tRecorded\tDirection\tFilterset", kEvent},
         0,
         7,
         ImportResult::WrongFormat,
         false},
        {"an event where the header belongs",
         {kEvent, kEvent},
         0,
         7,
         ImportResult::WrongFormat,
         false},
        {"the header cannot be read", {kHeader, kEvent}, 1, 7, ImportResult::FileNotOpened, true},
        {"the device cannot be registered",
         {kHeader, kEvent},
         0,
         -1,
         ImportResult::DeviceNotRegistered,
         false},
    };
    for (const auto& c : cases) {
        MemoryLines lines(c.lines);
        lines.failingLine = c.failingLine;
        MemorySink sink;
        sink.deviceId = c.deviceId;
        const ImportResult result = transfer::ReadImportLines(lines, sink);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        // The reason from the system belongs only to a header that could not be read; a wrong
        // format or a failed registration leaves the text empty.
        EXPECT_EQ(result.fileError, c.fileError ? std::strerror(EIO) : "") << c.name;
        EXPECT_TRUE(sink.storedLines.empty()) << c.name;
        EXPECT_TRUE(sink.writes.empty()) << c.name;
    }
}

TEST(ImportInMemoryTest, StoresEachEventUnderItsLineAndCountsTheLinesThatAreNone) {
    MemoryLines lines({kHeader, kEvent, "", " \t ", "too short", kGoing,
                       "0807060504030201\t2007-02-30 14:07:09\t+\t200", kEvent});
    MemorySink sink;
    const ImportResult result = transfer::ReadImportLines(lines, sink);

    EXPECT_EQ(result.outcome, ImportResult::Read);
    EXPECT_EQ(result.deviceId, 7);
    EXPECT_EQ(sink.device.comment, "Tor 1");
    EXPECT_EQ(sink.device.host, "Lager.example");
    EXPECT_EQ(sink.device.port, 2690);
    EXPECT_EQ(sink.device.eventClass, 3);
    EXPECT_EQ(result.stored, 3);
    EXPECT_EQ(result.skipped, 2) << "blank lines are not counted, 30 February is";
    EXPECT_EQ(sink.storedLines, (std::vector<long>{2, 6, 8}));
    ASSERT_EQ(sink.storedEvents.size(), 3u);
    EXPECT_EQ(sink.storedEvents[1].direction, 0);
    // The text puts the highest byte first and the array the lowest, so the final pair AB lands in
    // tagId[0].
    EXPECT_EQ(sink.storedEvents[1].tagId[0], 0xAB);
    // Three events do not fill a batch of 1000, so they are written together after the last line.
    EXPECT_EQ(sink.writes, (std::vector<std::size_t>{3}));
    EXPECT_FALSE(result.insertFailed || result.readFailed || result.cancelled ||
                 result.connectionLost);
}

// Five events in batches of two: where each way of stopping leaves the import.
TEST(ImportInMemoryTest, StopsBetweenTransactionsOrAtTheFailingLine) {
    const struct {
        const char* name;
        std::size_t failingRead; // the line (from 1) whose read fails; 0: none
        long failingInsert;      // the line whose event is not stored; 0: none
        int cancelAfterReports;  // the report after which the flag is set; 0: never
        int disconnectAfterReports;
        std::vector<std::size_t> writes;
        long stored;
        long failedLine;
        bool readFailed, cancelled, connectionLost;
    } cases[] = {
        {"every line", 0, 0, 0, 0, {2, 2, 1}, 5, 0, false, false, false},
        {"a read error keeps the events before it", 5, 0, 0, 0, {2, 1}, 3, 0, true, false, false},
        {"an insert fails in the second batch", 0, 5, 0, 0, {2, 2}, 3, 5, false, false, false},
        {"an insert fails in the last batch", 0, 6, 0, 0, {2, 2, 1}, 4, 6, false, false, false},
        {"cancelled before the first line", 0, 0, 1, 0, {}, 0, 0, false, true, false},
        {"cancelled after the first batch", 0, 0, 2, 0, {2}, 2, 0, false, true, false},
        {"the connection is lost after the first batch", 0, 0, 0, 2, {2}, 2, 0, false, false, true},
    };
    for (const auto& c : cases) {
        MemoryLines lines({kHeader, kEvent, kEvent, kEvent, kEvent, kEvent});
        lines.failingLine = c.failingRead;
        MemorySink sink;
        sink.capacity = 2;
        sink.failingLine = c.failingInsert;
        std::atomic<bool> cancel{false};
        int reports = 0;
        transfer::ImportControl control;
        control.cancel = &cancel;
        // The first report comes before any event is written and the second after the first batch,
        // which is why cancelling at report 1 stores nothing and at report 2 two events.
        control.progress = [&](const transfer::ImportProgress& progress) {
            ++reports;
            EXPECT_EQ(progress.stored, sink.Stored()) << c.name;
            EXPECT_EQ(progress.fileBytes, static_cast<std::int64_t>(lines.Size())) << c.name;
            // Both values are set anew in each report and hold only until the next one, so the
            // import has to look at them right after the report. As reports starts at 1, a 0 in
            // the table never matches.
            cancel = reports == c.cancelAfterReports;
            sink.connected = reports != c.disconnectAfterReports;
        };

        const ImportResult result = transfer::ReadImportLines(lines, sink, control);
        // Stopping early does not change the outcome once the header and the device were accepted;
        // the reason is told by the flags below.
        EXPECT_EQ(result.outcome, ImportResult::Read) << c.name;
        EXPECT_EQ(sink.writes, c.writes) << c.name;
        EXPECT_EQ(result.stored, c.stored) << c.name;
        EXPECT_EQ(result.insertFailed, c.failedLine != 0) << c.name;
        EXPECT_EQ(result.failedLine, c.failedLine) << c.name;
        EXPECT_EQ(result.readFailed, c.readFailed) << c.name;
        EXPECT_EQ(result.fileError, c.readFailed ? std::strerror(EIO) : "") << c.name;
        EXPECT_EQ(result.cancelled, c.cancelled) << c.name;
        EXPECT_EQ(result.connectionLost, c.connectionLost) << c.name;
    }
}
