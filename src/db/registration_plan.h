// What registering a whole configuration does to Devices, worked out in memory from the
// rows read once: every server found by host and port keeps its DeviceID, the others get
// new ids after the largest, in the order of the configuration; a server that appears
// twice gets one id. Rows whose EventClass or Description differ from the configuration
// (the last server of a host and port wins, as one registration after the other would
// leave it) are to be brought up to date.
#pragma once

#include <vector>

#include "db/device_rows.h"

class RfidServer;

struct RegistrationPlan {
    // The DeviceID of every server, in the order given.
    std::vector<int> ids;
    // New rows, in ascending DeviceID.
    std::vector<DeviceRow> inserts;
    // Existing rows with the EventClass and Description they are to get.
    std::vector<DeviceRow> updates;
};

RegistrationPlan PlanRegistration(const CDeviceRows& rows,
                                  const std::vector<const RfidServer*>& servers);
