// The storage shapes of grouped commits, side by side in one run. SQLite3: the store's
// multi-row INSERT (100-row statements and one for the rest) with the recording's position
// in the same transaction, against the 1-row INSERT prepared once and executed per row in
// one transaction, and the bare 100-row statement. PostgreSQL: the same store on ODBC and
// the COPY writer, both with the position, against bare 1,000-row INSERTs through
// psqlODBC and a bare COPY FROM STDIN through libpq. And the import on both. The store's
// statements are bounded as the recording bounds them.
// Every shape writes VELTRANA_SHAPES_ROWS rows (100,000 unless set) into a database of its
// own, emptied before each round, in transactions of irregular size around 1,000 rows as
// grouped commits give them; the shapes take turns, in another order every round
// (VELTRANA_SHAPES_ROUNDS, 5 unless set). Prints rows per second (min, median, max) and
// the ratios round by round. PostgreSQL: the server named by VELTRANA_PG_PORT (and _USER,
// _DATABASE), else one started here with scripts/pg_test_server.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_databases.h"
#include "db/event_insert_rows.h"
#include "db/event_row.h"
#include "db/pg_connect_parameters.h"
#include "db/pg_copy_text.h"
#include "db/pg_copy_writer.h"
#include "db/recording_progress.h"
#include "odbc/bounded_waits.h"
#include "odbc/scoped_transaction.h"
#include "spread_print.h"
#include "transfer/event_import.h"

#ifdef VELTRANA_HAVE_LIBPQ
#include <libpq-fe.h>
#endif

namespace {

using namespace bench;
using Clock = std::chrono::steady_clock;

constexpr const char* kProgressKey = "bench|shapes.ini";
// Transaction sizes in turn: full groups of 100 and rests of every kind.
constexpr std::size_t kBatchSizes[] = {1000, 937, 1000, 613, 1000, 1051};
constexpr std::size_t kBareGroupRows = 1000;
constexpr std::size_t kGroupRows = CEventStore::kGroupRows;

long Setting(const char* name, long fallback) {
    const std::string text = Getenv(name);
    return text.empty() ? fallback : std::max(1L, std::atol(text.c_str()));
}

// The rows in the transactions of kBatchSizes, in turn; false when one failed.
bool InBatches(const std::vector<EventRow>& rows,
               const std::function<bool(const EventRow*, std::size_t)>& store) {
    std::size_t done = 0;
    for (std::size_t turn = 0; done < rows.size(); ++turn) {
        const std::size_t count =
            std::min(kBatchSizes[turn % std::size(kBatchSizes)], rows.size() - done);
        if (!store(rows.data() + done, count)) {
            return false;
        }
        done += count;
    }
    return true;
}

// A multi-row INSERT of rowsPerStatement rows prepared once on the connection, executed
// for every full group, each batch in a transaction of its own; the rest of a batch in
// single rows of a second prepared statement. The bare shape that the store is measured
// against.
class BareMultiRowInsert {
public:
    BareMultiRowInsert(COdbcConnection& connection, std::size_t rowsPerStatement)
        : connection(connection), group(rowsPerStatement), one(1) {
        SQLAllocHandle(SQL_HANDLE_STMT, connection.GetConnectionHandle(), &groupStatement);
        SQLAllocHandle(SQL_HANDLE_STMT, connection.GetConnectionHandle(), &oneStatement);
        ready = Prepare(groupStatement, group, rowsPerStatement) && Prepare(oneStatement, one, 1);
    }
    ~BareMultiRowInsert() {
        SQLFreeHandle(SQL_HANDLE_STMT, groupStatement);
        SQLFreeHandle(SQL_HANDLE_STMT, oneStatement);
    }
    BareMultiRowInsert(const BareMultiRowInsert&) = delete;
    BareMultiRowInsert& operator=(const BareMultiRowInsert&) = delete;

