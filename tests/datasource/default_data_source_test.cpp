// The default data source that the program creates at start: only for the default name,
// only when it is missing, with the SQLite3 driver and a file in the user's data folder.
#include <QFile>
#include <gtest/gtest.h>

#include "datasource/data_source_config.h"
#include "datasource/data_source_list.h"
#include "datasource/database_settings.h"
#include "datasource/default_data_source.h"
#include "odbc/data_source_ini.h"
#include "odbc/odbc_connection.h"
#include "odbc_test_sources.h"
#include "test_environment.h"

namespace {

class DefaultDataSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        db::RemoveDataSource(db::kDefaultDataSourceName, 0);
        QFile::remove(QString::fromStdString(db::DefaultDatabaseFile(db::kDefaultDataSourceName)));
    }
    void TearDown() override { db::RemoveDataSource(db::kDefaultDataSourceName, 0); }
};

TEST_F(DefaultDataSourceTest, MissingDefaultIsCreatedAsSqliteFileInTheDataFolder) {
    ASSERT_TRUE(db::CreateDefaultDataSourceIfMissing(db::kDefaultDataSourceName));
    EXPECT_EQ(db::DefaultDatabaseFile(db::kDefaultDataSourceName),
              testenv::Root() + "/data/Veltrana/Q_Z RFID Tag Database.db");
    const db::DataSourceAttributes attributes =
        db::ReadDataSourceAttributes(db::kDefaultDataSourceName, 0);
    EXPECT_NE(std::find(attributes.begin(), attributes.end(),
                        std::pair<std::string, std::string>(
                            "Database", db::DefaultDatabaseFile(db::kDefaultDataSourceName))),
              attributes.end());

    // The driver manager finds it, and the database opens.
    COdbcConnection connection;
    EXPECT_EQ(connection.Connect(db::kDefaultDataSourceName), 1);
    EXPECT_FALSE(db::CreateDefaultDataSourceIfMissing(db::kDefaultDataSourceName));
}

TEST_F(DefaultDataSourceTest, OtherNamesAndExistingDefaultsAreLeftAlone) {
    EXPECT_FALSE(db::CreateDefaultDataSourceIfMissing("Halle 3"));
    EXPECT_TRUE(db::ReadDataSourceAttributes("Halle 3", 0).empty());

    // A default name that the user gave to another database keeps its settings.
    ASSERT_EQ(db::WriteDataSource(db::kDefaultDataSourceName, dbtest::kSqliteDriver,
                                  {{"Database", "/elsewhere/events.db"}}, 0),
              1);
    EXPECT_FALSE(db::CreateDefaultDataSourceIfMissing(db::kDefaultDataSourceName));
    const db::DataSourceAttributes attributes =
        db::ReadDataSourceAttributes(db::kDefaultDataSourceName, 0);
    ASSERT_FALSE(attributes.empty());
    EXPECT_NE(std::find(attributes.begin(), attributes.end(),
                        std::pair<std::string, std::string>("Database", "/elsewhere/events.db")),
              attributes.end());
}

} // namespace
