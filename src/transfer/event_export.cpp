#include "transfer/event_export.h"

#include "transfer/export_file.h"
#include "transfer/export_rows.h"
#include "transfer/odbc_export_rows.h"

namespace {

// The row's fields joined by TABs, with the line end.
void MakeLine(std::string& line, const transfer::ExportRow& row) {
    line = row.tagId;
    for (const char* field : {row.recorded, row.direction, row.filterSet}) {
        line += '\t';
        line += field;
    }
    line += transfer::kLineEnd;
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
    std::string line;
    ExportRow row;
    while (!output.Failed() && source.Next(row)) {
        MakeLine(line, row);
        output.Write(line.data(), line.size());
        ++rows;
        if (rows % kProgressRows == 0 && options.progress) {
            options.progress(rows);
        }
        if (rows % kExportCancelRows != 0) {
            continue;
        }
        if (options.betweenBlocks) {
            options.betweenBlocks(rows);
        }
        if (options.cancel && options.cancel->load()) {
            result.cancelled = true;
            break;
        }
    }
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
