#include "transfer/gui/transfer_progress_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProgressBar>

#include <algorithm>
#include <cstdio>

#include "platform/framework_texts.h"
#include "res/strings.h"

namespace {

struct KindTexts {
    unsigned title;
    unsigned count;
    unsigned cancelling;
};

KindTexts TextsOf(transfer::TransferKind kind) {
    if (kind == transfer::TransferKind::Export) {
        return {res::str::ExportProgressTitle, res::str::ExportProgress,
                res::str::ExportCancelling};
    }
    return {res::str::ImportProgressTitle, res::str::ImportProgress, res::str::ImportCancelling};
}

QString Text(unsigned stringId) {
    return QString::fromStdString(res::LoadStr(stringId));
}

// Swallows socket notices while it is installed on the application. The servers' data
// and the program's posted messages (its queue wakes the loop through a descriptor)
// arrive as such notices, and the glib event loop delivers them even when asked to
// exclude them; left unread, they come again at the next turn of the loop.
class SocketNoticeHold : public QObject {
public:
    SocketNoticeHold() { QCoreApplication::instance()->installEventFilter(this); }
    ~SocketNoticeHold() override { QCoreApplication::instance()->removeEventFilter(this); }
    SocketNoticeHold(const SocketNoticeHold&) = delete;
    SocketNoticeHold& operator=(const SocketNoticeHold&) = delete;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::SockAct || event->type() == QEvent::SockClose;
    }
};

// Paints and takes input, but runs no timer, socket or posted message of the program:
// nothing of recording reaches the database meanwhile.
void RepaintOnly() {
    const SocketNoticeHold hold;
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
}

} // namespace

namespace transfer {

CTransferProgressDialog::CTransferProgressDialog(QWidget* owner, TransferKind kind)
    : QProgressDialog(owner), kind(kind) {
    const KindTexts texts = TextsOf(kind);
    setWindowTitle(Text(texts.title));
    setLabelText(CountText(0));
    setCancelButtonText(QString::fromStdString(platform::Texts().cancelButton));
    // The bar is the dialog's, held here so that the export can move it without the
    // event loop that QProgressDialog::setValue runs. Until the export knows its number
    // of rows, a busy bar.
    bar = new QProgressBar(this);
    setBar(bar);
    setRange(0, kind == TransferKind::Import ? kBarSteps : 0);
    setWindowModality(Qt::ApplicationModal);
    setAutoClose(false);
    setAutoReset(false);
    setMinimumDuration(0);
    // The label grows with the count and changes on a cancel; a width for the longest
    // text keeps the window still.
    const QString cancelling = Text(texts.cancelling);
    const int longest = std::max(fontMetrics().horizontalAdvance(CountText(99999999)),
                                 fontMetrics().horizontalAdvance(cancelling));
    setMinimumWidth(longest * 3 / 2);
    // After QProgressDialog's own cancel, which hides the window: it stays open, saying
    // that the command is ending, until the command returns.
    connect(this, &QProgressDialog::canceled, this, [this, cancelling] {
        cancel = true;
        setLabelText(cancelling);
        show();
    });
    setValue(0);
    show();
}

QString CTransferProgressDialog::CountText(long events) const {
    char text[256];
    std::snprintf(text, sizeof text, res::LoadStr(TextsOf(kind).count).c_str(),
                  static_cast<int>(events));
    return QString::fromUtf8(text);
}

void CTransferProgressDialog::Show(long events, std::int64_t done, std::int64_t total) {
    if (!cancel) {
        setLabelText(CountText(events));
    }
    if (kind == TransferKind::Export) {
        // Never setValue here: on a modal window it runs the whole event loop.
        if (total > 0) {
            bar->setRange(0, kBarSteps);
            bar->setValue(static_cast<int>(std::min(done, total) * kBarSteps / total));
        }
        RepaintOnly();
        return;
    }
    if (total > 0) {
        setValue(static_cast<int>(done * kBarSteps / total));
    }
    QCoreApplication::processEvents();
}

} // namespace transfer
