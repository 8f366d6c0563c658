// The progress window of import and export: the count (and the share of the file read by
// the import), and "Abbrechen", which sets the cancel flag and says that the command ends
// after the block under way. Only the import's window lets the program's messages and
// timers run; the export's repaints and takes input alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>

#include "platform/messages.h"
#include "res/strings.h"
#include "transfer/gui/transfer_progress_dialog.h"

namespace {

using transfer::CTransferProgressDialog;
using transfer::TransferKind;

QString LabelText(QProgressDialog& dialog) {
    const auto* label = dialog.findChild<QLabel*>();
    return label ? label->text() : QString();
}

// Counts what recording would get: a posted message and a timer tick.
class MessageCounter : public platform::CMsgTarget {
public:
    static constexpr unsigned kMessage = platform::WM_APP + 1;
    platform::LRESULT WindowProc(unsigned message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override {
        if (message == kMessage) {
            ++messages;
        }
        return CMsgTarget::WindowProc(message, wParam, lParam);
    }
    void OnTimer(std::uintptr_t) override { ++ticks; }
    int messages = 0;
    int ticks = 0;
};

struct KindCase {
    TransferKind kind;
    const char* name;
    unsigned title;
    const char* count;
    unsigned cancelling;
    bool letsTheProgramRun;
};

const KindCase kKinds[] = {
    {TransferKind::Import, "import", res::str::ImportProgressTitle, "2000 Ereignisse importiert...",
     res::str::ImportCancelling, true},
    {TransferKind::Export, "export", res::str::ExportProgressTitle, "2000 Ereignisse exportiert...",
     res::str::ExportCancelling, false},
};

TEST(TransferProgressDialogTest, ShowsCountAndShareAndCancelsOnAbbrechen) {
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.name);
        CTransferProgressDialog window(nullptr, c.kind);
        QProgressDialog& dialog = window;
        EXPECT_TRUE(dialog.isVisible()) << "at once, before the first block";
        EXPECT_EQ(dialog.windowTitle().toStdString(), res::LoadStr(c.title));

        window.Show(2000, 250, 1000);
        EXPECT_EQ(LabelText(dialog), c.count);
        EXPECT_EQ(dialog.maximum(), CTransferProgressDialog::kBarSteps);
        EXPECT_EQ(dialog.value(), CTransferProgressDialog::kBarSteps / 4);
        EXPECT_FALSE(window.CancelFlag());

        auto* cancel = dialog.findChild<QPushButton*>();
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->text(), "Abbrechen");
        cancel->click();
        EXPECT_TRUE(window.CancelFlag());
        EXPECT_EQ(LabelText(dialog).toStdString(), res::LoadStr(c.cancelling));
        window.Show(3000, 500, 1000);
        EXPECT_EQ(LabelText(dialog).toStdString(), res::LoadStr(c.cancelling))
            << "the count does not hide that the command is ending";
        EXPECT_TRUE(dialog.isVisible()) << "open until the command returns";
    }
}

// An export whose rows could not be counted shows a busy bar, never a made-up share.
TEST(TransferProgressDialogTest, AnExportWithoutItsCountShowsABusyBar) {
    CTransferProgressDialog window(nullptr, TransferKind::Export);
    window.Show(2000, 2000, -1);
    QProgressDialog& dialog = window;
    EXPECT_EQ(dialog.maximum(), 0);
    EXPECT_EQ(LabelText(dialog), "2000 Ereignisse exportiert...");
}

// The export's query is open on the store's connection while its window updates: a
// recording statement run there would end it. Posted messages and timers wait until the
// export returns; the window itself (a posted call, as a repaint is) is served.
TEST(TransferProgressDialogTest, OnlyTheImportsWindowRunsTheProgramsMessagesAndTimers) {
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.name);
        CTransferProgressDialog window(nullptr, c.kind);
        MessageCounter recording;
        ASSERT_TRUE(platform::PostMessage(&recording, MessageCounter::kMessage, 0, 0));
        ASSERT_NE(recording.SetTimer(1, 0), 0u);
        bool served = false;
        QMetaObject::invokeMethod(
            &window, [&] { served = true; }, Qt::QueuedConnection);

        window.Show(1000, 0, 0);
        EXPECT_TRUE(served);
        EXPECT_EQ(recording.messages, c.letsTheProgramRun ? 1 : 0);
        EXPECT_EQ(recording.ticks > 0, c.letsTheProgramRun);

        // Nothing is lost: it comes at the next turn of the whole loop.
        QCoreApplication::processEvents();
        EXPECT_EQ(recording.messages, 1);
        EXPECT_GT(recording.ticks, 0);
        recording.KillTimer(1);
    }
}

} // namespace
