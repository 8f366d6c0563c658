// A later start of the program, handed over by CSingleInstance, acts on the running one.
#include <QApplication>
#include <QTimer>

#include "app/ostrel_app.h"
#include "recording/recording_session.h"
#include "res/command_ids.h"
#include "ui/main_frame.h"
#include "ui/ostrel_view.h"

using namespace platform;

namespace {

// How often a waiting request looks again whether the open dialog has been answered.
constexpr int kWaitForDialogMs = 250;

} // namespace

void COstrelApp::OnSecondStart(const SecondStart& request) {
    if (!frame) {
        return;
    }
    if (!started || QApplication::activeModalWidget()) {
        // Never from inside a dialog's event loop: the document it works on must stay.
        QTimer::singleShot(kWaitForDialogMs, frame.get(),
                           [this, request] { OnSecondStart(request); });
        return;
    }
    if (!request.recordSwitch) {
        frame->OnRestoreWindow();
    }
    if (!request.fileName.empty() && frame->QueryCommand(res::cmd::FileOpen).enabled) {
        docManager.OpenDocumentFile(request.fileName);
    }
    if (request.recordSwitch) {
        if (!recording) {
            session->MarkUnattendedStart();
            frame->RouteCommand(res::cmd::RecordStartStop);
        }
        if (!frame->isHidden() && !frame->isMinimized()) {
            PostMessage(frame.get(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        }
    }
}
