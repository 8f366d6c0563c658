// Opening a configuration whose one server has a comment just under the size limit of a
// configuration file (16 MiB) into the device list: reading and decoding the file, the
// row, the posted fitting of the columns and the first paint. The window must stay
// responsive: well under a second, and memory of a small multiple of the file.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_config_main.h"
#include "config/ostrel_doc.h"
#include "platform/messages.h"
#include "recording/recording_session.h"
#include "ui/ostrel_view.h"

namespace {

std::string& ConfigPath() {
    static std::string path;
    return path;
}

// One server line with a comment that fills the file up to the size limit, with umlauts
// (so the file is UTF-8 to check) and blanks (so the comment could wrap).
std::string MakeConfiguration() {
    const std::string head = "QZRD1\r\n127.0.0.1\t2683\t\t300\t2\t";
    const std::string tail = "\t0x00\r\n";
    std::string text = head;
    const std::size_t commentBytes = COstrelDoc::kMaxFileBytes - head.size() - tail.size();
    while (text.size() < head.size() + commentBytes - 16) {
        text += "Kühlhaus Tor 7 ";
    }
    text.append(head.size() + commentBytes - text.size(), 'x');
    return text + tail;
}

void BM_OpenHugeComment(benchmark::State& state) {
    COstrelDoc document;
    CRecordingSession session;
    COstrelView view{document, session};
    view.resize(1200, 700);
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        document.DeleteContents();
        if (!document.OnOpenDocument(ConfigPath())) {
            state.SkipWithError("configuration refused");
            break;
        }
        view.OnInitialUpdate();
        platform::DeliverPostedMessages();
        view.viewport()->repaint();
    }
    state.counters["rows"] = view.GetItemCount();
    state.counters["MiB"] = static_cast<double>(COstrelDoc::kMaxFileBytes) / (1 << 20);
}
BENCHMARK(BM_OpenHugeComment)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithConfigFile(argc, argv, "long_comment.ini", MakeConfiguration,
                                    ConfigPath());
}
