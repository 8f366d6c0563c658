// The export's lines, its failures and its cancel flag, with the rows and the output
// kept in memory.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "transfer/event_export.h"
#include "transfer/export_rows.h"

using transfer::ExportResult;

namespace {

// Owns the texts whose pointers MemoryRows::Next hands to the export.
struct Row {
    std::string tagId, recorded, direction, filterSet;
};

class MemoryRows : public transfer::ExportRowSource {
public:
    std::vector<std::string> deviceFields;
    std::vector<Row> rows;
    // Makes Start alone fail. DeviceFields and Count still answer, so the header can be written
    // before the query fails.
    bool startFails = false;
    bool abandoned = false;

    std::vector<std::string> DeviceFields() override { return deviceFields; }
    long Count() override { return static_cast<long>(rows.size()); }
    bool Start() override { return !startFails; }
    // Fills row with pointers into the stored strings, without copying. They stay valid as long as
    // rows is not changed, so a test sets rows before the export starts. After the last row it
    // returns false and leaves row as it was.
    bool Next(transfer::ExportRow& row) override {
        if (next >= rows.size()) {
            return false;
        }
        const Row& r = rows[next++];
        row = {r.tagId.c_str(), r.recorded.c_str(), r.direction.c_str(), r.filterSet.c_str()};
        return true;
    }
    void Abandon() override { abandoned = true; }
    // The index of the next row is also the number of rows handed out; 0 means that the export has
    // not asked for a row yet.
    std::size_t Handed() const { return next; }

private:
    std::size_t next = 0;
};

// Stands in for the file: it collects the bytes and can fail at a chosen write or at the close.
class MemoryOutput : public transfer::ExportOutput {
public:
    std::string text;
    // The write (counted from 1) that fails; 0: none.
    int failingWrite = 0;
    bool closeFails = false;
    bool closed = false;
    // Counts the calls that arrive after the failed one, which is not counted itself. The tests
    // expect 0: the export must stop at the first failure.
    int writesAfterFailure = 0;

    // A failed write adds nothing to text, and the failure lasts. With failingWrite 2 the header,
    // write 1, is kept, and the first row's line is lost.
    void Write(const char* bytes, std::size_t length) override {
        if (failed) {
            ++writesAfterFailure;
            return;
        }
        if (++writes == failingWrite) {
            failed = true;
            return;
        }
        text.append(bytes, length);
    }
    bool Failed() const override { return failed; }
    // Fails if a write had failed before, even when closing itself works, so an earlier error
    // cannot be lost here.
    bool Close() override {
        closed = true;
        failed = failed || closeFails;
        return !failed;
    }
    std::string ErrorText() const override { return "No space left on device"; }

private:
    int writes = 0;
    bool failed = false;
};

// Without line end and server fields, which the expected texts add themselves.
const std::string kHeader = "TagID\tRecorded\tDirection\tFilterset";
const Row kFirst{"E000000000000001", "2006-12-31 23:59:59", "+", "3"};
const Row kSecond{"E000000000000002", "2007-03-05 14:07:09", "-", "200"};

// Copies of one row give lines of equal length, so the size of the output follows from the number
// of rows.
std::vector<Row> ManyRows(int count) {
    return std::vector<Row>(static_cast<std::size_t>(count), kFirst);
}

} // namespace

TEST(ExportInMemoryTest, WritesTheHeaderAndOneCrLfLinePerRowOrStopsAtTheFirstFailure) {
    // The write numbers in the table rely on the export handing over a whole line, CR LF included,
    // in one Write: 1 is the header, 2 the first row. abandoned is expected just where a failed
    // write stops the export; a query that never started and rows read to their end need no
    // Abandon.
    const struct {
        const char* name;
        std::vector<std::string> deviceFields;
        std::vector<Row> rows;
        bool startFails;
        int failingWrite;
        bool closeFails;
        ExportResult::Outcome outcome;
        std::string text;
        bool abandoned;
    } cases[] = {
        {"device fields and two rows",
         {"Tor 1", "Lager.example", "2690", "a"},
         {kFirst, kSecond},
         false,
         0,
         false,
         ExportResult::Written,
         kHeader + "\tTor 1\tLager.example\t2690\ta\r\n"
                   "E000000000000001\t2006-12-31 23:59:59\t+\t3\r\n"
                   "E000000000000002\t2007-03-05 14:07:09\t-\t200\r\n",
         false},
        {"an unknown device: the four columns alone",
         {},
         {},
         false,
         0,
         false,
         ExportResult::Written,
         kHeader + "\r\n",
         false},
        {"empty device fields and a row of NULLs keep their TABs",
         {"", "10.0.0.1", "2683", " "},
         {{"", "", "", ""}},
         false,
         0,
         false,
         ExportResult::Written,
         kHeader + "\t\t10.0.0.1\t2683\t \r\n\t\t\t\r\n",
         false},
        {"the rows cannot be started: the header alone",
         {},
         {kFirst},
         true,
         0,
         false,
         ExportResult::QueryFailed,
         kHeader + "\r\n",
         false},
        {"the header's write fails",
         {},
         {kFirst, kSecond},
         false,
         1,
         false,
         ExportResult::WriteFailed,
         "",
         true},
        {"the first line's write fails",
         {},
         {kFirst, kSecond},
         false,
         2,
         false,
         ExportResult::WriteFailed,
         kHeader + "\r\n",
         true},
        {"the close fails after every line",
         {},
         {kFirst},
         false,
         0,
         true,
         ExportResult::WriteFailed,
         kHeader + "\r\nE000000000000001\t2006-12-31 23:59:59\t+\t3\r\n",
         false},
    };
    for (const auto& c : cases) {
        MemoryRows rows;
        rows.deviceFields = c.deviceFields;
        rows.rows = c.rows;
        rows.startFails = c.startFails;
        MemoryOutput output;
        output.failingWrite = c.failingWrite;
        output.closeFails = c.closeFails;

        const ExportResult result = transfer::WriteExport(rows, output);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(output.text, c.text) << c.name;
        // The output must be closed after a failure too, or a file would stay open.
        EXPECT_TRUE(output.closed) << c.name;
        EXPECT_EQ(output.writesAfterFailure, 0) << c.name;
        EXPECT_EQ(rows.abandoned, c.abandoned) << c.name;
        // The error text belongs to a failed output alone. A failed query leaves it empty.
        EXPECT_EQ(result.writeError,
                  c.outcome == ExportResult::WriteFailed ? "No space left on device" : "")
            << c.name;
        EXPECT_FALSE(result.cancelled) << c.name;
    }
}

