// An import into PostgreSQL: its transactions go through COPY while the COPY connection
// lasts, and through ODBC once it is lost, without losing an event.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "db/pg_copy_writer.h"
#include "test_environment.h"
#include "transfer/event_import.h"
#include "transfer_fixture.h"

using namespace transfertest;

namespace {

std::string ImportFile(long events) {
    std::string file = "TagID\tRecorded\tDirection\tFilterset\tTor\t10.0.0.5\t2690\tb\r\n";
    for (long i = 1; i <= events; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%016lX\t2020-01-02 03:04:05\t+\t1\r\n", i);
        file += line;
    }
    return file;
}

using ImportCopyTest = TransferTest;

// A statement trigger notes the statement of every store: COPY, or an ODBC INSERT.
TEST_P(ImportCopyTest, TransactionsGoThroughCopyUntilItsConnectionIsLost) {
    if (!db::CPgCopyWriter::IsAvailable()) {
        GTEST_SKIP() << "built without libpq";
    }
    RunDirectly(dataSource,
                {"CREATE TABLE StoredBy (Seq SERIAL, Query TEXT)",
                 "CREATE FUNCTION note_query() RETURNS trigger AS $$ BEGIN INSERT INTO StoredBy "
                 "(Query) VALUES (current_query()); RETURN NULL; END $$ LANGUAGE plpgsql",
                 "CREATE TRIGGER stored_by AFTER INSERT ON Events FOR EACH STATEMENT EXECUTE "
                 "FUNCTION note_query()"});
    const long rows = static_cast<long>(transfer::kImportTransactionRows);
    const long events = 2 * rows + rows / 2;
    testenv::WriteFile(importPath, ImportFile(events));
    transfer::ImportControl control;
    control.progress = [&](const transfer::ImportProgress& p) {
        if (p.stored == rows) {
            // Every connection to the database but the store's own: the COPY connection.
            EXPECT_EQ(store.Connection().Execute(
                          "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname "
                          "= current_database() AND pid <> pg_backend_pid()"),
                      1);
        }
    };
    const transfer::ImportResult result = transfer::ReadEventImport(store, importPath, control);
    EXPECT_EQ(result.stored, events);
    EXPECT_FALSE(result.insertFailed);
    EXPECT_EQ(Rows(store, "SELECT COUNT(DISTINCT TagID) FROM Events", 1),
              std::vector<std::string>{std::to_string(events)});

    const std::vector<std::string> queries =
        Rows(store, "SELECT substr(Query, 1, 11) FROM StoredBy ORDER BY Seq", 1);
    ASSERT_GE(queries.size(), 2u);
    EXPECT_EQ(queries[0], "BEGIN; COPY") << "the first transaction";
    for (std::size_t i = 1; i < queries.size(); ++i) {
        EXPECT_EQ(queries[i].substr(0, 6), "INSERT") << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, ImportCopyTest, ::testing::Values("PostgreSQL"),
                         dbtest::DatabaseName);

} // namespace
