#include <gtest/gtest.h>

#include <odbcinst.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <string>
#include <vector>

#include "datasource/data_source_choice.h"
#include "datasource/data_source_config.h"
#include "datasource/data_source_list.h"
#include "datasource/data_source_setup.h"
#include "datasource/data_source_snapshot.h"
#include "odbc_test_sources.h"
#include "test_environment.h"

namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The keyword is compared exactly, including case, and the first match wins. "<missing>" keeps an
// absent attribute apart from one that is present with an empty value.
std::string Attribute(const db::DataSourceAttributes& attributes, const std::string& keyword) {
    for (const auto& [key, value] : attributes) {
        if (key == keyword) {
            return value;
        }
    }
    return "<missing>";
}

// Records every form that the settings dialog would show and lets a test edit it.
class FormRecorder {
public:
    FormRecorder() {
        previous = db::SetDataSourceFormHandler([this](db::DataSourceForm& form) {
            // The copy is taken before the edit, so forms holds what the user would have seen. The
            // edit then changes the caller's form through the reference.
            forms.push_back(form);
            if (edit) {
                edit(form);
            }
            return confirm;
        });
    }
    // The installed handler captures this, so it must be gone before the recorder is; for the same
    // reason copying is deleted. Nested recorders have to end in reverse order to restore the
    // right handler.
    ~FormRecorder() { db::SetDataSourceFormHandler(previous); }
    FormRecorder(const FormRecorder&) = delete;
    FormRecorder& operator=(const FormRecorder&) = delete;

    std::vector<db::DataSourceForm> forms;
    std::function<void(db::DataSourceForm&)> edit;
    // False stands for cancelling the settings dialog.
    bool confirm = true;

private:
    db::DataSourceFormHandler previous;
};

// The answer of the dialog "Datenquelle anlegen": a driver and a scope, or "Abbrechen".
struct DriverDialog {
    // An empty driver means that the user cancelled.
    std::string driver;
    int systemWide = 0;
    int shown = 0;
    std::function<void()> For(CDataSourceChoice& choice) {
        // The callback holds references to this object and to the choice, so both must outlive the
        // setup call. A cancel clears choice.driver but leaves the scope as it was.
        return [this, &choice] {
            ++shown;
            choice.driver = driver;
            choice.systemWide = driver.empty() ? choice.systemWide : systemWide;
        };
    }
};

// An installed driver whose name says Excel (the SQLite3 library under another name).
const std::string& ExcelDriver() {
    // The static initializer runs once per process, so the section is appended a single time
    // however many tests ask for the driver. ODBCSYSINI must be set before the first call.
    static const std::string name = [] {
        const std::string path = std::string(std::getenv("ODBCSYSINI")) + "/odbcinst.ini";
        testenv::WriteFile(path, testenv::ReadFile(path) +
                                     "\n[Veltrana Test Excel Driver]\nDriver=libsqlite3odbc.so\n");
        return std::string("Veltrana Test Excel Driver");
    }();
    return name;
}

} // namespace

TEST(DataSourceLookup, FindsUserAndSystemDataSourcesByExactName) {
    const std::string user = dbtest::AddSqliteDataSource("UserSource");
    const std::string system = dbtest::AddSqliteDataSource("SystemSource", true);
    const struct {
        std::string name;
        int found;
        int systemWide;
    } cases[] = {{user, 1, 0}, {system, 1, 1}, {"usersource1", 0, 0}, {"", 0, 0}};
    for (const auto& c : cases) {
        CDataSourceChoice choice;
        EXPECT_EQ(choice.FindDataSource(c.name), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(choice.driver, dbtest::kSqliteDriver);
            EXPECT_EQ(choice.systemWide, c.systemWide);
        }
    }
    const auto names = db::ListDataSourceNames();
    EXPECT_TRUE(Contains(names, user));
    EXPECT_TRUE(Contains(names, system));
}

