// How a store into the database ended, and how a failure is told apart: a lost
// connection (reconnect, the journal keeps the events) or a refusal (try again later).
#pragma once

#include <string>

class COdbcConnection;

namespace recording {

enum class StoreOutcome { Stored, Lost, Failed };

// Lost or Failed for the failure just seen on connection, by its SQLSTATE and the
// diagnostics it gave. A failure without any diagnostic record has nothing to show: it is
// waited out as a lost connection.
StoreOutcome ClassifyFailure(const COdbcConnection& connection, const std::string& sqlState,
                             const std::string& diagnostics);

} // namespace recording
