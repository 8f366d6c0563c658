// The import's progress window: the count and the share of the file read, and
// "Abbrechen", which sets the cancel flag and says that the import ends after the block
// under way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "res/strings.h"
#include "transfer/gui/import_progress_dialog.h"

namespace {

QString LabelText(QProgressDialog& dialog) {
    const auto* label = dialog.findChild<QLabel*>();
    return label ? label->text() : QString();
}

} // namespace

TEST(ImportProgressDialogTest, ShowsCountAndShareAndCancelsOnAbbrechen) {
    transfer::CImportProgressDialog window(nullptr);
    QProgressDialog& dialog = window;
    EXPECT_TRUE(dialog.isVisible()) << "at once, before the first transaction";
    EXPECT_EQ(dialog.windowTitle().toStdString(), res::LoadStr(res::str::ImportProgressTitle));

    transfer::ImportProgress progress;
    progress.stored = 2000;
    progress.bytesRead = 250;
    progress.fileBytes = 1000;
    window.Show(progress);
    EXPECT_EQ(LabelText(dialog), "2000 Ereignisse importiert...");
    EXPECT_EQ(dialog.value(), transfer::CImportProgressDialog::kBarSteps / 4);
    EXPECT_FALSE(window.CancelFlag());

    auto* cancel = dialog.findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), "Abbrechen");
    cancel->click();
    EXPECT_TRUE(window.CancelFlag());
    EXPECT_EQ(LabelText(dialog).toStdString(), res::LoadStr(res::str::ImportCancelling));
    progress.stored = 3000;
    window.Show(progress);
    EXPECT_EQ(LabelText(dialog).toStdString(), res::LoadStr(res::str::ImportCancelling))
        << "the count does not hide that the import is ending";
    EXPECT_TRUE(dialog.isVisible()) << "open until the import returns";
}
