/*
 * Drives the login, driver and settings dialogs through an event store and an editable combo box,
 * then checks what reaches the settings, the box and the ODBC ini files. The dialogs open modally
 * inside calls such as OpenDatabase, which return after the dialog has closed. A test therefore
 * registers a WhenModal callback before the call, and the callback inspects the dialog and closes
 * it. Settings and connection live in the fixture's store, so the steps within one test build on
 * each other and their order matters.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/rfid_server.h"
#include "datasource/data_source_choice.h"
#include "datasource/gui/data_source_selection.h"
#include "datasource/gui/data_source_settings_dlg.h"
#include "datasource/gui/login_dlg.h"
#include "datasource/gui/new_data_source_dlg.h"
#include "db/event_store.h"
#include "db/gui/database_gui.h"
#include "modal_dialogs.h"
#include "odbc/gui/odbc_error_dlg.h"
#include "odbc_test_sources.h"
#include "password_pg_server.h"
#include "platform/gui/dialog_countdown.h"
#include "res/strings.h"
#include "test_environment.h"

using dbguitest::WhenModal;

namespace {

// Keeps the order of the box and does not sort, so a caller can check the order as well as the
// contents; an empty box gives an empty list.
QStringList Entries(const QComboBox& box) {
    QStringList entries;
    for (int i = 0; i < box.count(); ++i) {
        entries.append(box.itemText(i));
    }
    return entries;
}

// The view's side as the main window gives it: the toolbar's editable box, created
// disabled, and the event store with the dialogs attached.
class DataSourceGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        db::InstallDatabaseDialogs();
        box.setEditable(true);
        box.setEnabled(false);
        // The store gets a function that returns the box, and its ReadDataSourceName() goes
        // through it to fetch the text shown at that moment.
        db::AttachDataSourceBox(store, [this] { return &box; });
        dialogs.emplace([this] { return &box; }, nullptr);
    }
    void TearDown() override {
        // The dialogs go first, while the box and the store they work with still exist.
        dialogs.reset();
        // A watch whose dialog never appeared, as the driver dialog's in the renaming test, must
        // not answer a dialog of the next test.
        dbguitest::StopAllWatches();
    }

    // Declared before the store and the dialogs: members are destroyed in reverse order, so the
    // box outlives both objects whose functions return its address.
    QComboBox box;
    CEventStore store;
    // Optional so that SetUp can create the dialogs after the database dialogs are installed and
    // TearDown can end them at a chosen moment.
    std::optional<db::CDataSourceDialogs> dialogs;
};

} // namespace

TEST_F(DataSourceGuiTest, BoxListsAllDataSourcesSortedAndShowsTheNameEvenWhenUnlisted) {
    const std::string user = dbtest::AddSqliteDataSource("zeta");
    const std::string system = dbtest::AddSqliteDataSource("Alpha", true);
    db::FillDataSourceList(&box, "Q&Z RFID Tag Database");
    const QStringList entries = Entries(box);
    EXPECT_TRUE(entries.contains(QString::fromStdString(user)));
    EXPECT_TRUE(entries.contains(QString::fromStdString(system)));
    // Sorting a copy and comparing proves the order without knowing which other data sources the
    // ini files hold.
    QStringList sorted = entries;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(entries, sorted);
    // The ampersand has to survive both ways, in the text shown and in the name read back, and is
    // not taken for a shortcut mark.
    EXPECT_EQ(box.currentText(), "Q&Z RFID Tag Database");
    EXPECT_EQ(db::ReadDataSourceName(&box), "Q&Z RFID Tag Database");
    // Changes the text alone and selects no entry, so the store must take the name from the edit
    // text, not from the current item.
    box.setEditText("getippt");
    store.ReadDataSourceName();
    EXPECT_EQ(store.Settings().dataSourceName, "getippt");
}

// Every run starts locked; Ctrl+L twice leaves the box disabled again.
TEST_F(DataSourceGuiTest, LockTogglesTheBoxAndItsCheckMark) {
    // One object serves all three updates, so each call has to overwrite the mark left by the one
    // before; 1 stands for locked, which goes with a disabled box.
    platform::CCmdUI ui;
    db::OnUpdateLockSelection(store.Settings(), ui);
    EXPECT_EQ(ui.checked, 1);
    db::OnLockSelection(&box, store.Settings());
    EXPECT_TRUE(box.isEnabled());
    db::OnUpdateLockSelection(store.Settings(), ui);
    EXPECT_EQ(ui.checked, 0);
    db::OnLockSelection(&box, store.Settings());
    EXPECT_FALSE(box.isEnabled());
    db::OnUpdateLockSelection(store.Settings(), ui);
    EXPECT_EQ(ui.checked, 1);
}

// "Anmeldung er&forderlich?" is checked while a login is required; the dialog then shows
// the stored user name and, in a new run, an empty password.
TEST_F(DataSourceGuiTest, RequiredLoginShowsTheStoredUserAndKeepsTextsWhenCancelled) {
    const std::string source = dbtest::AddSqliteDataSource();
    db::FillDataSourceList(&box, source);
    store.Settings().userName = "anna";
    platform::CCmdUI ui;
    db::OnUpdateLoginRequired(store.Settings(), ui);
    EXPECT_EQ(ui.checked, 0);
    // Switches the requirement from off to on; from here OpenDatabase asks for the login before it
    // connects.
    db::OnLoginRequired(store.Settings());
    db::OnUpdateLoginRequired(store.Settings(), ui);
    EXPECT_EQ(ui.checked, 1);

    // Cancelling makes OpenDatabase return 0 and drops the typed "bert": the settings still say
    // "anna" afterwards.
    WhenModal<CLoginDlg>([](CLoginDlg* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Anmelden");
        EXPECT_EQ(dialog->UserNameEdit()->text(), "anna");
        EXPECT_EQ(dialog->PasswordEdit()->text(), "");
        EXPECT_EQ(dialog->PasswordEdit()->echoMode(), QLineEdit::Password);
        dialog->UserNameEdit()->setText("bert");
        dialog->reject();
    });
    EXPECT_EQ(store.OpenDatabase(0), 0);
    EXPECT_EQ(store.Settings().userName, "anna");

    WhenModal<CLoginDlg>([](CLoginDlg* dialog) {
        dialog->UserNameEdit()->setText("bert");
        dialog->PasswordEdit()->setText("geheim");
        // The button with the object name "1" accepts the dialog, and this time both texts are
        // taken over into the settings.
        dialog->findChild<QPushButton*>("1")->click();
    });
    EXPECT_EQ(store.OpenDatabase(0), 1);
    EXPECT_EQ(store.Settings().userName, "bert");
    EXPECT_EQ(store.Settings().password, "geheim");

    WhenModal<CLoginDlg>([](CLoginDlg* dialog) {
        EXPECT_EQ(dialog->PasswordEdit()->text(), "geheim") << "kept for the rest of the run";
        dialog->reject();
    });
    // With the connection closed, the next OpenDatabase has to log in anew and shows the dialog
    // again.
    store.Connection().Close();
    EXPECT_EQ(store.OpenDatabase(0), 0);
}

// The field that is still to be filled has the focus: the password once the user is known.
TEST_F(DataSourceGuiTest, LoginFocusesTheFirstFieldLeftToFill) {
    // The password field gets the focus in one case, a known user without a password. With both
    // fields filled nothing is left to fill, and the focus falls back to the user name.
    const struct {
        const char* user;
        const char* password;
        bool passwordFocused;
    } cases[] = {
        {"anna", "", true},
        {"", "", false},
        {"", "geheim", false},
        {"anna", "geheim", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        CLoginDlg dialog;
        dialog.SetUserName(c.user);
        dialog.SetPassword(c.password);
        // Read while the dialog is shown and compared after it has closed; the pointer stays valid
        // because the dialog object lives until the end of the loop body.
        QWidget* focused = nullptr;
        WhenModal<CLoginDlg>([&focused](CLoginDlg* shown) {
            focused = shown->focusWidget();
            shown->reject();
        });
        dialog.DoModal();
        EXPECT_EQ(focused, c.passwordFocused ? dialog.PasswordEdit() : dialog.UserNameEdit());
    }
}

// The login of a start by -R counts down as the ODBC error dialog does and closes itself
// as "Abbrechen"; the next login waits for its person again, and typing stops the count.
TEST_F(DataSourceGuiTest, LoginOfAnUnattendedStartClosesItselfUnlessSomeoneTypes) {
    const std::string source = dbtest::AddSqliteDataSource();
    db::FillDataSourceList(&box, source);
    // With quickConnect at 0 OpenDatabase asks for the login; the test sets it directly and does
    // not go through OnLoginRequired.
    store.Settings().quickConnect = 0;
    store.Settings().userName = "anna";
    // Sends the timer message straight to the dialog, so a count of ten passes at once and without
    // waiting for a clock.
    const auto tick = [](CLoginDlg* dialog, int times) {
        for (int i = 0; i < times; ++i) {
            platform::SendMessage(dialog, platform::WM_TIMER, CDialogCountdown::kTimerId, 0);
        }
    };

    bool counted = false;
    WhenModal<CLoginDlg>([&](CLoginDlg* dialog) {
        EXPECT_EQ(dialog->TimerId(), CDialogCountdown::kTimerId);
        EXPECT_EQ(dialog->CountdownLabel()->text(), "");
        // The label is empty before the first tick, which shows "(10)"; nine more lead to "(1)",
        // and the eleventh shows "(0)" and closes the dialog.
        tick(dialog, 1);
        EXPECT_EQ(dialog->CountdownLabel()->text(), "(10)");
        tick(dialog, 9);
        EXPECT_EQ(dialog->CountdownLabel()->text(), "(1)");
        platform::DeliverPostedMessages();
        EXPECT_TRUE(dialog->isVisible()) << "ten ticks leave it open";
        // QLineEdit's setText does not emit textEdited, so this change does not count as typing
        // and the countdown goes on.
        dialog->UserNameEdit()->setText("bert");
        tick(dialog, 1);
        EXPECT_EQ(dialog->CountdownLabel()->text(), "(0)");
        // The callback ends without closing the dialog, so the 0 from OpenDatabase comes from the
        // countdown; the flag proves that the checks above ran.
        counted = true;
    });
    // Has to come before OpenDatabase and holds for one login: the next one, opened without the
    // mark, has no timer.
    store.MarkUnattendedStart();
    EXPECT_EQ(store.OpenDatabase(0), 0);
    EXPECT_TRUE(counted);
    EXPECT_EQ(store.Settings().userName, "anna") << "closed as Abbrechen";

    WhenModal<CLoginDlg>([&](CLoginDlg* dialog) {
        EXPECT_EQ(dialog->TimerId(), 0u) << "a login by hand waits";
        // Eleven ticks would close a counting dialog; without a running timer they must do
        // nothing.
        tick(dialog, 11);
        platform::DeliverPostedMessages();
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
    });
    EXPECT_EQ(store.OpenDatabase(0), 0);

    WhenModal<CLoginDlg>([&](CLoginDlg* dialog) {
        tick(dialog, 3);
        // Emitted by hand because this signal, unlike a setText, stands for someone typing. Three
        // ticks have shown 10, 9 and 8, so the label stays at "(8)" however many ticks follow.
        emit dialog->PasswordEdit()->textEdited("g");
        EXPECT_EQ(dialog->TimerId(), 0u);
        tick(dialog, 11);
        platform::DeliverPostedMessages();
        EXPECT_TRUE(dialog->isVisible()) << "someone is there";
        EXPECT_EQ(dialog->CountdownLabel()->text(), "(8)");
        dialog->findChild<QPushButton*>("1")->click();
    });
    store.MarkUnattendedStart();
    EXPECT_EQ(store.OpenDatabase(0), 1);
}

// Recording start with no data source of the configured name: the driver list from
// odbcinst.ini, then the driver's settings with the database file in the user's data
// folder; the data source lands in the user's odbc.ini, the tables are created and the
// box shows it.
TEST_F(DataSourceGuiTest, LoginProposesTheDataSourcesUserWhenTheSettingsHoldNone) {
    // Each case names the places a user can come from and the one that must win: the settings
    // first, then UID before Username in the data source's entry. The system's entry counts when
    // the user has no entry of that name.
    struct Case {
        const char* what;
        const char* settingsUser;
        std::vector<std::string> userEntries;   // of the user's odbc.ini
        std::vector<std::string> systemEntries; // of the system's, with the same name
        const char* shown;
    };
    const Case cases[] = {
        {"psqlODBC's keyword", "", {"Username=karl"}, {}, "karl"},
        {"UID in any case", "", {"uid=karl"}, {}, "karl"},
        {"UID before Username", "", {"Username=zwei", "UID=eins"}, {}, "eins"},
        {"the settings' user wins", "anna", {"Username=karl"}, {}, "anna"},
        {"none named", "", {}, {}, ""},
        {"an empty value names none", "", {"Username="}, {}, ""},
        {"the system's entry, when the user has none", "", {}, {"Username=sys"}, "sys"},
        {"the user's entry hides the system's", "", {"Port=1"}, {"Username=sys"}, ""},
    };
    for (const Case& c : cases) {
        // A new number for each case keeps the entries written by earlier cases, which stay in the
        // ini files, from being found again.
        const std::string name = "login" + std::to_string(dbtest::NextNumber());
        const std::string file = testenv::MakeTempDir("login") + "/events.db";
        // The user's entry is left out when a case gives system entries alone. A case with neither
        // still gets a user's entry holding just the database file, so that there is a data source
        // to open.
        if (c.systemEntries.empty() || !c.userEntries.empty()) {
            std::vector<std::string> entries = c.userEntries;
            entries.push_back("Database=" + file);
            dbtest::AppendDataSource(name, dbtest::kSqliteDriver, entries);
        }
        // In the last case both entries are written. The user's holds "Port=1" and no user, and
        // the expected text is empty, not "sys".
        if (!c.systemEntries.empty()) {
            std::vector<std::string> entries = c.systemEntries;
            entries.push_back("Database=" + file);
            dbtest::AppendDataSource(name, dbtest::kSqliteDriver, entries, true);
        }
        db::FillDataSourceList(&box, name);
        store.Settings().dataSourceName = name;
        store.Settings().userName = c.settingsUser;
        store.Settings().quickConnect = 0;
        // Several cases expect an empty user name, so a dialog that never opened needs a text of
        // its own to be told apart.
        std::string shown = "(not asked)";
        WhenModal<CLoginDlg>([&shown](CLoginDlg* dialog) {
            shown = dialog->UserNameEdit()->text().toStdString();
            dialog->reject();
        });
        EXPECT_EQ(store.OpenDatabase(0), 0) << c.what;
        EXPECT_EQ(shown, c.shown) << c.what;
        // A proposed name is for display until the login is confirmed: "karl" was shown, yet the
        // settings stay empty after the cancel.
        EXPECT_EQ(store.Settings().userName, c.settingsUser) << "cancelled: " << c.what;
    }
}

TEST_F(DataSourceGuiTest, ServerWithoutAPasswordGivenGetsAHintInTheErrorDialog) {
    auto& server = dbtest::PasswordPgServer::Instance();
    // Without a server that can be started the test is skipped, not failed.
    if (!server.Ready()) {
        GTEST_SKIP() << "no PostgreSQL server to start";
    }
    const std::string name = server.AddDataSourceWithoutPassword("nopass");
    db::FillDataSourceList(&box, name);
    store.Settings().dataSourceName = name;
    std::string shown;
    WhenModal<COdbcErrorDlg>([&shown](COdbcErrorDlg* dialog) {
        shown = dialog->MessageEdit()->toPlainText().toStdString();
        dialog->reject();
    });
    EXPECT_EQ(store.OpenDatabase(0), 0);
    // The dialog must show both the server's own message and the program's hint, so the cause is
    // not replaced by the advice.
    EXPECT_NE(shown.find("no password supplied"), std::string::npos) << shown;
    EXPECT_NE(shown.find(res::LoadStr(res::str::NoPasswordSupplied)), std::string::npos) << shown;
}

// The dialogs are the core's handlers only while they live: afterwards the handlers
// installed before them answer again (no handler may outlive the window it shows on).
TEST_F(DataSourceGuiTest, DestroyedDialogsPutThePreviousHandlersBack) {
    int logins = 0;
    int setups = 0;
    // These two handlers are installed after the fixture's dialogs and before the window below, so
    // they are the ones its end has to bring back.
    dbtest::LoginPrompt login([&](const std::string&, std::string&, std::string&, bool) {
        ++logins;
        return platform::IDOK;
    });
    dbtest::DataSourceSetup setup([&](std::string&, int) {
        ++setups;
        return 1;
    });
    {
        // The inner block ends the window's life at once; the two prompts below must then reach
        // the counting handlers, once each.
        db::CDataSourceDialogs window([this] { return &box; }, nullptr);
    }
    std::string name = "Quelle";
    std::string user;
    std::string password;
    EXPECT_EQ(db::RunLoginPrompt(name, user, password, false), platform::IDOK);
    EXPECT_EQ(db::RunDataSourceSetupPrompt(name, 0), 1);
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(setups, 1);
}

// Recording start with no data source of the configured name: the driver list from
// odbcinst.ini, then the driver's settings with the database file in the user's data
// folder; the data source lands in the user's odbc.ini, the tables are created and the
// box shows it.
TEST_F(DataSourceGuiTest, MissingDataSourceIsSetUpWhenRecordingStarts) {
    const std::string name = "Q&Z RFID Tag Database";
    db::FillDataSourceList(&box, name);
    WhenModal<CNewDataSourceDlg>([](CNewDataSourceDlg* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Datenquelle anlegen");
        const QStringList drivers = Entries(*dialog->DriverList());
        EXPECT_TRUE(drivers.contains("SQLite3")) << drivers.join(", ").toStdString();
        EXPECT_TRUE(drivers.contains("PostgreSQL ANSI"));
        EXPECT_EQ(dialog->DriverList()->currentIndex(), -1) << "nothing preselected";
        EXPECT_TRUE(dialog->CurrentUserButton()->isChecked());
        dialog->DriverList()->setCurrentText("SQLite3");
        // Registered inside the outer callback and before the click, because the click opens the
        // settings dialog while this callback is still running.
        WhenModal<CDataSourceSettingsDlg>([](CDataSourceSettingsDlg* settings) {
            EXPECT_EQ(settings->NameEdit()->text(), "Q&Z RFID Tag Database");
            EXPECT_EQ(settings->DriverLabel()->text(), "SQLite3");
            const QString dataFolder =
                QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                "/Veltrana/";
            // The file name is made from the data source's name with the ampersand replaced: "Q&Z"
            // becomes "Q_Z" in the path, while the name field above keeps it.
            EXPECT_EQ(settings->AttributesEdit()->toPlainText(),
                      "Database=" + dataFolder + "Q_Z RFID Tag Database.db");
            settings->OkButton()->click();
        });
        dialog->findChild<QPushButton*>("1")->click();
    });
    // Created before OpenDatabase so that it catches an error dialog raised at any step of the
    // setup.
    dbtest::ErrorDialogRecorder dialogs;
    EXPECT_EQ(store.OpenDatabase(1), 1);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_NE(testenv::ReadFile(dbtest::UserIniPath()).find("[" + name + "]"), std::string::npos);
    EXPECT_TRUE(Entries(box).contains(QString::fromStdString(name)));
    EXPECT_EQ(box.currentText().toStdString(), name);
    // Registering a device needs the Devices table, so the 1 returned here shows that the tables
    // were created.
    EXPECT_EQ(store.RegisterDevice(RfidServer()), 1);
    store.Connection().Close();
    // The name is fixed, not numbered, and this test needs it to be missing at the start, so the
    // entry must not stay behind.
    EXPECT_EQ(db::RemoveDataSource(name, 0), 1);
}

// "Datenquelle bearbeiten" on an existing data source goes straight to its settings; a
// new name given there is what the box shows afterwards.
TEST_F(DataSourceGuiTest, RenamingInTheSettingsDialogShowsTheNewName) {
    const std::string source = dbtest::AddSqliteDataSource("Vorher");
    db::FillDataSourceList(&box, source);
    bool driverDialogShown = false;
    // Watches for a dialog that must not come; if it does, rejecting it lets the test fail at the
    // flag instead of hanging.
    WhenModal<CNewDataSourceDlg>([&](CNewDataSourceDlg* dialog) {
        driverDialogShown = true;
        dialog->reject();
    });
    WhenModal<CDataSourceSettingsDlg>([&](CDataSourceSettingsDlg* settings) {
        EXPECT_EQ(settings->NameEdit()->text().toStdString(), source);
        EXPECT_TRUE(settings->AttributesEdit()->toPlainText().contains("events.db"));
        settings->NameEdit()->setText("");
        EXPECT_FALSE(settings->OkButton()->isEnabled()) << "a data source needs a name";
        // A click on a disabled button does nothing, so the rename checked below also proves that
        // a filled name enables the button again.
        settings->NameEdit()->setText("Nachher");
        settings->OkButton()->click();
    });
    db::OnEditDataSource(store.Settings().dataSourceName, &box, nullptr);
    EXPECT_FALSE(driverDialogShown);
    EXPECT_EQ(box.currentText(), "Nachher");
    EXPECT_TRUE(Entries(box).contains("Nachher"));
    // The old name has to be gone: a rename moves the entry and does not leave a copy.
    EXPECT_FALSE(Entries(box).contains(QString::fromStdString(source)));
    EXPECT_EQ(store.Settings().dataSourceName, "Nachher");
    EXPECT_EQ(db::RemoveDataSource("Nachher", 0), 1);
}

// "Anderen Treiber wählen": the driver dialog starts with the current user checked, and
// "jedermann" makes a system data source of the chosen driver.
TEST_F(DataSourceGuiTest, OtherDriverRecreatesTheDataSourceForEveryone) {
    const std::string source = dbtest::AddSqliteDataSource("Wechsel");
    db::FillDataSourceList(&box, source);
    WhenModal<CNewDataSourceDlg>([](CNewDataSourceDlg* dialog) {
        EXPECT_TRUE(dialog->CurrentUserButton()->isChecked());
        dialog->DriverList()->setCurrentText("PostgreSQL ANSI");
        dialog->EveryoneButton()->setChecked(true);
        WhenModal<CDataSourceSettingsDlg>(
            [](CDataSourceSettingsDlg* settings) { settings->OkButton()->click(); });
        // Accepting leads on to the settings dialog, just as the click on "1" does, so its watch
        // has to be in place by now.
        dialog->accept();
    });
    db::OnChooseOtherDriver(store.Settings().dataSourceName, &box, nullptr);
    // A fresh object looks the data source up again, so the driver and the scope come from the
    // stored entry and not from what the dialogs held.
    CDataSourceChoice found;
    ASSERT_EQ(found.FindDataSource(source), 1);
    EXPECT_EQ(found.driver, "PostgreSQL ANSI");
    EXPECT_EQ(found.systemWide, 1);
    // The user's old entry must have been removed, since it would hide the new system entry of the
    // same name.
    EXPECT_EQ(testenv::ReadFile(dbtest::UserIniPath()).find("[" + source + "]"), std::string::npos);
    EXPECT_EQ(box.currentText().toStdString(), source);
}
