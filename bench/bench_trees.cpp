// The record trees and the selection of a record in the main window: filling
// both trees from a user's folder of 5,000 records (pruning, scanning,
// reading each trailer, building the items), the scan alone, and selecting a
// 30-second ECG record (load, analyse, store, filter, draw the strip, the
// result panel and the note). Runs on Qt's offscreen platform.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QTreeWidget>

#include "app/application.h"
#include "app/device_link.h"
#include "app/main_window.h"
#include "records/record_file.h"
#include "records/record_tree.h"
#include "support/record_fixtures.h"

namespace {

using namespace halvaro;
namespace fs = std::filesystem;

// A user's folder with `count` records, half ECG and half BP, spread over
// twelve months of 28 days; each is a short record file (the trees read
// only the trailers).
struct UserFolder {
    testing::TempDir dir;
    fs::path data = dir / "DATA";
    fs::path user = data / "Ada Lovelace";

    explicit UserFolder(int count) {
        records::RecordContent ecg = testing::EcgRecord(1, 256);
        records::RecordContent bp;
        bp.measurementHeader = records::MakeBpMeasurementHeader({});
        const auto ecgBytes = records::BuildRecordFile(ecg);
        const auto bpBytes = records::BuildRecordFile(bp);
        for (int i = 0; i < count; ++i) {
            const bool isBp = i % 2 == 1;
            const int n = i / 2;
            const int month = 1 + n % 12, day = 1 + (n / 12) % 28, slot = n / (12 * 28);
            char name[64];
            std::snprintf(name, sizeof name, "%s/2017%02d/%02d/%02d%02d00.edf",
                          isBp ? "BPM" : "ECG", month, day, 6 + slot / 60, slot % 60);
            testing::WriteBytes(user / name, isBp ? bpBytes : ecgBytes);
        }
    }
};

std::unique_ptr<app::TECGMain> MainWindowFor(const fs::path& dataFolder) {
    app::StartupOptions options;
    options.documentsFolder = "/nonexistent";
    auto main = std::make_unique<app::TECGMain>(options, app::MakeDeviceLink(std::nullopt));
    main->session().dataFolder = dataFolder;
    main->session().loggedInUser.setFirstName("Ada");
    main->session().loggedInUser.setLastName("Lovelace");
    return main;
}

void BM_ScanRecordFolder(benchmark::State& state) {
    const UserFolder folder(static_cast<int>(state.range(0)) * 2);
    for (auto _ : state) benchmark::DoNotOptimize(records::ScanRecordFolder(folder.user / "ECG"));
    state.counters["records"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ScanRecordFolder)->Arg(2500)->Unit(benchmark::kMillisecond);

// FillRecordTrees as after a download or a deletion: both trees, 5,000
// records in all.
void BM_FillRecordTrees(benchmark::State& state) {
    const UserFolder folder(static_cast<int>(state.range(0)));
    auto main = MainWindowFor(folder.data);
    for (auto _ : state) main->FillRecordTrees();
    state.counters["records"] = static_cast<double>(state.range(0));
    state.counters["per_record"] =
        benchmark::Counter(static_cast<double>(state.range(0) * state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FillRecordTrees)->Arg(5000)->Unit(benchmark::kMillisecond);

// Selecting a 30-second ECG record whose analysis block must be stored
// again (as at its first opening after a download): the whole handler.
void BM_SelectEcgRecord30s(benchmark::State& state) {
    testing::TempDir dir;
    const fs::path user = dir / "DATA" / "Ada Lovelace";
    const fs::path path = testing::WriteRecord(user / "ECG" / "201703" / "09" / "101530.edf",
                                               testing::EcgRecord(30, 256));
    auto main = MainWindowFor(dir / "DATA");
    main->FillRecordTrees();
    auto* tree = main->findChild<QTreeWidget*>(QStringLiteral("DataList"));
    tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0)->child(0));
    const off_t analysedFlag = static_cast<off_t>(fs::file_size(path) - records::kTrailerSize +
                                                  records::trailer::kAnalysedFlag);
    for (auto _ : state) {
        state.PauseTiming();
        // Marks the record as not analysed, so that this opening stores it.
        const int fd = ::open(path.c_str(), O_WRONLY);
        const char zero = 0;
        if (fd < 0 || ::pwrite(fd, &zero, 1, analysedFlag) != 1) state.SkipWithError("pwrite");
        ::close(fd);
        state.ResumeTiming();
        main->DataListClick();
    }
    if (!main->currentRecording() || !main->currentRecording()->fileRewritten)
        state.SkipWithError("the record was not stored");
}
BENCHMARK(BM_SelectEcgRecord30s)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app::HalvaroApplication application(argc, argv);
    app::ApplyStyleBook(application);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
