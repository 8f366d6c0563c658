// The export file: a tab-separated text with a header line (the four column names, then
// Description, Host, Port and EventClass of the device) and one line per stored event of
// one device, oldest first. Every line ends with CR LF, as the Windows program wrote it.
#pragma once

#include <QDateTime>

#include <atomic>
#include <functional>
#include <string>

class CEventStore;

namespace transfer {

// The header's first four fields; with the device fields the header begins with these
// and a TAB (kHeaderPrefix), which is what the import looks for.
constexpr const char* kHeaderColumns = "TagID\tRecorded\tDirection\tFilterset";
constexpr const char* kHeaderPrefix = "TagID\tRecorded\tDirection\tFilterset\t";
constexpr const char* kLineEnd = "\r\n";
// Rows between two progress reports of a long export or import.
constexpr long kProgressRows = 10000;
// Rows between two looks at the export's cancel flag.
constexpr long kExportCancelRows = 1000;

class ExportOutput;
class ExportRowSource;

struct ExportOptions {
    // The moment the last-days cut counts back from; the computer's local time when invalid.
    QDateTime now;
    // Called after every kProgressRows rows with the number written so far.
    std::function<void(long rows)> progress;
    // Called once before the first row with the number of rows to come (-1 when it is not
    // known).
    std::function<void(long total)> counted;
    // Called after every kExportCancelRows rows with the number written so far, before the
    // cancel flag is looked at. The event query is still open on the store's connection:
    // nothing else may run a statement on it meanwhile.
    std::function<void(long rows)> betweenBlocks;
    // Looked at after every kExportCancelRows rows; once set, no further line is written.
    const std::atomic<bool>* cancel = nullptr;
};

struct ExportResult {
    enum Outcome {
        FileNotCreated,
        QueryFailed, // the event query failed (its error dialog was shown)
        WriteFailed, // a write or the close failed (disk full, I/O error): the file is cut short
        Written,     // the query ran and every line reached the file; a fetch error may have
                     // ended the rows early (its error dialog was shown)
    };
    Outcome outcome = FileNotCreated;
    // The system's reason when the outcome is FileNotCreated or WriteFailed.
    std::string writeError;
    // The cancel flag ended the rows early; the lines written so far are complete.
    bool cancelled = false;
    // The event lines written (the header not counted).
    long rows = 0;
};

// Writes the header and the rows of source into output and closes it. When the rows
// cannot be started the output holds the header alone; after a failed write no further
// line is written.
ExportResult WriteExport(ExportRowSource& source, ExportOutput& output,
                         const ExportOptions& options = {});

// Writes the events of deviceId into path (emptied first). days > 0 writes only those
// recorded strictly after this moment days days ago. After a failed event query the file
// holds the header alone; after a failed write no further line is written.
ExportResult WriteEventExport(CEventStore& store, int deviceId, const std::string& path, int days,
                              const ExportOptions& options = {});

} // namespace transfer
