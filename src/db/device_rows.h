// The rows of Devices, read once with one SELECT and kept by host and port, so that a
// whole configuration is matched against the table in memory. Host and description are
// kept exactly as the database holds them (trailing blanks included): a server matches a
// row when its host is the same text and its port the same number, as the comparison
// Host=? AND Port=n of the database finds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class COdbcConnection;

struct DeviceRow {
    int id = 0;
    std::string host;
    int port = 0;
    // EventClass and Description as stored; a NULL differs from every configured value.
    std::string eventClass;
    std::string description;
    bool eventClassNull = false;
    bool descriptionNull = false;
};

// Host and port of a server, viewing a host text that outlives the key.
struct DeviceKey {
    std::string_view host;
    int port = 0;
    bool operator==(const DeviceKey& other) const {
        return port == other.port && host == other.host;
    }
};

struct DeviceKeyHash {
    std::size_t operator()(const DeviceKey& key) const {
        return std::hash<std::string_view>{}(key.host) ^
               (static_cast<std::size_t>(key.port) * 0x9E3779B97F4A7C15ull);
    }
};

class CDeviceRows {
public:
    // Reads every row of table; false when the SELECT or a fetch fails (the connection
    // holds the failure) or when stop, asked every kRowsBetweenStops rows, says so.
    bool Read(COdbcConnection& connection, const std::string& table,
              const std::function<bool()>& stop = nullptr, std::size_t rowsBetweenStops = 0);
    // The first row read for host and port, or none.
    const DeviceRow* Find(const std::string& host, int port) const;
    // The largest DeviceID of all rows (0 for an empty table), as MAX( DeviceID ) gives it.
    int LargestId() const { return largestId; }

private:
    std::vector<DeviceRow> rows;
    std::unordered_map<DeviceKey, std::size_t, DeviceKeyHash> byKey;
    int largestId = 0;
};
