// The fast path of an import into PostgreSQL: each transaction's rows go through COPY on
// a libpq connection of the import's own (db/pg_copy_writer.h) to the data source of the
// store. Where that cannot be (another database, a build without libpq, a connect that
// fails, a connection that breaks) the import writes through ODBC, as it always could;
// a connection that cannot be had is told in one log line. A transaction that the server
// refuses goes through ODBC again, so that the refused line is found and reported there.
#pragma once

#include <vector>

#include "db/pg_copy_writer.h"

class CEventStore;
struct EventRow;

namespace transfer {

class CImportCopy {
public:
    explicit CImportCopy(CEventStore& store) : store(store) {}

    // The rows in one transaction through COPY; false when they are not stored.
    bool Store(const std::vector<EventRow>& rows);

private:
    // Connects at the first store of a PostgreSQL data source; false once COPY is not
    // used for this import.
    bool Usable();
    void GiveUp(const std::string& reason);

    enum class State { Untried, Connected, NotUsed };

    CEventStore& store;
    db::CPgCopyWriter writer;
    State state = State::Untried;
};

} // namespace transfer
