// The two ends of an export: where its rows come from and where its bytes go, so the
// export's format does not depend on a database or a file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace transfer {

// One event as its export line shows it; an empty field for a NULL column. The texts
// stay valid until the next call of the source.
struct ExportRow {
    const char* tagId = "";
    const char* recorded = "";
    const char* direction = "";
    const char* filterSet = "";
};

class ExportRowSource {
public:
    virtual ~ExportRowSource() = default;
    // The device's Description, Host, Port and EventClass; none when it is not known.
    virtual std::vector<std::string> DeviceFields() = 0;
    // How many rows Start will give, counted before; -1 when that is not known.
    virtual long Count() = 0;
    // Starts the rows; false when they cannot be read at all.
    virtual bool Start() = 0;
    // The next row, oldest first; false at the end or when reading failed.
    virtual bool Next(ExportRow& row) = 0;
    // The rows left are not needed.
    virtual void Abandon() = 0;
};

class ExportOutput {
public:
    virtual ~ExportOutput() = default;
    // Writes the bytes, unless an earlier write failed.
    virtual void Write(const char* bytes, std::size_t length) = 0;
    virtual bool Failed() const = 0;
    // Finishes the output; false when this or an earlier write failed.
    virtual bool Close() = 0;
    // The system's text for the first failure.
    virtual std::string ErrorText() const = 0;
};

} // namespace transfer
