// The application object: start-up, the commands of the document framework, and the
// flag that says whether recording is on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/single_instance.h"
#include "config/ostrel_doc.h"
#include "config/password_exposure.h"
#include "platform/gui/doc_manager.h"
#include "platform/messages.h"
#include "platform/recent_file_list.h"

class CMainFrame;
class CRecordingSession;

class COstrelApp : public platform::CMsgTarget {
public:
    COstrelApp();
    ~COstrelApp() override;

    // Start-up with the command-line arguments (without the program name). False when
    // the program is to end (the failed open has shown its message).
    bool InitInstance(const std::vector<std::string>& args);
    // Shutdown: ends what still runs.
    int ExitInstance();
    // The shutdown after a termination signal, before ExitInstance: recording stops as
    // its command stops it, the window size and the database settings are written. No
    // question is asked; a modified configuration stays unsaved.
    void EndOnTerminationSignal();
    // A later start of the program handed over its command line: the file opens as File >
    // Open opens it (asking about unsaved changes); with -R recording starts and the
    // window is minimised, without it the window comes up. Waits while a dialog is open
    // or start-up has not finished.
    void OnSecondStart(const SecondStart& request);

    platform::LRESULT WindowProc(unsigned message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
    bool OnCommand(unsigned commandId) override;
    bool OnUpdateCommandUI(platform::CCmdUI& ui) override;

    CMainFrame* MainFrame() { return frame.get(); }
    COstrelDoc& Document() { return document; }
    platform::CDocManager& DocManager() { return docManager; }
    // Nonzero while recording is on.
    int RecordingFlag() const { return recording; }

private:
    void OnDocumentChanged();
    // A configuration just opened that gives its server passwords away is named once
    // per run, after the commands that opened it (an unattended start records first).
    void WarnOfExposedPasswords();
    bool OnCloseMainWindow();
    void SaveDatabaseSettings();

    COstrelDoc document;
    platform::CRecentFileList recentFiles{4};
    platform::CDocManager docManager{document, recentFiles};
    // The recording engine; made before the main window, which drives it, and ended after.
    std::unique_ptr<CRecordingSession> session;
    std::unique_ptr<CMainFrame> frame;
    // Nonzero while recording is on; the view keeps it up to date.
    int recording = 0;
    // Start-up has finished (its posted commands included).
    bool started = false;
    // The commands of the command line are posted: warnings are posted at once now.
    bool commandLinePosted = false;
    config::CPasswordExposureWarnings exposureWarnings;
    // The configurations whose warning has been posted and not shown yet, oldest first.
    std::vector<std::string> exposedConfigurations;
};
