// The progress window of a long export or import: how many events are written or stored,
// and the share done (of the export's counted rows, of the import's file), with
// "Abbrechen", which ends the
// command after the block under way. The import's updates let the event loop run, so the
// windows repaint and recording goes on while it writes. The export's updates repaint
// and take input only: its query is open on the store's connection, and a recording
// statement there would end it.
#pragma once

#include <QProgressBar>
#include <QProgressDialog>

#include <atomic>

#include "transfer/event_transfer.h"

namespace transfer {

class CTransferProgressDialog : public QProgressDialog, public CTransferProgressWindow {
public:
    // Shown at once, modal.
    CTransferProgressDialog(QWidget* owner, TransferKind kind);

    void Show(long events, std::int64_t done, std::int64_t total) override;
    const std::atomic<bool>& CancelFlag() const override { return cancel; }

    // The bar's steps from the start to the end of the import's file.
    static constexpr int kBarSteps = 1000;

private:
    QString CountText(long events) const;

    TransferKind kind;
    QProgressBar* bar = nullptr;
    std::atomic<bool> cancel{false};
};

} // namespace transfer