TEST(DataSourceLookup, InstalledDriversComeFromTheDriverList) {
    const auto drivers = db::ListInstalledDrivers();
    EXPECT_TRUE(Contains(drivers, "SQLite3"));
    EXPECT_TRUE(Contains(drivers, "PostgreSQL ANSI"));
}

TEST(DataSourceLookup, SnapshotFindsTheNameAddedSinceTheFirstMark) {
    CDataSourceSnapshot snapshot;
    // The first mark only takes the baseline, so the sources that already exist are not reported
    // as new. The second mark compares against it.
    snapshot.Mark(0);
    EXPECT_EQ(snapshot.newestName, "");
    const std::string added = dbtest::AddSqliteDataSource("Added");
    snapshot.Mark(1);
    EXPECT_EQ(snapshot.newestName, added);
}

TEST(DataSourceSetup, EditingAnExistingDataSourceShowsItsSettingsWithoutTheDriverDialog) {
    const struct {
        bool systemWide;
        int request;
    } cases[] = {{false, ODBC_CONFIG_DSN}, {true, ODBC_CONFIG_SYS_DSN}};
    for (const auto& c : cases) {
        std::string name = dbtest::AddSqliteDataSource("Edit", c.systemWide);
        FormRecorder forms;
        CDataSourceChoice choice;
        DriverDialog dialog;
        // The 0 asks for no other driver. As the name is found, the setup goes straight to the
        // settings form with the stored driver and scope.
        EXPECT_EQ(db::RunDataSourceSetup(name, 0, choice, dialog.For(choice)), 1);
        EXPECT_EQ(dialog.shown, 0);
        ASSERT_EQ(forms.forms.size(), 1u);
        EXPECT_EQ(forms.forms[0].request, c.request);
        EXPECT_EQ(forms.forms[0].driver, dbtest::kSqliteDriver);
        EXPECT_NE(Attribute(forms.forms[0].attributes, "Database").find("events.db"),
                  std::string::npos);
        EXPECT_EQ(Attribute(forms.forms[0].attributes, "READONLY"), "<missing>");
    }
}

TEST(DataSourceSetup, MissingDataSourceIsCreatedWithTheChosenDriverInTheUsersIni) {
    std::string name = "Neue Quelle " + std::to_string(dbtest::NextNumber());
    FormRecorder forms;
    CDataSourceChoice choice;
    DriverDialog dialog{"SQLite3", 0};
    ASSERT_EQ(db::RunDataSourceSetup(name, 0, choice, dialog.For(choice)), 1);
    EXPECT_EQ(dialog.shown, 1);
    ASSERT_EQ(forms.forms.size(), 1u);
    EXPECT_EQ(forms.forms[0].request, ODBC_ADD_DSN);
    const std::string file = Attribute(forms.forms[0].attributes, "Database");
    const QString dataFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Veltrana";
    EXPECT_EQ(QFileInfo(QString::fromStdString(file)).absolutePath(), dataFolder);
    // SQLite creates a missing file but not its folder, so the setup must have made the folder for
    // the connection at the end of this test to open.
    EXPECT_TRUE(QDir(dataFolder).exists());

    const std::string ini = testenv::ReadFile(dbtest::UserIniPath());
    EXPECT_NE(ini.find("[" + name + "]"), std::string::npos) << ini;
    // A new choice object has to find the entry in the ini files; the one passed to the setup
    // already holds the dialog's answer.
    CDataSourceChoice found;
    ASSERT_EQ(found.FindDataSource(name), 1);
    EXPECT_EQ(found.driver, "SQLite3");
    EXPECT_EQ(found.systemWide, 0);
    COdbcConnection connection;
    EXPECT_EQ(connection.DriverConnect("DSN=" + name), 1) << "the new file database opens";
}