    bool Store(const EventRow* rows, std::size_t count) {
        if (!ready || !connection.SetAutoCommit(false)) {
            return false;
        }
        bool ok = true;
        std::size_t done = 0;
        for (; ok && count - done >= group.Capacity(); done += group.Capacity()) {
            group.Clear();
            for (std::size_t i = 0; i < group.Capacity(); ++i) {
                group.Add(rows[done + i]);
            }
            ok = SQL_SUCCEEDED(SQLExecute(groupStatement));
        }
        for (; ok && done < count; ++done) {
            one.Clear();
            one.Add(rows[done]);
            ok = SQL_SUCCEEDED(SQLExecute(oneStatement));
        }
        ok = connection.EndTransaction(ok) && ok;
        return connection.SetAutoCommit(true) && ok;
    }

private:
    static bool Prepare(SQLHSTMT statement, CEventInsertRows& values, std::size_t rows) {
        std::string text = CEventInsertRows::InsertText("Events", rows);
        return SQL_SUCCEEDED(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(text.data()),
                                        static_cast<SQLINTEGER>(text.size()))) &&
               SQL_SUCCEEDED(values.Bind(statement, rows));
    }

    COdbcConnection& connection;
    CEventInsertRows group;
    CEventInsertRows one;
    SQLHSTMT groupStatement = SQL_NULL_HSTMT;
    SQLHSTMT oneStatement = SQL_NULL_HSTMT;
    bool ready = false;
};

#ifdef VELTRANA_HAVE_LIBPQ
// COPY FROM STDIN through libpq alone, a transaction per batch: the physical limit.
class BareCopy {
public:
    explicit BareCopy(const std::string& dataSource) {
        std::vector<const char*> keywords, values;
        const db::PgConnectParameters parameters = db::PgParametersOfDataSource(dataSource);
        for (const auto& [keyword, value] : parameters) {
            keywords.push_back(keyword.c_str());
            values.push_back(value.c_str());
        }
        keywords.push_back(nullptr);
        values.push_back(nullptr);
        connection = PQconnectdbParams(keywords.data(), values.data(), 0);
    }
    ~BareCopy() { PQfinish(connection); }
    BareCopy(const BareCopy&) = delete;
    BareCopy& operator=(const BareCopy&) = delete;

    bool Store(const EventRow* rows, std::size_t count) {
        data.clear();
        for (std::size_t i = 0; i < count; ++i) {
            db::AppendCopyLine(data, rows[i]);
        }
        PGresult* copying = PQexec(connection, "BEGIN; COPY Events (TagID, Recorded, Direction, "
                                               "Filterset, DeviceID) FROM STDIN");
        bool ok = PQresultStatus(copying) == PGRES_COPY_IN;
        PQclear(copying);
        ok = ok && PQputCopyData(connection, data.data(), static_cast<int>(data.size())) == 1 &&
             PQputCopyEnd(connection, nullptr) == 1;
        while (PGresult* result = PQgetResult(connection)) {
            ok = ok && PQresultStatus(result) == PGRES_COMMAND_OK;
            PQclear(result);
        }
        PGresult* committed = PQexec(connection, "COMMIT");
        ok = ok && PQresultStatus(committed) == PGRES_COMMAND_OK;
        PQclear(committed);
        return ok;
    }

private:
    PGconn* connection = nullptr;
    std::string data;
};
#endif

// Makes what a shape does in a round, on its store and data source.
using ShapeMaker = std::function<std::function<bool()>(CEventStore&, const std::string&)>;

// One shape: what it does with the rows of a round, on a store of its own.
struct Shape {
    std::string name;
    std::unique_ptr<CEventStore> store;
    std::function<bool()> run;
    std::vector<double> rates;
};

std::unique_ptr<CEventStore> NewStore(bool postgreSql, bool bounded, std::string& source) {
    source = NewDataSource(postgreSql);
    auto store = std::make_unique<CEventStore>();
    if (bounded) {
        store->Connection().SetStatementBound(db::kStatementBound);
    }
    if (source.empty() || !OpenEventStore(*store, source)) {
        return nullptr;
    }
    return store;
}

// The recording's writer on ODBC: the rows and the position in one transaction.
bool StoreWithProgress(CEventStore& store, db::CRecordingProgress& progress, const EventRow* rows,
                       std::size_t count, std::uint64_t& offset) {
    CScopedTransaction transaction(store.Connection());
    offset += count;
    return transaction.Begun() && store.StoreEventRows(rows, count) &&
           progress.Write({1, offset}) && transaction.Commit();
}

