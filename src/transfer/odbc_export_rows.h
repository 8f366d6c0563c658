// The export's rows read from the event store: the device's fields and its events,
// oldest first, optionally only those of the last days.
#pragma once

#include <QDateTime>

#include <string>
#include <vector>

#include "transfer/export_rows.h"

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

    static constexpr long kTagIdBytes = 40;
    static constexpr long kDirectionBytes = 5;
    static constexpr long kNumberBytes = 32;
    static constexpr long kTimeBytes = 64;

private:
    // The events' table and the condition that picks the device's (and days') rows.
    std::string FromWhere() const;

    CEventStore& store;
    int deviceId;
    int days;
    QDateTime now;
    char tagId[kTagIdBytes] = "";
    char recorded[kTimeBytes] = "";
    char direction[kDirectionBytes] = "";
    char filterSet[kNumberBytes] = "";
};

} // namespace transfer
