#include "app/ostrel_app.h"

#include <QApplication>
#include <QTimer>

#include "app/command_line_info.h"
#include "datasource/database_settings.h"
#include "datasource/default_data_source.h"
#include "db/gui/database_gui.h"
#include "platform/gui/dialog_owner.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "platform/termination_signals.h"
#include "recording/recording_session.h"
#include "res/command_ids.h"
#include "res/strings.h"
#include "ui/help_viewer.h"
#include "ui/info_dlg.h"
#include "ui/main_frame.h"
#include "ui/ostrel_view.h"

using namespace platform;

namespace {

// Posted to the application: the warning about a configuration that gives its server
// passwords away.
constexpr unsigned kMsgPasswordsExposed = WM_APP + 0x50;

} // namespace

COstrelApp::COstrelApp() = default;

COstrelApp::~COstrelApp() {
    frame.reset();
}

bool COstrelApp::InitInstance(const std::vector<std::string>& args) {
    QCoreApplication::setOrganizationName(kCompanyKey);
    QCoreApplication::setApplicationName(kApplicationName);
    recentFiles.ReadList();
    db::InstallDatabaseDialogs();
    // Before the view reads the settings and lists the data sources.
    db::CreateDefaultDataSourceIfMissing(
        GetProfileString(db::kSettingsSection, "DataSource", db::kDefaultDataSourceName));

    // The program ends only through its own exit paths (Exit, closing the frame, a
    // termination signal), never because its last visible window closed: while the
    // frame hides in the notification area, every closing dialog would be that one.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    session = std::make_unique<CRecordingSession>();
    frame = std::make_unique<CMainFrame>(document, *session, this);
    SetMainWindow(frame.get());
    SetDialogOwner(frame.get());
    frame->SetCloseHandler([this] { return OnCloseMainWindow(); });
    frame->SetRecentFiles([this] { return recentFiles.Entries(); });
    frame->SetRecordingQuery([this] { return recording != 0; });
    frame->GetActiveView()->RecordingCommands().SetRecordingFlag(&recording);
    docManager.SetDocumentChangedHandler([this] { OnDocumentChanged(); });
    docManager.SetTitleHandler([this] { frame->UpdateTitle(); });

    COstrelCommandLineInfo cmdInfo;
    cmdInfo.ParseCommandLine(args);

    if (cmdInfo.fileName.empty()) {
        if (!docManager.OnFileNew()) {
            return false;
        }
    } else if (!docManager.OpenDocumentFile(cmdInfo.fileName)) {
        return false;
    }

    frame->show();

    if (cmdInfo.fileName.empty()) {
        PostMessage(frame.get(), WM_COMMAND, res::cmd::FileMru1, 0);
    }
    if (cmdInfo.recordSwitch) {
        session->MarkUnattendedStart();
        PostMessage(frame.get(), WM_COMMAND, res::cmd::RecordStartStop, 0);
        PostMessage(frame.get(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    }
    // After them, so that a box holds up no unattended start.
    for (std::size_t i = 0; i < exposedConfigurations.size(); ++i) {
        PostMessage(this, kMsgPasswordsExposed, 0, 0);
    }
    commandLinePosted = true;
    // Posted last: after the commands of start-up.
    QTimer::singleShot(0, frame.get(), [this] { started = true; });
    return true;
}

int COstrelApp::ExitInstance() {
    // Recording still on when the window closed: its recorders end here.
    if (session) {
        session->DestroyRecorders();
    }
    recentFiles.WriteList();
    return 0;
}

void COstrelApp::OnDocumentChanged() {
    if (frame) {
        frame->GetActiveView()->OnInitialUpdate();
        frame->UpdateTitle();
    }
    if (exposureWarnings.IsNew(document.GetPathName(), document.servers)) {
        exposedConfigurations.push_back(document.GetPathName());
        // At start-up, after the commands of the command line (see InitInstance).
        if (commandLinePosted) {
            PostMessage(this, kMsgPasswordsExposed, 0, 0);
        }
    }
}

void COstrelApp::WarnOfExposedPasswords() {
    if (exposedConfigurations.empty()) {
        return;
    }
    const std::string path = exposedConfigurations.front();
    exposedConfigurations.erase(exposedConfigurations.begin());
    ShowMessageBox(MB_ICONWARNING | MB_OK, config::PasswordExposureWarning(path));
}

LRESULT COstrelApp::WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
    if (message == kMsgPasswordsExposed) {
        WarnOfExposedPasswords();
        return 0;
    }
    return CMsgTarget::WindowProc(message, wParam, lParam);
}

bool COstrelApp::OnCloseMainWindow() {
    SaveDatabaseSettings();
    if (!docManager.SaveModified()) {
        return false;
    }
    // Recording ends with the window: what the servers have sent is stored or journaled
    // before the connections close.
    session->Control().ReadArrivedEvents();
    return true;
}

void COstrelApp::SaveDatabaseSettings() {
    session->SaveDatabaseSettings();
}

void COstrelApp::EndOnTerminationSignal() {
    // A dialog that something below would open returns at once: nobody is there to
    // answer it.
    RefuseFurtherModalLoops();
    if (!frame) {
        return;
    }
    if (recording) {
        frame->RouteCommand(res::cmd::RecordStartStop);
    }
    frame->SaveWindowSize();
    SaveDatabaseSettings();
}

bool COstrelApp::OnCommand(unsigned commandId) {
    using namespace res::cmd;
    switch (commandId) {
    case FileNew:
        docManager.OnFileNew();
        return true;
    case FileOpen:
        docManager.OnFileOpen();
        return true;
    case FileSave:
        docManager.OnFileSave();
        return true;
    case FileSaveAs:
        docManager.OnFileSaveAs();
        return true;
    case AppAbout:
        CInfoDlg(frame.get()).DoModal();
        return true;
    case Help:
        ui::ShowHelp(0);
        return true;
    default:
        break;
    }
    if (commandId >= FileMru1 && commandId <= FileMru4) {
        docManager.OpenRecentFile(commandId - FileMru1);
        return true;
    }
    return false;
}

bool COstrelApp::OnUpdateCommandUI(CCmdUI& ui) {
    using namespace res::cmd;
    switch (ui.id) {
    case FileNew:
    case FileOpen:
    case FileSave:
    case FileSaveAs:
    case AppAbout:
    case Help:
        ui.Enable(true);
        return true;
    default:
        break;
    }
    if (ui.id >= FileMru1 && ui.id <= FileMru4) {
        ui.Enable(ui.id - FileMru1 < recentFiles.GetSize());
        return true;
    }
    return false;
}
