/*
 * Operates the data source settings dialog and its driver forms as a user would and compares the
 * fields, the text box and odbc.ini with each other. Most tests register a step with WhenModal and
 * then make a call that blocks while the dialog is open; the step fills in fields and ends the
 * dialog, and the call returns 1 for saved or 0 for rejected. Values needed afterwards are copied
 * out, because the dialog is gone by then. Connection tests run beside the event loop, so their
 * results are waited for with a time limit.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <odbcinst.h>

#include <string>
#include <vector>

#include "datasource/data_source_config.h"
#include "datasource/gui/connection_test_panel.h"
#include "datasource/gui/data_source_settings_dlg.h"
#include "datasource/gui/postgresql_settings_form.h"
#include "datasource/gui/sqlite_settings_form.h"
#include "db/gui/database_gui.h"
#include "dialog_fit.h"
#include "event_loop_wait.h"
#include "modal_dialogs.h"
#include "odbc_test_sources.h"
#include "password_pg_server.h"
#include "test_environment.h"

using dbguitest::WhenModal;
using Purpose = CDriverSettingsForm::Purpose;

namespace {

// The section of the data source in the user's odbc.ini, as text.
std::string IniSection(const std::string& name) {
    const std::string text = testenv::ReadFile(dbtest::UserIniPath());
    const std::size_t start = text.find("[" + name + "]");
    if (start == std::string::npos) {
        return "";
    }
    // The section ends at the line break before the next "[", or at the end of the text if none
    // follows. For "[a]\nX=1\n\n[b]" the end is 8, which gives "[a]\nX=1\n", and the loop below
    // trims that to "[a]\nX=1". The trimming makes the result independent of whether the section
    // is the last one in the file.
    const std::size_t end = text.find("\n[", start + 1);
    std::string section = text.substr(start, end == std::string::npos ? end : end - start);
    while (!section.empty() && (section.back() == '\n' || section.back() == ' ')) {
        section.pop_back();
    }
    return section;
}

// Blocks until the settings dialog is closed, so the step that closes it must be registered with
// WhenModal beforehand.
int EditDataSource(const std::string& name, const std::string& driver) {
    return db::ConfigDataSource(ODBC_CONFIG_DSN, driver, db::MakeAttributeList({"DSN=" + name}));
}

// Differs from EditDataSource in the request alone: the form starts with the driver's defaults
// instead of stored values.
int AddDataSource(const std::string& name, const std::string& driver) {
    return db::ConfigDataSource(ODBC_ADD_DSN, driver, db::MakeAttributeList({"DSN=" + name}));
}

// Clicks "Verbindung testen" and waits (bounded) for the result.
QString RunConnectionTest(CDataSourceSettingsDlg* dialog) {
    dialog->TestPanel()->TestButton()->click();
    // These two checks come before the event loop turns again, so the click itself must set the
    // text and lock the button against a second test.
    EXPECT_EQ(dialog->TestPanel()->ResultLabel()->text(), "Verbindung wird getestet...");
    EXPECT_FALSE(dialog->TestPanel()->TestButton()->isEnabled());
    // The outcome of the wait is not looked at here. If the time runs out, the button is still
    // disabled and the next check fails.
    eventloop::SpinUntil([&] { return !dialog->TestPanel()->IsTesting(); }, 15000);
    EXPECT_TRUE(dialog->TestPanel()->TestButton()->isEnabled());
    return dialog->TestPanel()->ResultLabel()->text();
}

class DataSourceFormsTest : public ::testing::Test {
protected:
    void SetUp() override { db::InstallDatabaseDialogs(); }
    // A watch whose dialog did not appear would otherwise be left to act on a dialog of a later
    // test.
    void TearDown() override { dbguitest::StopAllWatches(); }
};

struct RoundTripCase {
    const char* what;
    std::string driver;
    std::vector<std::string> entries;
};

class FormRoundTripTest : public DataSourceFormsTest,
                          public ::testing::WithParamInterface<RoundTripCase> {};

// Opening an existing entry in its form and pressing OK writes it back unchanged:
// other spellings of a keyword, values the form does not offer and unknown keys stay.
TEST_P(FormRoundTripTest, OkWithoutChangesKeepsTheEntryAsItWas) {
    const RoundTripCase& c = GetParam();
    const std::string name = "rund" + std::to_string(dbtest::NextNumber());
    // Writes the entries directly, past the dialog's code, so that unusual spellings and keys
    // really are in the file at the start.
    dbtest::AppendDataSource(name, c.driver, c.entries);
    const std::string before = IniSection(name);
    // Without this, a section that was not written would compare equal as two empty texts.
    ASSERT_FALSE(before.empty());
    // Stays false when the dialog does not open, so a save that skipped the form is noticed as
    // well.
    bool shown = false;
    WhenModal<CDataSourceSettingsDlg>([&](CDataSourceSettingsDlg* dialog) {
        shown = dialog->DriverForm() != nullptr && !dialog->IsAdvanced();
        dialog->OkButton()->click();
    });
    EXPECT_EQ(EditDataSource(name, c.driver), 1);
    EXPECT_TRUE(shown) << "the driver's form comes first";
    EXPECT_EQ(IniSection(name), before) << c.what;
}

// The second case uses Server and UID where the form itself writes Servername and Username, and
// "Require" where its list holds "require". OK must not normalize any of these. The stored
// password contains ";" and "}", which stand in the ini file without the braces that a connection
// string needs.
INSTANTIATE_TEST_SUITE_P(
    Drivers, FormRoundTripTest,
    ::testing::Values(RoundTripCase{"SQLite3 with unknown keys",
                                    "SQLite3",
                                    {"Database=/var/lib/veltrana/halle.db", "Timeout=2500",
                                     "StepAPI=0", "NoWCHAR=1"}},
                      RoundTripCase{"psqlODBC with aliases, a stored password and an odd SSL mode",
                                    "PostgreSQL ANSI",
                                    {"Server=127.0.0.1", "Port=5433", "Database=halle", "UID=anna",
                                     "PWD=ge;heim}", "SSLmode=Require", "ReadOnly=0", "CommLog=1"}},
                      RoundTripCase{
                          "psqlODBC without password",
                          "PostgreSQL Unicode",
                          {"Servername=127.0.0.1", "Database=tor", "Username=bert", "Fetch=100"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The fields show the entry's values; what the form gives is what the text box gives for
// the same values, in both directions, and unknown keys typed there survive the form.
TEST_F(DataSourceFormsTest, SqliteFormAndTextBoxAreViewsOfTheSameAttributes) {
    const std::string name = "neu" + std::to_string(dbtest::NextNumber());
    const std::string file = testenv::MakeTempDir("forms") + "/halle.db";
    WhenModal<CDataSourceSettingsDlg>([&](CDataSourceSettingsDlg* dialog) {
        auto* form = qobject_cast<CSqliteSettingsForm*>(dialog->DriverForm());
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(
            form->FileEdit()->text().endsWith("/Veltrana/" + QString::fromStdString(name) + ".db"))
            << "the default file in the user's data folder";
        // The short form is not given the text box's room: no empty area below it.
        EXPECT_LT(form->height() - form->sizeHint().height(), form->fontMetrics().height())
            << form->height() << " for " << form->sizeHint().height();
        // The two trailing spaces must be gone from the attributes below, where the plain path is
        // expected.
        form->FileEdit()->setText(QString::fromStdString(file) + "  ");
        form->TimeoutEdit()->setText("3000");
        // QLineEdit::insert validates the outcome, while setText does not, so this stands for
        // pasting two lines over the old value.
        form->TimeoutEdit()->selectAll();
        form->TimeoutEdit()->insert("3000\n1");
        EXPECT_EQ(form->TimeoutEdit()->text(), "3000") << "no line breaks in a field";
        const db::DataSourceAttributes fromForm = dialog->CurrentAttributes();
        EXPECT_EQ(fromForm, db::ParseAttributeLines(db::FormatAttributeLines(fromForm)));
        const db::DataSourceAttributes expected{{"Database", file}, {"Timeout", "3000"}};
        EXPECT_EQ(fromForm, expected);

        dialog->AdvancedButton()->click();
        ASSERT_TRUE(dialog->IsAdvanced());
        QWidget* textPage = dialog->AttributesEdit()->parentWidget();
        EXPECT_GE(textPage->height(), textPage->sizeHint().height()) << "grown for the text box";
        EXPECT_EQ(dialog->AttributesEdit()->toPlainText().toStdString(),
                  "Database=" + file + "\nTimeout=3000");
        // The box now holds Timeout twice, 3000 and then 500. Back in the form the later line
        // wins, so the field shows 500, and the 700 typed there afterwards replaces it.
        dialog->AttributesEdit()->setPlainText(dialog->AttributesEdit()->toPlainText() +
                                               "\nSyncPragma=NORMAL\nTimeout=500");
        dialog->AdvancedButton()->click();
        ASSERT_FALSE(dialog->IsAdvanced());
        EXPECT_EQ(form->TimeoutEdit()->text(), "500");
        form->TimeoutEdit()->setText("700");
        dialog->OkButton()->click();
    });
    EXPECT_EQ(AddDataSource(name, "SQLite3"), 1);
    // The doubled Timeout has become one entry in its first position, and SyncPragma, which has no
    // field in the form, follows it.
    EXPECT_EQ(db::ReadDataSourceAttributes(name, 0),
              (db::DataSourceAttributes{
                  {"Database", file}, {"Timeout", "700"}, {"SyncPragma", "NORMAL"}}));
}

// The password reaches odbc.ini only with "Kennwort in odbc.ini speichern" checked.
TEST_F(DataSourceFormsTest, PasswordIsStoredOnlyWhenTheUserAsksForIt) {
    const std::string name = "kennwort" + std::to_string(dbtest::NextNumber());
    WhenModal<CDataSourceSettingsDlg>([](CDataSourceSettingsDlg* dialog) {
        auto* form = qobject_cast<CPostgreSqlSettingsForm*>(dialog->DriverForm());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->ServerEdit()->text(), "localhost");
        EXPECT_EQ(form->PortEdit()->text(), "5432");
        EXPECT_EQ(form->PasswordEdit()->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(form->StorePasswordBox()->isChecked());
        form->DatabaseEdit()->setText("halle");
        form->PasswordEdit()->setText("geheim");
        form->SslModeBox()->setCurrentIndex(form->SslModeBox()->findData("require"));
        // Purpose::Test includes the password although the box for storing it is not checked. The
        // text box and the saved entry leave it out.
        EXPECT_EQ(db::FieldValue(dialog->CurrentAttributes(Purpose::Test), db::fields::kPgPassword),
                  "geheim")
            << "a test uses the password";
        dialog->AdvancedButton()->click();
        EXPECT_FALSE(dialog->AttributesEdit()->toPlainText().contains("geheim"));
        // The text box lacks the password, so switching back must not take that absence for an
        // empty field and erase what was typed.
        dialog->AdvancedButton()->click();
        EXPECT_EQ(form->PasswordEdit()->text(), "geheim") << "what was typed stays";
        dialog->OkButton()->click();
    });
    ASSERT_EQ(AddDataSource(name, "PostgreSQL ANSI"), 1);
    // The comparison covers the complete section: there is no password line, while the user name
    // left blank is still written as an empty value.
    EXPECT_EQ(IniSection(name), "[" + name +
                                    "]\nDriver=PostgreSQL ANSI\nServername=localhost\nPort=5432\n"
                                    "Database=halle\nUsername=\nSSLmode=require");

    WhenModal<CDataSourceSettingsDlg>([](CDataSourceSettingsDlg* dialog) {
        auto* form = qobject_cast<CPostgreSqlSettingsForm*>(dialog->DriverForm());
        ASSERT_NE(form, nullptr);
        // Nothing was stored the first time, so the field starts empty and the password has to be
        // typed again.
        EXPECT_EQ(form->PasswordEdit()->text(), "");
        form->PasswordEdit()->setText("geheim");
        form->StorePasswordBox()->setChecked(true);
        dialog->OkButton()->click();
    });
    ASSERT_EQ(EditDataSource(name, "PostgreSQL ANSI"), 1);
    EXPECT_EQ(db::FieldValue(db::ReadDataSourceAttributes(name, 0), db::fields::kPgPassword),
              "geheim");
}

TEST_F(DataSourceFormsTest, DriverWithoutAFormShowsTheTextBoxAndTheTestButton) {
    db::DataSourceForm form;
    form.name = "anders";
    form.driver = "Beispieltreiber";
    form.attributes = {{"Path", "/srv/daten"}};
    CDataSourceSettingsDlg dialog(form);
    EXPECT_EQ(dialog.DriverForm(), nullptr);
    // With no form to go back to there is nothing to switch between, so the button does not exist
    // and the dialog stays on the text box.
    EXPECT_EQ(dialog.AdvancedButton(), nullptr);
    EXPECT_TRUE(dialog.IsAdvanced());
    EXPECT_EQ(dialog.AttributesEdit()->toPlainText(), "Path=/srv/daten");
    EXPECT_EQ(dialog.TestPanel()->TestButton()->text(), "Verbindung &testen");
}

TEST_F(DataSourceFormsTest, FileChooserMayNameANewFile) {
    const std::string chosen = testenv::MakeTempDir("forms") + "/neu.db";
    db::DataSourceForm form;
    form.name = "wahl";
    form.driver = "SQLite3";
    CDataSourceSettingsDlg dialog(form);
    auto* sqlite = qobject_cast<CSqliteSettingsForm*>(dialog.DriverForm());
    ASSERT_NE(sqlite, nullptr);
    WhenModal<QFileDialog>([&](QFileDialog* chooser) {
        // An open dialog would insist on an existing file; the save mode accepts a name that is
        // yet to be created.
        EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptSave);
        chooser->selectFile(QString::fromStdString(chosen));
        // QFileDialog declares accept() protected, but it is public in QDialog. As it is virtual,
        // the chooser's own version still runs.
        static_cast<QDialog*>(chooser)->accept();
    });
    sqlite->BrowseButton()->click();
    EXPECT_EQ(sqlite->FileEdit()->text().toStdString(), chosen);
}

// The test connects with what is entered and saves nothing.
TEST_F(DataSourceFormsTest, TestButtonReportsTheSqliteDriversFailureWithoutSaving) {
    const std::string name = "ungespeichert" + std::to_string(dbtest::NextNumber());
    const std::string file = testenv::MakeTempDir("forms") + "/datei";
    ASSERT_TRUE(testenv::WriteFile(file, "x"));
    QString failed;
    QString worked;
    WhenModal<CDataSourceSettingsDlg>([&](CDataSourceSettingsDlg* dialog) {
        auto* form = qobject_cast<CSqliteSettingsForm*>(dialog->DriverForm());
        ASSERT_NE(form, nullptr);
        // The regular file takes the place of a folder, so no database can be opened below it. The
        // second path, "datei.db", lies beside it in an existing folder and can be created.
        form->FileEdit()->setText(QString::fromStdString(file + "/x.db"));
        failed = RunConnectionTest(dialog);
        form->FileEdit()->setText(QString::fromStdString(file + ".db"));
        worked = RunConnectionTest(dialog);
        // Rejecting makes the call return 0. After a test that worked, the section must still be
        // missing from the ini file.
        dialog->reject();
    });
    EXPECT_EQ(AddDataSource(name, "SQLite3"), 0);
    EXPECT_TRUE(failed.startsWith("Die Verbindung ist fehlgeschlagen (SQLSTATE "))
        << failed.toStdString();
    EXPECT_EQ(worked, "Die Verbindung wurde hergestellt.");
    EXPECT_EQ(IniSection(name), "");
}

TEST_F(DataSourceFormsTest, TestButtonTellsARightFromAWrongPassword) {
    auto& server = dbtest::PasswordPgServer::Instance();
    if (!server.Ready()) {
        GTEST_SKIP() << "no PostgreSQL server to start";
    }
    QString none;
    QString wrong;
    QString right;
    WhenModal<CDataSourceSettingsDlg>([&](CDataSourceSettingsDlg* dialog) {
        auto* form = qobject_cast<CPostgreSqlSettingsForm*>(dialog->DriverForm());
        ASSERT_NE(form, nullptr);
        form->ServerEdit()->setText("127.0.0.1");
        form->PortEdit()->setText(QString::fromStdString(server.Port()));
        form->DatabaseEdit()->setText(QString::fromStdString(server.Database()));
        form->UserEdit()->setText(QString::fromStdString(server.User()));
        // The empty password is tried first and must be told apart from a wrong one: the server's
        // demand goes unanswered, and the hint about the password file belongs to this case alone.
        form->PasswordEdit()->setText("");
        none = RunConnectionTest(dialog);
        form->PasswordEdit()->setText("falsch");
        wrong = RunConnectionTest(dialog);
        form->PasswordEdit()->setText(dbtest::PasswordPgServer::kPassword);
        right = RunConnectionTest(dialog);
        dialog->reject();
    });
    EXPECT_EQ(AddDataSource("pgtest", "PostgreSQL ANSI"), 0);
    EXPECT_TRUE(wrong.contains("28P01") || wrong.contains("password authentication failed"))
        << wrong.toStdString();
    EXPECT_EQ(right, "Die Verbindung wurde hergestellt.");
    // No password at all: the driver's words, and where a password can go.
    EXPECT_TRUE(none.contains("no password supplied")) << none.toStdString();
    EXPECT_TRUE(none.contains("~/.pgpass")) << none.toStdString();
    EXPECT_FALSE(wrong.contains("~/.pgpass")) << wrong.toStdString();
}

// A failed test's result takes several lines; the dialog grows by them rather than
// squeezing the form's controls, also from the smallest height the user can give it.
TEST_F(DataSourceFormsTest, FailedTestGrowsTheDialogInsteadOfSqueezingTheForm) {
    // The longest result: the server wants a password and gets none, and the hint where
    // one can go follows the driver's words.
    auto& server = dbtest::PasswordPgServer::Instance();
    if (!server.Ready()) {
        GTEST_SKIP() << "no PostgreSQL server to start";
    }
    db::DataSourceForm form;
    form.name = "klein";
    form.driver = dbtest::kPgDriver;
    // Built with an empty password, so the test fails with the longest text.
    form.attributes = server.Attributes("");
    CDataSourceSettingsDlg dialog(form);
    dialog.show();
    // Activating the layout brings the size hints up to date now; the smallest height is taken
    // from them in the next line.
    dialog.layout()->activate();
    dialog.resize(dialog.width(), dialog.minimumSizeHint().height());
    QCoreApplication::processEvents();
    // Found by its object name, which must therefore stay in step with the dialog's code. Its
    // height is compared with its size hint at the end to show that it was not squeezed.
    auto* note = dialog.findChild<QLabel*>("passwordHint");
    ASSERT_NE(note, nullptr);
    // Taken after the pending events are processed, so that late changes from showing and resizing
    // do not count as growth.
    const int before = dialog.height();

    const QString result = RunConnectionTest(&dialog);
    ASSERT_TRUE(result.contains("~/.pgpass")) << result.toStdString();
    dialog.layout()->activate();
    // The growth follows from posted layout requests: they are waited for, not counted.
    eventloop::SpinUntil(
        [&] { return dialog.height() > before && testenv::ClippedTexts(dialog).empty(); }, 5000);
    // These checks repeat the awaited conditions, because the wait above also ends when its time
    // runs out.
    EXPECT_GT(dialog.height(), before);
    EXPECT_GE(note->height(), note->sizeHint().height());
    EXPECT_TRUE(testenv::ClippedTexts(dialog).empty())
        << testing::PrintToString(testenv::ClippedTexts(dialog));
}

} // namespace
