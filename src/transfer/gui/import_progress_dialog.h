// The import's progress window: how much of the file is read and how many events are
// stored, with "Abbrechen", which ends the import after the transaction under way. Every
// update lets the event loop run, so the windows repaint and recording goes on while the
// import writes.
#pragma once

#include <QProgressDialog>

#include <atomic>

#include "transfer/event_transfer.h"

namespace transfer {

class CImportProgressDialog : public QProgressDialog, public CImportProgressWindow {
public:
    // Shown at once, modal.
    explicit CImportProgressDialog(QWidget* owner);

    void Show(const ImportProgress& progress) override;
    const std::atomic<bool>& CancelFlag() const override { return cancel; }

    // The bar's steps from the start to the end of the file.
    static constexpr int kBarSteps = 1000;

private:
    std::atomic<bool> cancel{false};
};

} // namespace transfer
