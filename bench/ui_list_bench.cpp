// The device list with 10,000 servers: opening a configuration (reading the file, the
// rows, the posted fitting of the columns, the first paint) and sorting by each column
// (one click and the repaint that follows).
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bench_config_main.h"
#include "config/ostrel_doc.h"
#include "platform/messages.h"
#include "recording/recording_session.h"
#include "ui/ostrel_view.h"

namespace {

constexpr int kServers = 10000;

std::string& ConfigPath() {
    static std::string path;
    return path;
}

// A configuration of kServers servers with mixed hosts, ports, classes and comments.
std::string MakeConfiguration(int count) {
    std::mt19937 random(2683);
    const char* words[] = {"Tor",     "Lager",        "Rampe",     "Halle", "Büro",  "Kühlhaus",
                           "Versand", "Wareneingang", "Prüfstand", "Zeta",  "alpha", ""};
    std::string text = "QZRD1\r\n";
    char line[256];
    for (int i = 0; i < count; ++i) {
        const unsigned port = random() % 65536;
        std::snprintf(line, sizeof line, "10.%u.%u.%u\t%u\t%s\t%u\t%u\t%s %u\t0x%02u\r\n",
                      static_cast<unsigned>(random() % 256), static_cast<unsigned>(random() % 256),
                      static_cast<unsigned>(random() % 256), port, random() % 3 ? "" : "geheim",
                      static_cast<unsigned>(random() % 7200),
                      static_cast<unsigned>(random() % 3 + 1), words[random() % 12],
                      static_cast<unsigned>(random() % 1000),
                      static_cast<unsigned>(random() % 5 == 0));
        text += line;
    }
    return text;
}

struct ListFixture {
    ListFixture() {
        view.resize(1200, 700);
        view.show();
        QApplication::processEvents();
    }
    COstrelDoc document;
    CRecordingSession session;
    COstrelView view{document, session};
};

void Open(ListFixture& list) {
    list.document.DeleteContents();
    list.document.OnOpenDocument(ConfigPath());
    list.view.OnInitialUpdate();
    platform::DeliverPostedMessages();
    list.view.viewport()->repaint();
}

void BM_OpenConfiguration(benchmark::State& state) {
    ListFixture list;
    for (auto _ : state) {
        Open(list);
    }
    state.counters["rows"] = list.view.GetItemCount();
}
BENCHMARK(BM_OpenConfiguration)->Unit(benchmark::kMillisecond);

void BM_InitialUpdateOnly(benchmark::State& state) {
    ListFixture list;
    Open(list);
    for (auto _ : state) {
        list.view.OnInitialUpdate();
        platform::DeliverPostedMessages();
    }
}
BENCHMARK(BM_InitialUpdateOnly)->Unit(benchmark::kMillisecond);

void BM_FitColumnWidths(benchmark::State& state) {
    ListFixture list;
    Open(list);
    for (auto _ : state) {
        list.view.FitColumnWidths();
    }
}
BENCHMARK(BM_FitColumnWidths)->Unit(benchmark::kMillisecond);

// One click on the title of column state.range(0): each click reverses the last one.
void BM_SortByColumn(benchmark::State& state) {
    ListFixture list;
    Open(list);
    // Statistics-like status texts, so the status column has something to sort.
    for (int row = 0; row < list.view.GetItemCount(); ++row) {
        list.view.SetStatusCell(row, std::to_string(row * 7919 % 10007) + " Ereignisse");
    }
    list.view.SelectRow(kServers / 2, true);
    const int c = static_cast<int>(state.range(0));
    for (auto _ : state) {
        list.view.Sorting().OnColumnClick(c);
        list.view.viewport()->repaint();
    }
}
BENCHMARK(BM_SortByColumn)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithConfigFile(
        argc, argv, "servers.ini", [] { return MakeConfiguration(kServers); }, ConfigPath());
}
