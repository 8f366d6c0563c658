/*
 * Opens the real error dialog, directly through ShowOdbcError or by a failing statement, and
 * operates it while it is modal. These calls return only once the dialog has closed, so each test
 * first registers a WhenModal callback, which then ticks, clicks and checks from inside the
 * dialog's own event loop. Time is not waited for: timer messages are sent by hand, and eleven of
 * them run the countdown to its end. The button pressed, or the countdown, decides the value that
 * the blocked call returns.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>

#include "db/gui/database_gui.h"
#include "modal_dialogs.h"
#include "odbc/gui/odbc_error_dlg.h"
#include "odbc/odbc_connection.h"
#include "odbc/odbc_error_report.h"
#include "odbc_test_sources.h"
#include "platform/message_box.h"

using dbguitest::WhenModal;

namespace {

// One tick of the dialog's timer 5555, as the timer would deliver it.
void Tick(COdbcErrorDlg* dialog, int times = 1) {
    // Each message is handled before the next is sent, so the label can be checked as soon as this
    // returns. With times 0 nothing is sent, which one of the unchecking cases relies on.
    for (int i = 0; i < times; ++i) {
        platform::SendMessage(dialog, platform::WM_TIMER, COdbcErrorDlg::kTimerId, 0);
    }
}

QString Label(const COdbcErrorDlg* dialog) {
    return dialog->CountdownLabel()->text();
}

class OdbcErrorDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The setter hands back the handler it replaces; null is passed only to get hold of that
        // one, and the next call puts the dialog in its place.
        previous = db::SetOdbcErrorHandler(nullptr);
        db::InstallOdbcErrorDialog();
    }
    void TearDown() override {
        // Ends the watches first, so that a callback whose dialog never came cannot act on a
        // dialog of a later test.
        dbguitest::StopAllWatches();
        db::SetOdbcErrorHandler(previous);
    }
    db::OdbcErrorHandler previous;
};

} // namespace

TEST_F(OdbcErrorDialogTest, OpensWithTheMessageACheckedBoxAndAnEmptyLabel) {
    WhenModal<COdbcErrorDlg>([](COdbcErrorDlg* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "ODBC-Fehler");
        // The message arrives with "\r\n" between its lines; the edit field gives them back
        // separated by "\n" alone.
        EXPECT_EQ(dialog->MessageEdit()->toPlainText(), "erste Meldung\nzweite Meldung");
        EXPECT_TRUE(dialog->MessageEdit()->isReadOnly());
        EXPECT_EQ(dialog->MessageEdit()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(dialog->MessageEdit()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        EXPECT_FALSE(dialog->Icon()->pixmap().isNull());
        EXPECT_TRUE(dialog->AutoCloseBox()->isChecked());
        EXPECT_EQ(dialog->AutoCloseBox()->text(), "Fenster auto&matisch schließen");
        EXPECT_EQ(Label(dialog), "");
        EXPECT_EQ(dialog->TimerId(), COdbcErrorDlg::kTimerId);
        EXPECT_TRUE(dialog->OkButton()->isDefault());
        // The dialog has to be closed here, otherwise ShowOdbcError would go on blocking.
        dialog->OkButton()->click();
    });
    EXPECT_EQ(db::ShowOdbcError("erste Meldung\r\nzweite Meldung"), platform::IDOK);
}

// Left alone: "(10)" at the first tick down to "(0)" at the eleventh, which closes it as OK.
TEST_F(OdbcErrorDialogTest, CountdownRunsFromTenToZeroAndClosesAsOk) {
    // A dialog that nobody touched would also return OK in the end; this flag shows that the
    // callback ran through all its checks.
    bool checked = false;
    WhenModal<COdbcErrorDlg>([&](COdbcErrorDlg* dialog) {
        for (int shown = 10; shown >= 1; --shown) {
            Tick(dialog);
            EXPECT_EQ(Label(dialog), QString("(%1)").arg(shown));
        }
        // Closing may be waiting as a posted message. Delivering these first makes the visibility
        // check meaningful: a close asked for by the tenth tick would have happened by now.
        platform::DeliverPostedMessages();
        EXPECT_TRUE(dialog->isVisible()) << "ten ticks leave it open";
        Tick(dialog);
        EXPECT_EQ(Label(dialog), "(0)");
        checked = true;
    });
    EXPECT_EQ(db::ShowOdbcError("Zeitablauf"), platform::IDOK);
    EXPECT_TRUE(checked);
}

TEST_F(OdbcErrorDialogTest, UncheckingTheBoxStopsTheCountdownForGood) {
    const struct {
        int ticksBefore;
        const char* label;
    } cases[] = {{7, "(4)"}, {0, ""}};
    for (const auto& c : cases) {
        WhenModal<COdbcErrorDlg>([&](COdbcErrorDlg* dialog) {
            Tick(dialog, c.ticksBefore);
            dialog->AutoCloseBox()->click();
            EXPECT_FALSE(dialog->AutoCloseBox()->isChecked());
            EXPECT_EQ(dialog->TimerId(), 0u);
            // KillTimer answers false when there is no such timer, which makes it a probe for a
            // timer still running.
            EXPECT_FALSE(dialog->KillTimer(COdbcErrorDlg::kTimerId)) << "no timer runs";
            dialog->AutoCloseBox()->click();
            EXPECT_TRUE(dialog->AutoCloseBox()->isChecked());
            EXPECT_FALSE(dialog->KillTimer(COdbcErrorDlg::kTimerId)) << "checking does not resume";
            platform::DeliverPostedMessages();
            EXPECT_EQ(Label(dialog), c.label);
            EXPECT_TRUE(dialog->isVisible());
            // With the countdown stopped for good, only a button can end the dialog.
            dialog->CancelButton()->click();
        });
        EXPECT_EQ(db::ShowOdbcError("angehalten"), platform::IDCANCEL);
    }
}

// "Abbrechen" on a failing statement sets userCancelled; the next dialog starts afresh.
TEST_F(OdbcErrorDialogTest, AbbrechenReachesTheConnectionAndTheNextDialogStartsAfresh) {
    COdbcConnection connection;
    ASSERT_EQ(connection.DriverConnect("DSN=" + dbtest::AddSqliteDataSource()), 1);
    std::string shown;
    WhenModal<COdbcErrorDlg>([&](COdbcErrorDlg* dialog) {
        // Copied out because the checks on it come after Execute has returned, when the dialog is
        // closed.
        shown = dialog->Message();
        // Leaves the first dialog in a state unlike a new one, with a filled label and an
        // unchecked box, so that anything carried over would show in the second.
        Tick(dialog, 3);
        dialog->AutoCloseBox()->click();
        dialog->CancelButton()->click();
    });
    EXPECT_EQ(connection.Execute("SELECT * FROM Fehlt"), 0);
    EXPECT_NE(shown.find("no such table: Fehlt"), std::string::npos) << shown;
    EXPECT_EQ(connection.userCancelled, 1);

    WhenModal<COdbcErrorDlg>([](COdbcErrorDlg* dialog) {
        EXPECT_TRUE(dialog->AutoCloseBox()->isChecked());
        EXPECT_EQ(Label(dialog), "");
        EXPECT_EQ(dialog->Countdown(), 10);
        // Eleven ticks let the second dialog close itself.
        Tick(dialog, 11);
    });
    EXPECT_EQ(connection.Execute("SELECT * FROM Fehlt"), 0);
}

// A second failure while the first dialog waits opens a second dialog on top; each counts
// down on its own, so unanswered dialogs close one after the other.
// At most one dialog is open: a failure while it waits joins it (counted, OK at once),
// and the open one goes on counting down and closes itself.
TEST_F(OdbcErrorDialogTest, AFailureWhileADialogIsOpenJoinsItInsteadOfOpeningAnother) {
    int innerResult = 0;
    std::size_t joinedBefore = 0;
    WhenModal<COdbcErrorDlg>([&](COdbcErrorDlg* outer) {
        // Four ticks here and seven below make the eleven of one full countdown: the failure in
        // between neither restarts nor lengthens it.
        Tick(outer, 4);
        // The count runs on across failures, so only the difference is checked.
        joinedBefore = db::JoinedOdbcErrors();
        EXPECT_TRUE(db::IsOdbcErrorShown());
        // Called from inside the open dialog's event loop. It has to return at once, since a
        // second modal dialog would hold up this callback and with it the remaining ticks.
        innerResult = db::ShowOdbcError("zweiter Fehler");
        EXPECT_EQ(db::JoinedOdbcErrors(), joinedBefore + 1);
        EXPECT_EQ(QApplication::activeModalWidget(), outer) << "no second dialog";
        Tick(outer, 7);
    });
    EXPECT_EQ(db::ShowOdbcError("erster Fehler"), platform::IDOK);
    EXPECT_EQ(innerResult, platform::IDOK);
    EXPECT_FALSE(db::IsOdbcErrorShown());
}