std::string ImportFile(const std::vector<EventRow>& rows) {
    std::string text = "TagID\tRecorded\tDirection\tFilterset\tTor\t10.0.0.5\t2690\tb\r\n";
    for (const EventRow& row : rows) {
        text += std::string(row.tagId) + "\t" + row.recorded + "\t" + row.direction + "\t" +
                std::to_string(row.filterSet) + "\r\n";
    }
    return text;
}

class ShapeRun {
public:
    ShapeRun(bool postgreSql, long rowCount) : postgreSql(postgreSql) {
        for (long n = 1; n <= rowCount; ++n) {
            rows.push_back(MakeEventRow(1, NextEvent(static_cast<std::uint64_t>(n))));
        }
        importPath = Env().root + (postgreSql ? "/shapes-pg.txt" : "/shapes-lite.txt");
        std::ofstream(importPath, std::ios::binary) << ImportFile(rows);
    }

    // Adds a shape on a new database, its statements bounded as the recording's are when
    // bounded is set; false when it is not available.
    bool Add(const std::string& name, const ShapeMaker& make, bool bounded = false) {
        std::string source;
        Shape shape{name, NewStore(postgreSql, bounded, source), {}, {}};
        if (!shape.store) {
            return false;
        }
        shape.run = make(*shape.store, source);
        shapes.push_back(std::move(shape));
        return true;
    }

    void Rounds(long rounds) {
        for (long round = 0; round < rounds; ++round) {
            for (std::size_t turn = 0; turn < shapes.size(); ++turn) {
                Shape& shape = shapes[(turn + static_cast<std::size_t>(round)) % shapes.size()];
                shape.store->Connection().Execute(postgreSql ? "TRUNCATE Events"
                                                             : "DELETE FROM Events");
                const auto start = Clock::now();
                const bool ok = shape.run();
                const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                shape.rates.push_back(ok ? static_cast<double>(rows.size()) / seconds : 0);
                if (!ok) {
                    std::fprintf(stderr, "%s failed\n", shape.name.c_str());
                }
            }
        }
    }

    void Print(const std::vector<std::pair<std::string, std::string>>& ratios) const {
        const char* database = postgreSql ? "PostgreSQL" : "SQLite3";
        for (const Shape& shape : shapes) {
            std::vector<double> thousands;
            for (double rate : shape.rates) {
                thousands.push_back(rate / 1000);
            }
            PrintSpread(database, shape.name, thousands, "k rows/s");
        }
        for (const auto& [compared, base] : ratios) {
            const Shape* a = Find(compared);
            const Shape* b = Find(base);
            if (!a || !b) {
                continue;
            }
            PrintSpread(database, compared + " / " + base, RoundRatios(a->rates, b->rates), "");
        }
    }

    const std::vector<EventRow>& Rows() const { return rows; }
    const std::string& ImportPath() const { return importPath; }

private:
    const Shape* Find(const std::string& name) const {
        for (const Shape& shape : shapes) {
            if (shape.name == name) {
                return &shape;
            }
        }
        return nullptr;
    }

    bool postgreSql;
    std::vector<EventRow> rows;
    std::string importPath;
    std::vector<Shape> shapes;
};

// Shapes whose store keeps a recording's position: made once, written every batch.
struct ProgressOf {
    explicit ProgressOf(CEventStore& store) : progress(store.Connection()) {
        progress.SetKey(kProgressKey);
        db::JournalProgress read;
        progress.Prepare(read);
    }
    db::CRecordingProgress progress;
    std::uint64_t offset = 0;
};

std::function<bool()> ImportInto(CEventStore& store, const std::string& path, long expected) {
    return [&store, path, expected] {
        return transfer::ReadEventImport(store, path).stored == expected;
    };
}

// The bare multi-row INSERT of rowsPerStatement rows, in the transactions of kBatchSizes.
ShapeMaker BareShape(const std::vector<EventRow>& rows, std::size_t rowsPerStatement) {
    return [&rows, rowsPerStatement](CEventStore& store, const std::string&) {
        auto bare = std::make_shared<BareMultiRowInsert>(store.Connection(), rowsPerStatement);
        return [&rows, bare] {
            return InBatches(rows,
                             [&](const EventRow* r, std::size_t n) { return bare->Store(r, n); });
        };
    };
}

