// The export's rows read from the event store through ODBC: the device's fields and its
// events, oldest first, optionally only those of the last days. The events come in blocks
// of kBlockRows rows (transfer/odbc_row_block.h).
#pragma once

#include <QDateTime>

#include <string>
#include <vector>

#include "transfer/export_query.h"
#include "transfer/export_rows.h"
#include "transfer/odbc_row_block.h"

class CEventStore;

namespace transfer {

class COdbcExportRows : public ExportRowSource {
public:
    // days > 0 reads only the events recorded strictly after the moment days days
    // before now (the computer's local time when now is invalid).
    COdbcExportRows(CEventStore& store, int deviceId, int days, const QDateTime& now);

    std::vector<std::string> DeviceFields() override;
    long Count() override;
    bool Start() override;
    bool Next(ExportRow& row) override;
    void Abandon() override;

    const ExportQuery& Query() const { return query; }

    // Rows of one fetch: the export's block between two looks at its cancel flag.
    static constexpr std::size_t kBlockRows = 1000;

private:
    CEventStore& store;
    ExportQuery query;
    COdbcRowBlock block{kBlockRows};
    // The next row of the block.
    std::size_t next = 0;
};

} // namespace transfer
