// The save dialog of the export: the added box, number field and "Tage" follow the stored
// range, and the user's choice comes back with the chosen file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>

#include "modal_dialogs.h"
#include "res/strings.h"
#include "test_environment.h"
#include "transfer/gui/range_days_box.h"
#include "transfer/gui/transfer_file_dialogs.h"

namespace {

// Drives the export and import file dialogs without a user: a callback registered before the
// blocking call finds the dialog, reads it, changes it and accepts it. RunDialog fills a Seen
// before act may alter anything, so a test can compare the opening state with the choice that
// comes back through the ExportDialogState it passed by reference. The range field is also tested
// alone, with no dialog around it.
struct Seen {
    QString title;
    QString folder;
    bool limited = false;
    bool fieldEnabled = false;
    QString field;
};

// Shows the dialog for state; act runs inside it, then the file name is typed and the
// dialog confirmed. Returns what the dialog showed first.
Seen RunDialog(transfer::ExportDialogState& state, const std::string& fileName,
               const std::function<void(QCheckBox*, CRangeDaysBox*)>& act, bool& confirmed) {
    Seen seen;
    dbguitest::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        auto* box = dialog->findChild<QCheckBox*>(transfer::kRangeBoxName);
        auto* days = dialog->findChild<CRangeDaysBox*>(transfer::kRangeDaysName);
        // Leaves the lambda when either child is missing, so act gets no null pointer.
        ASSERT_TRUE(box && days);
        seen = {dialog->windowTitle(), dialog->directory().absolutePath(), box->isChecked(),
                days->isEnabled(), days->text()};
        act(box, days);
        dialog->selectFile(QString::fromStdString(fileName));
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    confirmed = transfer::ShowExportFileDialog(nullptr, state);
    dbguitest::StopAllWatches();
    return seen;
}

} // namespace

TEST(ExportFileDialogTest, ShowsTheRangeAndReturnsTheChoiceWithTheFile) {
    const std::string folder = testenv::MakeTempDir("dialog");
    transfer::ExportDialogState state{folder, "alt.txt", "", false, "30"};
    bool confirmed = false;
    const Seen seen = RunDialog(
        state, folder + "/neu",
        [](QCheckBox* box, CRangeDaysBox* days) {
            box->setChecked(true);
            EXPECT_TRUE(days->isEnabled()) << "ticking the box enables the field";
            // From 30 this asks for 430, which the field cuts to 365.
            days->stepBy(400);
        },
        confirmed);
    EXPECT_EQ(seen.title.toStdString(), res::LoadStr(res::str::ExportTitle));
    EXPECT_EQ(seen.folder.toStdString(), folder);
    EXPECT_FALSE(seen.limited);
    EXPECT_FALSE(seen.fieldEnabled);
    EXPECT_EQ(seen.field, "30");
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(state.path, folder + "/neu.txt") << "the default extension is added";
    EXPECT_TRUE(state.limited);
    EXPECT_EQ(state.fieldText, "365") << "the arrows stop at 365";
}

TEST(ExportFileDialogTest, TheFieldTakesDigitsOnlyAndALargerNumberAsTyped) {
    CRangeDaysBox days;
    // 365 bounds the arrows, not the typing: 1000 is accepted as it stands.
    QString text = "1000";
    int pos = 0;
    EXPECT_EQ(days.validate(text, pos), QValidator::Acceptable);
    text = "12a";
    EXPECT_EQ(days.validate(text, pos), QValidator::Invalid);
    // An empty field counts as complete input, not as an intermediate state.
    text = "";
    EXPECT_EQ(days.validate(text, pos), QValidator::Acceptable);
    days.SetFieldText("1");
    // 1 - 5 would give -4; the field stays at its lower end.
    days.stepBy(-5);
    EXPECT_EQ(days.text(), "1") << "the arrows stop at 1";
}

// Not the program's working folder.
TEST(ImportFileDialogTest, OpensInTheGivenFolderAndReturnsTheChosenFile) {
    const std::string folder = testenv::MakeTempDir("import-dialog");
    ASSERT_TRUE(testenv::WriteFile(folder + "/ein.txt", "x"));
    QString shown;
    dbguitest::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        // Read before selectFile, since selecting a file by its full path can itself move the
        // dialog to that folder.
        shown = dialog->directory().absolutePath();
        dialog->selectFile(QString::fromStdString(folder + "/ein.txt"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    std::string path;
    const bool confirmed = transfer::ShowImportFileDialog(nullptr, folder, path);
    dbguitest::StopAllWatches();
    EXPECT_EQ(shown.toStdString(), folder);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(path, folder + "/ein.txt");
}