// The store with the recording's position, in the transactions of kBatchSizes.
ShapeMaker StoreShape(const std::vector<EventRow>& rows) {
    return [&rows](CEventStore& store, const std::string&) {
        auto progress = std::make_shared<ProgressOf>(store);
        return [&rows, &store, progress] {
            return InBatches(rows, [&](const EventRow* r, std::size_t n) {
                return StoreWithProgress(store, progress->progress, r, n, progress->offset);
            });
        };
    };
}

void RunSqlite(long rowCount, long rounds) {
    ShapeRun run(false, rowCount);
    const auto& rows = run.Rows();
    const long expected = static_cast<long>(rows.size());
    run.Add("bare 1-row prepared", BareShape(rows, 1));
    run.Add("bare 100-row multi-row INSERT", BareShape(rows, kGroupRows));
    run.Add("store + position", StoreShape(rows), true);
    run.Add("import", [&](CEventStore& store, const std::string&) {
        return ImportInto(store, run.ImportPath(), expected);
    });
    run.Rounds(rounds);
    run.Print({{"store + position", "bare 1-row prepared"},
               {"import", "bare 1-row prepared"},
               {"bare 100-row multi-row INSERT", "bare 1-row prepared"}});
}

void RunPostgreSql(long rowCount, long rounds) {
    ShapeRun run(true, rowCount);
    const auto& rows = run.Rows();
    const long expected = static_cast<long>(rows.size());
    if (!run.Add("bare 1000-row INSERT", [&](CEventStore& store, const std::string&) {
            auto bare = std::make_shared<BareMultiRowInsert>(store.Connection(), kBareGroupRows);
            return [&rows, bare] {
                // Transactions of whole statements: the limit of the multi-row shape.
                for (std::size_t done = 0; done < rows.size(); done += kBareGroupRows) {
                    if (!bare->Store(rows.data() + done,
                                     std::min(kBareGroupRows, rows.size() - done))) {
                        return false;
                    }
                }
                return true;
            };
        })) {
        std::printf("PostgreSQL not available\n");
        return;
    }
    run.Add("ODBC store + position", StoreShape(rows), true);
#ifdef VELTRANA_HAVE_LIBPQ
    run.Add("bare COPY (libpq)", [&](CEventStore&, const std::string& source) {
        auto bare = std::make_shared<BareCopy>(source);
        return [&rows, bare] {
            return InBatches(rows,
                             [&](const EventRow* r, std::size_t n) { return bare->Store(r, n); });
        };
    });
    run.Add("COPY writer + position", [&](CEventStore& store, const std::string& source) {
        ProgressOf made(store);
        auto writer = std::make_shared<db::CPgCopyWriter>();
        writer->Connect(source);
        auto offset = std::make_shared<std::uint64_t>(0);
        return [&rows, writer, offset] {
            std::vector<EventRow> batch;
            return InBatches(rows, [&](const EventRow* r, std::size_t n) {
                batch.assign(r, r + n);
                *offset += n;
                return writer->StoreRowsAndProgress(batch, kProgressKey, {1, *offset}).stored;
            });
        };
    });
#endif
    run.Add("import", [&](CEventStore& store, const std::string&) {
        return ImportInto(store, run.ImportPath(), expected);
    });
    run.Rounds(rounds);
    run.Print({{"ODBC store + position", "bare 1000-row INSERT"},
               {"COPY writer + position", "bare COPY (libpq)"},
               {"import", "bare COPY (libpq)"},
               {"COPY writer + position", "ODBC store + position"},
               {"bare COPY (libpq)", "bare 1000-row INSERT"}});
}

} // namespace

int main() {
    MakeOdbcEnvironment();
    StartPostgreSql();
    PrintOdbcErrors();
    const long rows = Setting("VELTRANA_SHAPES_ROWS", 100000);
    const long rounds = Setting("VELTRANA_SHAPES_ROUNDS", 5);
    std::printf("%ld rows per shape and round, %ld rounds, transactions of about 1,000 rows\n",
                rows, rounds);
    RunSqlite(rows, rounds);
    RunPostgreSql(rows, rounds);
    StopPostgreSql();
    return 0;
}
