// veltrana-recorder: records one configuration without a desktop, for machines where the
// recorder runs as a service (QtCore and unixODBC only).
//
//   veltrana-recorder FILE.ini            record until SIGTERM or SIGINT
//   veltrana-recorder --status FILE.ini   the state of the running recorder of FILE.ini
#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/fd_limit.h"
#include "platform/profile.h"
#include "platform/termination_signals.h"
#include "platform/user_account.h"
#include "recorder/recorder_service.h"
#include "recorder/service_log.h"
#include "recorder/status_socket.h"
#include "recording/recording_claim.h"
#include "res/filled_text.h"
#include "res/framework_texts.h"
#include "res/strings.h"

namespace {

const char* kUsage =
    "Usage: veltrana-recorder FILE.ini\n"
    "       veltrana-recorder --status FILE.ini\n"
    "\n"
    "Records the tag events of the RFID servers of FILE.ini into the ODBC data source\n"
    "of the user's settings, without a desktop, until SIGTERM or SIGINT. Messages go to\n"
    "standard error (the system journal under systemd).\n"
    "\n"
    "  --status   print the state of the running recorder of FILE.ini as JSON;\n"
    "             exit status 1 when none runs\n"
    "  --help     show this text and exit\n";

int PrintStatus(const std::string& configurationPath) {
    std::string reply;
    const std::string path = recorder::StatusSocketPath(configurationPath);
    if (path.empty() || !recorder::QueryStatus(path, reply)) {
        const std::string text =
            res::Filled(res::LoadStr(res::str::RecorderNotRunning),
                        {recording::CanonicalConfigurationPath(configurationPath)});
        std::fprintf(stderr, "veltrana-recorder: %s\n", text.c_str());
        return 1;
    }
    std::fputs(reply.c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const bool status = args.size() == 2 && args[0] == "--status";
    if (!status && (args.size() != 1 || args[0].empty() || args[0][0] == '-')) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    // Without HOME, Qt's data and settings paths would lie below "/".
    platform::FillHomeFromAccount();
    // One descriptor per RFID server: hundreds of servers need more than the default.
    platform::RaiseFileLimit();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(platform::kCompanyKey);
    QCoreApplication::setApplicationName(platform::kApplicationName);
    res::InstallFrameworkTexts();
    if (status) {
        return PrintStatus(args[1]);
    }

    platform::InstallTerminationSignals();
    recorder::InstallServiceLog();
    recorder::CRecorderService service;
    return service.Run(args[0]);
}
