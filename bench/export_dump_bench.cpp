// The export of one server's events against the databases' own dump of the same rows,
// side by side in one run: SQLite3's command-line tool (.mode tabs) and psql's \copy of
// the export's query. On PostgreSQL the export runs twice, as the command runs it (COPY
// through libpq where it can) and on ODBC alone. Device 1 holds VELTRANA_EXPORT_ROWS
// events (200,000 unless set), one second apart, between the events of another device;
// the shapes take turns, in another order every round (VELTRANA_EXPORT_ROUNDS, 5 unless
// set); VELTRANA_EXPORT_DATABASE=SQLite3 or PostgreSQL runs that one alone. Prints rows per second
// (min, median, max) and the ratios round by round. A reference whose tool is missing is left out.
// PostgreSQL: the server named by VELTRANA_PG_PORT (and _USER, _DATABASE), else one started here.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_databases.h"
#include "db/event_row.h"
#include "odbc/data_source_ini.h"
#include "odbc/scoped_transaction.h"
#include "spread_print.h"
#include "transfer/event_export.h"
#include "transfer/export_file.h"
#include "transfer/odbc_export_rows.h"

namespace {

using namespace bench;
using Clock = std::chrono::steady_clock;

constexpr int kDevice = 1;
constexpr int kOtherDevice = 2;
// One event of the other device after this many of the exported one.
constexpr long kOtherEvery = 10;
constexpr const char* kQuery = "SELECT TagID, Recorded, Direction, Filterset FROM Events WHERE "
                               "DeviceID=1 ORDER BY Recorded";
constexpr const char* kSqliteTool = "/usr/bin/sqlite3";
constexpr const char* kPsqlTool = "/usr/bin/psql";
constexpr const char* kSqliteName = "SQLite3";
constexpr const char* kDumpName = "dump";
constexpr const char* kPostgreSqlName = "PostgreSQL";

long Setting(const char* name, long fallback) {
    const std::string text = Getenv(name);
    return text.empty() ? fallback : std::max(1L, std::atol(text.c_str()));
}

bool ToolExists(const char* path) {
    return access(path, X_OK) == 0;
}

// The events of both devices, every row a second after the one before.
std::vector<EventRow> SeedRows(long rows) {
    std::vector<EventRow> made;
    const QDateTime start(QDate(2007, 3, 5), QTime(14, 7, 9), Qt::UTC);
    long second = 0;
    const auto add = [&](long row, int deviceId) {
        EventRow event = MakeEventRow(deviceId, NextEvent(static_cast<std::uint64_t>(row)));
        const std::string at =
            start.addSecs(second++).toString("yyyy-MM-dd HH:mm:ss").toStdString();
        std::snprintf(event.recorded, sizeof event.recorded, "%s", at.c_str());
        event.direction = row % 3 ? '+' : '-';
        event.filterSet = static_cast<int>(row % 256);
        made.push_back(event);
    };
    for (long row = 1; row <= rows; ++row) {
        add(row, kDevice);
        if (row % kOtherEvery == 0) {
            add(row, kOtherDevice);
        }
    }
    return made;
}

// One shape: what it does in a round, and its rates.
struct Shape {
    std::string name;
    std::function<bool()> run;
    std::vector<double> rates{};
};

bool RunCommand(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// The command's export, as the device list runs it.
bool Export(CEventStore& store, const std::string& file) {
    const transfer::ExportResult result = transfer::WriteEventExport(store, kDevice, file, 0);
    return result.outcome == transfer::ExportResult::Written;
}

// The export with its rows read through ODBC alone.
bool ExportOnOdbc(CEventStore& store, const std::string& file) {
    transfer::ExportFile output(file);
    transfer::COdbcExportRows rows(store, kDevice, 0, QDateTime());
    return output.IsOpen() &&
           transfer::WriteExport(rows, output).outcome == transfer::ExportResult::Written;
}

class DatabaseRun {
public:
    DatabaseRun(bool postgreSql, long rows) : postgreSql(postgreSql), rows(rows) {}

    // Seeds a new database; false when it is not available.
    bool Seed() {
        source = NewDataSource(postgreSql);
        if (source.empty() || !OpenEventStore(store, source)) {
            return false;
        }
        const std::vector<EventRow> seeded = SeedRows(rows);
        CScopedTransaction transaction(store.Connection());
        return transaction.Begun() && store.StoreEventRows(seeded.data(), seeded.size()) &&
               transaction.Commit();
    }

    void AddShapes() {
        const std::string base = Env().root + "/" + source;
        shapes.push_back({"export", [this, base] { return Export(store, base + "-export.txt"); }});
        if (postgreSql) {
            shapes.push_back({"export on ODBC alone",
                              [this, base] { return ExportOnOdbc(store, base + "-odbc.txt"); }});
            if (ToolExists(kPsqlTool)) {
                const std::string command =
                    std::string(kPsqlTool) + " -q -X -h 127.0.0.1 -p " + Env().pgPort + " -U " +
                    Env().pgUser + " -d " + db::ReadDataSourceValue(source, "Database") +
                    " -c \"\\copy (" + kQuery + ") TO '" + base + "-dump.txt'\"";
                shapes.push_back({kDumpName, [command] { return RunCommand(command); }});
            }
        } else if (ToolExists(kSqliteTool)) {
            const std::string command = std::string(kSqliteTool) + " " + base + ".db -cmd " +
                                        "'.mode tabs' '" + kQuery + "' > " + base + "-dump.txt";
            shapes.push_back({kDumpName, [command] { return RunCommand(command); }});
        }
    }

    void Rounds(long rounds) {
        for (long round = 0; round < rounds; ++round) {
            for (std::size_t turn = 0; turn < shapes.size(); ++turn) {
                Shape& shape = shapes[(turn + static_cast<std::size_t>(round)) % shapes.size()];
                const auto start = Clock::now();
                const bool ok = shape.run();
                const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                shape.rates.push_back(ok ? static_cast<double>(rows) / seconds : 0);
                if (!ok) {
                    std::fprintf(stderr, "%s failed\n", shape.name.c_str());
                }
            }
        }
    }

    void Print() const {
        const char* database = postgreSql ? kPostgreSqlName : kSqliteName;
        for (const Shape& shape : shapes) {
            std::vector<double> thousands;
            for (double rate : shape.rates) {
                thousands.push_back(rate / 1000);
            }
            PrintSpread(database, shape.name, thousands, "k rows/s");
        }
        // The dump, when its tool was there, is the last shape.
        if (shapes.empty() || shapes.back().name != kDumpName) {
            return;
        }
        for (std::size_t i = 0; i + 1 < shapes.size(); ++i) {
            PrintSpread(database, shapes[i].name + " / dump",
                        RoundRatios(shapes[i].rates, shapes.back().rates), "");
        }
    }

private:
    bool postgreSql;
    long rows;
    std::string source;
    CEventStore store;
    std::vector<Shape> shapes;
};

void RunDatabase(bool postgreSql, long rows, long rounds) {
    DatabaseRun run(postgreSql, rows);
    if (!run.Seed()) {
        std::printf("%s not available\n", postgreSql ? kPostgreSqlName : kSqliteName);
        return;
    }
    run.AddShapes();
    run.Rounds(rounds);
    run.Print();
}

} // namespace

int main() {
    MakeOdbcEnvironment();
    StartPostgreSql();
    PrintOdbcErrors();
    const long rows = Setting("VELTRANA_EXPORT_ROWS", 200000);
    const long rounds = Setting("VELTRANA_EXPORT_ROUNDS", 5);
    std::printf("%ld events of the exported device, %ld rounds\n", rows, rounds);
    // One database alone when VELTRANA_EXPORT_DATABASE names it (for a profile).
    const std::string only = Getenv("VELTRANA_EXPORT_DATABASE");
    if (only.empty() || only == kSqliteName) {
        RunDatabase(false, rows, rounds);
    }
    if (only.empty() || only == kPostgreSqlName) {
        RunDatabase(true, rows, rounds);
    }
    StopPostgreSql();
    return 0;
}
