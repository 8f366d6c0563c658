// veltrana-recorder: records one configuration without a desktop, for machines where the
// recorder runs as a service (QtCore and unixODBC, and Qt's HTTP server for the metrics).
//
//   veltrana-recorder [--metrics ADDRESS:PORT] FILE.ini   record until SIGTERM or SIGINT
//   veltrana-recorder --status FILE.ini                   the running recorder's state
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/fd_limit.h"
#include "platform/profile.h"
#include "platform/termination_signals.h"
#include "platform/user_account.h"
#include "recorder/metrics_endpoint.h"
#include "recorder/recorder_service.h"
#include "recorder/reload_signal.h"
#include "recorder/service_log.h"
#include "recorder/start_checks.h"
#include "recorder/status_socket.h"
#include "recording/recording_claim.h"
#include "res/filled_text.h"
#include "res/framework_texts.h"
#include "res/strings.h"

namespace {

// The help text below names this number, as well as the other exit statuses, so they have to
// change together.
constexpr int kExitUsage = 2;
constexpr const char* kMetricsOption = "--metrics";
constexpr const char* kStatusOption = "--status";
// The metrics address a unit passes without a command line of its own.
constexpr const char* kMetricsVariable = "VELTRANA_METRICS";

// Goes to standard error after a wrong call and to standard output for --help. The option names
// and the variable are written out here and do not follow the constants above.
const char* kUsage =
    "Aufruf: veltrana-recorder [--metrics ADRESSE:PORT] DATEI.ini\n"
    "        veltrana-recorder --status DATEI.ini\n"
    "\n"
    "Zeichnet die Tag-Ereignisse der RFID-Server aus DATEI.ini ohne Desktop in die\n"
    "ODBC-Datenquelle der Benutzereinstellungen auf, bis SIGTERM oder SIGINT kommt.\n"
    "SIGHUP liest DATEI.ini neu ein. Meldungen gehen auf die Standardfehlerausgabe\n"
    "(unter systemd in das Systemjournal).\n"
    "\n"
    "  --metrics ADRESSE:PORT  Metriken im Prometheus-Textformat unter\n"
    "                          http://ADRESSE:PORT/metrics anbieten; ohne Adresse\n"
    "                          (\":9464\") auf 127.0.0.1. Ebenso mit der\n"
    "                          Umgebungsvariablen VELTRANA_METRICS=ADRESSE:PORT.\n"
    "  --status                den Zustand der laufenden Aufzeichnung von DATEI.ini\n"
    "                          als JSON ausgeben; Exit-Status 1, wenn keine läuft\n"
    "  --help                  diesen Text zeigen und beenden\n"
    "\n"
    "Exit-Status: 0 nach SIGTERM oder SIGINT, 1 wenn die Aufzeichnung nicht beginnen\n"
    "kann, 2 bei falschem Aufruf, 78 bei fehlender oder fehlerhafter Konfiguration.\n";

struct CommandLine {
    bool help = false;
    bool status = false;
    // Empty when the option was not given, which differs from an option with an empty value: the
    // latter keeps main from looking at the environment and is then rejected as an address.
    std::optional<std::string> metrics;
    std::string configuration;
};

// Recognises the forms by number and position of the arguments, so an option stands before the
// file and the two options cannot be combined. args comes without the program name. After false,
// line may be partly filled and is not to be used.
bool Parse(const std::vector<std::string>& args, CommandLine& line) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        line.help = true;
        return true;
    }
    // The index at which the file name must stand. For "--metrics :9464 a.ini" it becomes 2, and
    // the three arguments satisfy the size test below. "--status" alone leaves it at 0 and fails
    // there because of its leading dash.
    std::size_t i = 0;
    if (args.size() == 2 && args[0] == kStatusOption) {
        line.status = true;
        i = 1;
    } else if (args.size() == 3 && args[0] == kMetricsOption) {
        line.metrics = args[1];
        i = 2;
    }
    // The size test comes first because it guards args[i], also for an empty list. A file whose
    // name starts with a dash can still be given as "./-a.ini".
    if (args.size() != i + 1 || args[i].empty() || args[i][0] == '-') {
        return false;
    }
    line.configuration = args[i];
    return true;
}

// Asks the running recorder through its status socket, whose path is derived from the
// configuration's path. Standard output carries nothing but the reply, so a script can parse it;
// the failure text goes to standard error.
int PrintStatus(const std::string& configurationPath) {
    std::string reply;
    const std::string path = recorder::StatusSocketPath(configurationPath);
    // Having no socket path and getting no answer are the same to the caller: no recorder is
    // running for this file.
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
    CommandLine line;
    if (!Parse(std::vector<std::string>(argv + 1, argv + argc), line)) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    if (line.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The option wins over the variable, and an empty variable counts as unset. A status query
    // serves no metrics and leaves the variable alone.
    if (!line.status && !line.metrics) {
        if (const char* fromUnit = std::getenv(kMetricsVariable); fromUnit && *fromUnit) {
            line.metrics = fromUnit;
        }
    }

    // Without HOME, Qt's data and settings paths would lie below "/".
    platform::FillHomeFromAccount();
    // One descriptor per RFID server: hundreds of servers need more than the default.
    platform::RaiseFileLimit();
    QCoreApplication app(argc, argv);
    // Qt builds its default settings and data paths from these two names, so they are set before
    // the data source settings or the status socket are looked for.
    QCoreApplication::setOrganizationName(platform::kCompanyKey);
    QCoreApplication::setApplicationName(platform::kApplicationName);
    res::InstallFrameworkTexts();
    // A status query ends before the signal handlers, the service log and the service are set up,
    // so Ctrl+C keeps its default effect on it.
    if (line.status) {
        return PrintStatus(line.configuration);
    }

    // Needs the application object, which becomes the parent of the signal notifier. The service
    // comes after app and is therefore destroyed before it.
    platform::InstallTerminationSignals();
    recorder::InstallServiceLog();
    recorder::CRecorderService service;
    if (line.metrics) {
        recorder::MetricsAddress address;
        // A wrong address ends the start instead of recording without metrics. The message uses
        // the service log, which is why that is installed earlier.
        if (!recorder::ParseMetricsAddress(*line.metrics, address)) {
            recorder::LogLine(recorder::kLogError,
                              res::Filled(res::LoadStr(res::str::RecorderMetricsAddressInvalid),
                                          {*line.metrics}));
            return recorder::kExitConfiguration;
        }
        service.ServeMetricsOn(address);
    }
    // InstallTerminationSignals has set SIGHUP to end the program, whereas the help text promises
    // a reload; registered before it, the reload would lose the signal again. The lambda refers to
    // the local service, which lives until main returns.
    recorder::InstallReloadSignal([&service] { service.Reload(); });
    return service.Run(line.configuration);
}
