// The printouts. The ECG printout: ten pages of 34-second recordings written
// as a PDF at 600 dpi, each record opened and analysed as the printout opens
// it, and one page painted on its own. The BP report: a year of readings
// read from the store and its page written as a PDF at 600 dpi. Runs on
// Qt's offscreen platform.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <filesystem>
#include <vector>

#include "bpview/bp_report.h"
#include "ecgview/ecg_printout.h"
#include "support/bp_fixtures.h"
#include "support/record_fixtures.h"
#include "support/temp_dir.h"

namespace {

using namespace halvaro;

void EnsureApplication() {
    if (QGuiApplication::instance() != nullptr) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_print";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

struct TenRecords {
    testing::TempDir dir;
    std::vector<std::filesystem::path> paths;
    TenRecords() {
        for (int i = 0; i < 10; ++i)
            paths.push_back(testing::WriteRecord(dir / (std::to_string(i) + ".edf"),
                                                 testing::EcgRecord(34, 256)));
    }
};

void BM_EcgPdfTenPages(benchmark::State& state) {
    EnsureApplication();
    static const TenRecords records;
    ecgview::EcgPrintJob job;
    job.loader = {.analyse = true, .write = false};
    std::size_t bytes = 0;
    for (auto _ : state) {
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&pdf);
            writer.setResolution(600);
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                             QMarginsF(0, 0, 0, 0)));
            const auto report = ecgview::PrintEcgPages(writer, records.paths, job);
            if (report.pagesPrinted != 10) state.SkipWithError("a page did not print");
        }
        bytes = static_cast<std::size_t>(pdf.data().size());
    }
    state.counters["pdf bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EcgPdfTenPages)->Unit(benchmark::kMillisecond);

void BM_EcgPagePaint(benchmark::State& state) {
    EnsureApplication();
    static const TenRecords records;
    ecgview::EcgPrintJob job;
    job.loader = {.analyse = false, .write = false};
    const auto page = ecgview::LoadEcgPage(records.paths.front(), job);
    if (!page) {
        state.SkipWithError("the record did not load");
        return;
    }
    const ecgview::EcgPagePainter painter;
    for (auto _ : state) {
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        QPdfWriter writer(&pdf);
        writer.setResolution(600);
        QPainter p(&writer);
        painter.Paint(p, *page);
    }
}
BENCHMARK(BM_EcgPagePaint)->Unit(benchmark::kMillisecond);

// Six readings a day through 2016, a day missed now and then.
struct YearOfReadings {
    testing::TempDir dir;
    YearOfReadings() {
        using namespace std::chrono;
        testing::ImportRealisticBpLog(dir / "Ada Lovelace", 2016y / January / 1d, 366, 6, 9);
    }
    std::filesystem::path bpFolder() const { return dir / "Ada Lovelace" / "BPM"; }
};

// The whole job after OK: every record file of the year read afresh (a new
// cache, as for a user just logged in), the figures, and the page as PDF.
void BM_BpReportPdfYear(benchmark::State& state) {
    EnsureApplication();
    static const YearOfReadings readings;
    const bpview::BpReportTexts texts;
    std::size_t bytes = 0;
    for (auto _ : state) {
        bp::BpDayCache cache(readings.bpFolder());
        const bpview::BpReportData data = bpview::LoadBpReport(
            cache, {}, QDate(2016, 1, 1), bp::RangeMode::Year, bp::kAllPeriods);
        if (data.empty()) state.SkipWithError("no readings");
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&pdf);
            writer.setResolution(600);
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                             QMarginsF(0, 0, 0, 0)));
            if (!bpview::PrintBpReportPage(writer, data, texts))
                state.SkipWithError("the page did not print");
        }
        bytes = static_cast<std::size_t>(pdf.data().size());
    }
    state.counters["pdf bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BpReportPdfYear)->Unit(benchmark::kMillisecond);

}  // namespace
