#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/application_look.h"
#include "app/command_line_info.h"
#include "app/ostrel_app.h"
#include "app/single_instance.h"
#include "platform/fd_limit.h"
#include "platform/gui/qt_message_box.h"
#include "platform/termination_signals.h"
#include "platform/user_account.h"
#include "res/framework_texts.h"
#include "res/strings.h"

namespace {

// How long a later start waits for the running program to take its command line.
constexpr int kHandOverMs = 5000;

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Qt would abort without a display; a machine without a desktop records with the
// recorder program instead.
bool HasDesktop() {
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM");
}

SecondStart RequestOf(const std::vector<std::string>& args) {
    COstrelCommandLineInfo cmdInfo;
    cmdInfo.ParseCommandLine(args);
    SecondStart request;
    request.recordSwitch = cmdInfo.recordSwitch != 0;
    if (!cmdInfo.fileName.empty()) {
        // The running program has another working folder.
        request.fileName =
            QFileInfo(QString::fromStdString(cmdInfo.fileName)).absoluteFilePath().toStdString();
    }
    return request;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (COstrelCommandLineInfo::WantsHelp(args)) {
        std::fputs(COstrelCommandLineInfo::Usage().c_str(), stdout);
        return 0;
    }
    if (!HasDesktop()) {
        std::fprintf(stderr, "veltrana: %s\n", res::LoadStr(res::str::NeedsDesktop).c_str());
        return 1;
    }

    // Without HOME, Qt's data and settings paths would lie below "/".
    platform::FillHomeFromAccount();
    // One descriptor per RFID server: hundreds of servers need more than the default.
    platform::RaiseFileLimit();
    QApplication qtApp(argc, argv);

    // A second recorder on the same servers helps nobody: the running program takes
    // this start's command line.
    CSingleInstance instance;
    const bool first = instance.Claim();
    if (!first) {
        if (instance.HandOver(RequestOf(args), kHandOverMs)) {
            return 0;
        }
        std::fputs("veltrana: the running program does not answer; starting a second one.\n",
                   stderr);
    }

    platform::InstallTerminationSignals();
    res::InstallFrameworkTexts();
    platform::InstallQtMessageBox();
    InstallQtGermanTexts();
    InstallProgramIcon();

    COstrelApp app;
    if (first) {
        instance.Listen([&app](const SecondStart& request) { app.OnSecondStart(request); });
    }
    if (!app.InitInstance(args)) {
        app.ExitInstance();
        return 1;
    }
    // A signal during start-up (a message box open before the main loop) ends the
    // program without entering the main loop.
    int result = platform::TerminationRequested() ? 0 : QApplication::exec();
    if (platform::TerminationRequested()) {
        app.EndOnTerminationSignal();
        result = 0;
    }
    app.ExitInstance();
    return result;
}
