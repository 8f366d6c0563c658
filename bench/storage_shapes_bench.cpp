// The storage shapes of grouped commits, side by side in one run. SQLite3: the store's
// multi-row INSERT (100-row statements and one for the rest) with the recording's position
// in the same transaction, against the 1-row INSERT prepared once and executed per row in
// one transaction, the bare 100-row statement and, through SQLite3's own C API, the 1-row
// INSERT prepared once. PostgreSQL: the same store on ODBC and the COPY writer, both with
// the position, against bare 1,000-row INSERTs through psqlODBC and a bare COPY FROM STDIN
// through libpq. And the import on both. The store's statements are bounded as the
// recording bounds them.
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
#include "db/event_row.h"
#include "db/pg_copy_writer.h"
#include "db/recording_progress.h"
#include "limit_shapes.h"
#include "odbc/bounded_waits.h"
#include "odbc/scoped_transaction.h"
#include "spread_print.h"
#include "transfer/event_import.h"

namespace {

using namespace bench;
using Clock = std::chrono::steady_clock;

constexpr const char* kProgressKey = "bench|shapes.ini";

long Setting(const char* name, long fallback) {
    const std::string text = Getenv(name);
    return text.empty() ? fallback : std::max(1L, std::atol(text.c_str()));
}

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

// A limit shape, in the transactions of its batch sizes.
ShapeMaker LimitShapeMaker(const std::vector<EventRow>& rows, const LimitShape& limit) {
    return [&rows, limit](CEventStore& store, const std::string& source) {
        std::shared_ptr<BatchStore> bare = limit.make(store, source);
        return [&rows, bare, sizes = limit.batchSizes] {
            return InBatches(
                rows, [&](const EventRow* r, std::size_t n) { return bare->Store(r, n); }, sizes);
        };
    };
}

// Every limit shape of the run's database; false when the database is not available.
bool AddLimitShapes(ShapeRun& run, bool postgreSql) {
    for (const LimitShape& limit : LimitShapes(postgreSql)) {
        if (!run.Add(limit.name, LimitShapeMaker(run.Rows(), limit))) {
            return false;
        }
    }
    return true;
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
    AddLimitShapes(run, false);
    run.Add("store + position", StoreShape(rows), true);
    run.Add("import", [&](CEventStore& store, const std::string&) {
        return ImportInto(store, run.ImportPath(), expected);
    });
    run.Rounds(rounds);
    run.Print({{"store + position", kOdbcOneRowName},
               {"import", kOdbcOneRowName},
               {kOdbcGroupRowsName, kOdbcOneRowName},
               {"store + position", kNativeSqliteName},
               {"import", kNativeSqliteName},
               {kOdbcOneRowName, kNativeSqliteName},
               {kOdbcGroupRowsName, kNativeSqliteName}});
}

void RunPostgreSql(long rowCount, long rounds) {
    ShapeRun run(true, rowCount);
    const auto& rows = run.Rows();
    const long expected = static_cast<long>(rows.size());
    if (!AddLimitShapes(run, true)) {
        std::printf("PostgreSQL not available\n");
        return;
    }
    run.Add("ODBC store + position", StoreShape(rows), true);
#ifdef VELTRANA_HAVE_LIBPQ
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
    run.Print({{"ODBC store + position", kOdbcThousandRowsName},
               {"COPY writer + position", kLibpqCopyName},
               {"import", kLibpqCopyName},
               {"COPY writer + position", "ODBC store + position"},
               {kLibpqCopyName, kOdbcThousandRowsName}});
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