TEST(DataSourceSetup, CancellingEitherDialogCreatesNothing) {
    for (const bool cancelDriverDialog : {true, false}) {
        std::string name = "Abgebrochen " + std::to_string(dbtest::NextNumber());
        FormRecorder forms;
        forms.confirm = false;
        CDataSourceChoice choice;
        // With an empty driver the setup ends before the settings form, so no form is recorded.
        // With "SQLite3" one form is recorded, and confirm = false declines it.
        DriverDialog dialog{cancelDriverDialog ? "" : "SQLite3", 0};
        EXPECT_EQ(db::RunDataSourceSetup(name, 0, choice, dialog.For(choice)), 0);
        EXPECT_EQ(forms.forms.size(), cancelDriverDialog ? 0u : 1u);
        EXPECT_EQ(CDataSourceChoice().FindDataSource(name), 0);
    }
}

TEST(DataSourceSetup, OtherDriverReplacesASystemDataSourceByTheChosenOne) {
    std::string name = dbtest::AddSqliteDataSource("Replace", true);
    const std::string original = name;
    FormRecorder forms;
    CDataSourceChoice choice;
    DriverDialog dialog{"PostgreSQL ANSI", 0};
    // The 1 asks for another driver, so the driver dialog is used although the name exists. The
    // form request is then an add, with the new driver's own defaults instead of the old settings.
    ASSERT_EQ(db::RunDataSourceSetup(name, 1, choice, dialog.For(choice)), 1);
    EXPECT_EQ(name, original);
    ASSERT_EQ(forms.forms.size(), 1u);
    EXPECT_EQ(forms.forms[0].request, ODBC_ADD_DSN);
    EXPECT_EQ(Attribute(forms.forms[0].attributes, "Servername"), "localhost");
    CDataSourceChoice found;
    ASSERT_EQ(found.FindDataSource(name), 1);
    EXPECT_EQ(found.driver, "PostgreSQL ANSI");
    EXPECT_EQ(found.systemWide, 0);
    // The system file is searched directly: the lookup above gives one hit, now in the user scope,
    // and would not reveal an entry left behind there.
    EXPECT_EQ(testenv::ReadFile(dbtest::SystemIniPath()).find("[" + name + "]"), std::string::npos)
        << "the old system data source is gone";
}

// The old data source goes only once its successor is saved.
TEST(DataSourceSetup, OtherDriverCancelledInTheSettingsKeepsTheOldDataSource) {
    std::string name = dbtest::AddSqliteDataSource("Keep");
    FormRecorder forms;
    forms.confirm = false;
    CDataSourceChoice choice;
    DriverDialog dialog{"PostgreSQL ANSI", 0};
    EXPECT_EQ(db::RunDataSourceSetup(name, 1, choice, dialog.For(choice)), 0);
    CDataSourceChoice found;
    ASSERT_EQ(found.FindDataSource(name), 1);
    EXPECT_EQ(found.driver, "SQLite3");
    // Connecting shows that the old attributes survived as well, not just the section and its
    // driver.
    COdbcConnection connection;
    EXPECT_EQ(connection.DriverConnect("DSN=" + name), 1);
}

TEST(DataSourceSetup, ExcelDriverGetsReadOnlyFalseOnlyWhenNew) {
    std::string name = "Tabelle " + std::to_string(dbtest::NextNumber());
    FormRecorder forms;
    CDataSourceChoice choice;
    DriverDialog dialog{ExcelDriver(), 0};
    ASSERT_EQ(db::RunDataSourceSetup(name, 0, choice, dialog.For(choice)), 1);
    ASSERT_EQ(forms.forms.size(), 1u);
    EXPECT_EQ(Attribute(forms.forms[0].attributes, "READONLY"), "FALSE");

    // The second run finds the name, so it is a change and not an add. The recorder copies the
    // form first, which still shows READONLY from the ini file, and then the edit empties the
    // attributes.
    forms.edit = [](db::DataSourceForm& form) { form.attributes.clear(); };
    CDataSourceChoice again;
    ASSERT_EQ(db::RunDataSourceSetup(name, 0, again, dialog.For(again)), 1);
    ASSERT_EQ(forms.forms.size(), 2u);
    EXPECT_EQ(forms.forms[1].request, ODBC_CONFIG_DSN);
    EXPECT_EQ(Attribute(forms.forms[1].attributes, "READONLY"), "FALSE")
        << "read back from the ini file, not passed again";
    // If the setup added READONLY to existing sources as well, one attribute would be left here.
    EXPECT_EQ(db::ReadDataSourceAttributes(name, 0).size(), 0u) << "the edit was saved";
}

