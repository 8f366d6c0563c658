#include "transfer/event_export.h"

#include "transfer/export_file.h"
#include "transfer/export_rows.h"
#include "transfer/odbc_export_rows.h"

namespace {

// Bytes of the lines of one block, reserved once.
constexpr std::size_t kBlockBytes = 64 * 1024;

// The row's fields joined by TABs, with the line end, after the lines before.
void AppendLine(std::string& lines, const transfer::ExportRow& row) {
    lines += row.tagId;
    for (const char* field : {row.recorded, row.direction, row.filterSet}) {
        lines += '\t';
        lines += field;
    }
    lines += transfer::kLineEnd;
}

// Writes the lines gathered so far in one piece.
void Flush(transfer::ExportOutput& output, std::string& lines) {
    if (!lines.empty()) {
        output.Write(lines.data(), lines.size());
        lines.clear();
    }
}

std::string HeaderLine(const std::vector<std::string>& deviceFields) {
    std::string header = transfer::kHeaderColumns;
    for (const std::string& field : deviceFields) {
        header += '\t';
        header += field;
    }
    return header + transfer::kLineEnd;
}

} // namespace

namespace transfer {

ExportResult WriteExport(ExportRowSource& source, ExportOutput& output,
                         const ExportOptions& options) {
    ExportResult result;
    const std::string header = HeaderLine(source.DeviceFields());
    output.Write(header.data(), header.size());
    const long total = source.Count();
    if (options.counted) {
        options.counted(total);
    }
    if (!source.Start()) {
        // What reached the output stays; a failure of this close is not looked at.
        output.Close();
        result.outcome = ExportResult::QueryFailed;
        return result;
    }
    long rows = 0;
    // The lines of one block go out in one write, before the block's end is reported.
    std::string lines;
    lines.reserve(kBlockBytes);
    ExportRow row;
    while (!output.Failed() && source.Next(row)) {
        AppendLine(lines, row);
        ++rows;
        if (rows % kExportCancelRows != 0) {
            continue;
        }
        Flush(output, lines);
        if (output.Failed()) {
            break;
        }
        if (rows % kProgressRows == 0 && options.progress) {
            options.progress(rows);
        }
        if (options.betweenBlocks) {
            options.betweenBlocks(rows);
        }
        if (options.cancel && options.cancel->load()) {
            result.cancelled = true;
            break;
        }
    }
    Flush(output, lines);
    result.rows = rows;
    if (output.Failed() || result.cancelled) {
        source.Abandon();
    }
    if (!output.Close()) {
        result.outcome = ExportResult::WriteFailed;
        result.writeError = output.ErrorText();
        return result;
    }
    result.outcome = ExportResult::Written;
    return result;
}

ExportResult WriteEventExport(CEventStore& store, int deviceId, const std::string& path, int days,
                              const ExportOptions& options) {
    ExportFile file(path);
    if (!file.IsOpen()) {
        ExportResult result;
        result.writeError = file.ErrorText();
        return result;
    }
    COdbcExportRows rows(store, deviceId, days, options.now);
    return WriteExport(rows, file, options);
}

} // namespace transfer