// The flag is looked at after every thousandth row, right after the call between two
// blocks (where the progress window updates), so a set flag still lets the first
// thousand through and never cuts a line.
TEST(ExportInMemoryTest, TheCancelFlagEndsTheRowsAtTheNextThousand) {
    // With 999 rows the set flag is never looked at, so the export counts as complete. With 2500
    // rows and no cancel the call comes at 1000 and 2000, and the last 500 rows end without one.
    const struct {
        int rows;
        bool cancel;
        std::size_t handed;
        bool cancelled;
        std::vector<long> blocks;
    } cases[] = {
        {999, true, 999, false, {}},
        {1000, true, 1000, true, {1000}},
        {2500, true, 1000, true, {1000}},
        {2500, false, 2500, false, {1000, 2000}},
    };
    for (const auto& c : cases) {
        MemoryRows rows;
        rows.rows = ManyRows(c.rows);
        MemoryOutput output;
        // The options keep a pointer to the flag, so it has to outlive the export.
        const std::atomic<bool> cancel{c.cancel};
        transfer::ExportOptions options;
        options.cancel = &cancel;
        std::vector<long> blocks;
        options.betweenBlocks = [&](long written) { blocks.push_back(written); };
        // A value no row count can have, so a callback that was never called is noticed.
        long counted = -2;
        bool countedBeforeTheRows = false;
        options.counted = [&](long total) {
            counted = total;
            // The total must be known before the first row is fetched, since a progress display
            // needs it from the start.
            countedBeforeTheRows = rows.Handed() == 0;
        };

        const ExportResult result = transfer::WriteExport(rows, output, options);
        const std::string label = std::to_string(c.rows) + (c.cancel ? " cancelled" : "");
        EXPECT_EQ(counted, static_cast<long>(c.rows)) << label;
        EXPECT_TRUE(countedBeforeTheRows) << label;
        // Cancelling is not a failure: the outcome stays Written, and result.cancelled alone tells
        // the two apart.
        EXPECT_EQ(result.outcome, ExportResult::Written) << label;
        EXPECT_EQ(result.cancelled, c.cancelled) << label;
        EXPECT_EQ(blocks, c.blocks) << label;
        EXPECT_EQ(result.rows, static_cast<long>(c.handed)) << label;
        EXPECT_EQ(rows.Handed(), c.handed) << label;
        EXPECT_EQ(rows.abandoned, c.cancelled) << label;
        const std::string line = "E000000000000001\t2006-12-31 23:59:59\t+\t3\r\n";
        EXPECT_EQ(output.text.size(), kHeader.size() + 2 + c.handed * line.size()) << label;
    }
}

TEST(ExportInMemoryTest, ProgressIsReportedEveryTenThousandRowsAndCanCancel) {
    MemoryRows rows;
    rows.rows = ManyRows(35000);
    MemoryOutput output;
    std::atomic<bool> cancel{false};
    std::vector<long> reported;
    transfer::ExportOptions options;
    options.cancel = &cancel;
    // The report at 10000 leaves the flag false and the one at 20000 sets it. As no further row is
    // handed out, the flag must be read after the report of the same row; 30000 is never reached.
    options.progress = [&](long written) {
        reported.push_back(written);
        cancel = written >= 20000;
    };

    const ExportResult result = transfer::WriteExport(rows, output, options);
    EXPECT_EQ(reported, (std::vector<long>{10000, 20000}));
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(rows.Handed(), 20000u) << "the flag set in a report ends the rows there";
}