TEST(DataSourceSetup, RenamingInTheSettingsGivesTheNewName) {
    std::string name = dbtest::AddSqliteDataSource("Old");
    const std::string oldName = name;
    FormRecorder forms;
    forms.edit = [](db::DataSourceForm& form) { form.name = "Umbenannt"; };
    CDataSourceChoice choice;
    DriverDialog dialog;
    ASSERT_EQ(db::RunDataSourceSetup(name, 0, choice, dialog.For(choice)), 1);
    // The name is passed by reference and comes back changed, so the caller goes on with the data
    // source that now exists.
    EXPECT_EQ(name, "Umbenannt");
    EXPECT_EQ(CDataSourceChoice().FindDataSource(oldName), 0);
    CDataSourceChoice renamed;
    ASSERT_EQ(renamed.FindDataSource("Umbenannt"), 1);
    EXPECT_NE(Attribute(db::ReadDataSourceAttributes("Umbenannt", 0), "Database").find("events.db"),
              std::string::npos);
    // This name carries no number, so it is removed by hand to keep it out of the shared ini file.
    db::RemoveDataSource("Umbenannt", 0);
}

// Whatever the settings dialog hands back, the ini file keeps its structure.
TEST(DataSourceSetup, EditedEntriesCannotBreakTheIniFile) {
    std::string name = dbtest::AddSqliteDataSource("Safe");
    FormRecorder forms;
    forms.edit = [](db::DataSourceForm& form) {
        // Written as it stands, this value would open a section of its own. Its line breaks become
        // spaces, so "100\n[Injected]\nDriver=evil" is stored as the single line "100 [Injected]
        // Driver=evil".
        form.attributes.emplace_back("Timeout", "100\n[Injected]\nDriver=evil");
        form.attributes.emplace_back("Bad=Key", "x");
        // A second Driver entry would compete with the one that names the data source's driver,
        // which must remain SQLite3.
        form.attributes.emplace_back("Driver", "evil");
    };
    CDataSourceChoice choice;
    DriverDialog dialog;
    ASSERT_EQ(db::RunDataSourceSetup(name, 0, choice, dialog.For(choice)), 1);
    const std::string ini = testenv::ReadFile(dbtest::UserIniPath());
    // The search includes the line break because the words themselves stay in the Timeout value.
    // They would do harm only at the start of a line.
    EXPECT_EQ(ini.find("\n[Injected]"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("\nDriver=evil"), std::string::npos) << ini;
    CDataSourceChoice found;
    ASSERT_EQ(found.FindDataSource(name), 1);
    EXPECT_EQ(found.driver, "SQLite3");
    EXPECT_EQ(Attribute(db::ReadDataSourceAttributes(name, 0), "Timeout"),
              "100 [Injected] Driver=evil");
}

TEST(DataSourceSetup, DefaultDatabaseFileStaysInTheDataFolder) {
    // The names cover path separators with "..", a character that is replaced, a leading dot and
    // no name at all. Whatever the name, the file must lie directly in the data folder and must
    // not be hidden.
    for (const std::string name : {"../../etc/passwd", "Q&Z RFID Tag Database", ".hidden", ""}) {
        const QFileInfo file(QString::fromStdString(db::DefaultDatabaseFile(name)));
        EXPECT_EQ(file.absolutePath(),
                  QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                      "/Veltrana")
            << name;
        EXPECT_FALSE(file.fileName().startsWith('.')) << name;
    }
    // Only the "&" changes, to "_"; the spaces stay and ".db" is appended.
    EXPECT_EQ(QFileInfo(QString::fromStdString(db::DefaultDatabaseFile("Q&Z RFID Tag Database")))
                  .fileName(),
              "Q_Z RFID Tag Database.db");
}
