/*
 * Loads ECG recordings as EcgPage values and prints them, one page per recording. LoadEcgPage
 * opens a record, filters all its samples through the display chain and keeps only the printed
 * window. It then fills in the header text, the verdicts, the statistics and the note.
 * PrintEcgPages loads every path first and collects failures. Only when at least one page loaded
 * does it start a painter on the device and number the pages as they are drawn. PrintEcgRecords
 * asks the given dialog runner first and prints to a high-resolution printer set to 600 dpi.
 */
#include "ecgview/ecg_printout.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

#include "ecgview/recorded_at_text.h"
#include "ecgview/strip_layout.h"
#include "records/record_tree.h"
#include "util/files.h"
#include "util/text.h"

namespace halvaro::ecgview {

namespace {

constexpr std::size_t kHeartRateByte = 47;

// The note beside a record as it is; reading it never creates one.
QString NoteOf(const std::filesystem::path& recordPath) {
    // A missing note or a failed read gives an empty string, which the page skips. The error_code
    // overload keeps a filesystem error from throwing.
    const auto note = records::NoteBesideRecord(recordPath);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(note, ec)) return {};
    auto text = ReadTextFile(note);
    if (!text) return {};
    return QString::fromStdString(Utf8FromStoredBytes(*text));
}

}  // namespace

QString RecordedFromText(const records::RecordedAt& at, const QLocale& locale) {
    return RecordedAtText(at, locale, QStringLiteral("  "));
}

QString HeartRateText(const records::RecordTrailer& trailer) {
    const std::uint8_t rate = trailer.bytes[kHeartRateByte];
    // A stored rate of 0, or an ECG status of 1, shows "--" in place of a number.
    if (rate == 0 || trailer.ecgStatus() == 1) return QStringLiteral("--");
    return QString::number(rate);
}

Result<EcgPage> LoadEcgPage(const std::filesystem::path& path, const EcgPrintJob& job) {
    auto loaded = records::OpenRecording(path, job.loader);
    if (!loaded) return loaded.error();
    const StripRecording recording = StripRecordingOf(*loaded);
    EcgPage page;
    page.user = job.user;
    page.zoom = job.zoom;
    page.gain = recording.gain;
    page.samplesPerSecond = recording.samplesPerSecond;
    page.filtered = FilterCopy(recording.samples, recording.samplesPerSecond, recording.chain);
    // Only the printed window is kept (filtered over the whole recording
    // first): a job of long recordings holds a page's worth of each. The
    // window of what is left is the same samples.
    const std::size_t first =
        PrintedWindowOf(page.filtered.size(), recording.samplesPerSecond).first;
    page.filtered.erase(page.filtered.begin(),
                        page.filtered.begin() + static_cast<std::ptrdiff_t>(first));
    page.chain = recording.chain;
    page.heartRate = HeartRateText(loaded->trailer);
    // If the start date and time do not make a RecordedAt, recordedFrom stays empty.
    if (const auto at =
            records::RecordedAtOf(loaded->recording.startDate, loaded->recording.startTime))
        page.recordedFrom = RecordedFromText(*at, job.texts.locale);
    page.recorder = records::RecorderVerdictOf(loaded->trailer);
    // The analysis verdict and the statistics exist only when the loader analysed the recording,
    // and otherwise they are left out of the page.
    if (job.loader.analyse) {
        page.analysis = records::AnalysisVerdictOf(loaded->analysis, loaded->trailer);
        page.statistics = analysis::RhythmStatisticsOf(loaded->analysis);
    }
    page.note = NoteOf(path);
    page.footer.printedOn = job.printedOn;
    return page;
}

EcgPrintReport PrintEcgPages(QPagedPaintDevice& device,
                             std::span<const std::filesystem::path> paths, const EcgPrintJob& job) {
    EcgPrintReport report;
    std::vector<EcgPage> pages;
    for (const std::filesystem::path& path : paths) {
        auto page = LoadEcgPage(path, job);
        if (!page)
            report.failures.push_back({path, page.error().message});
        else
            pages.push_back(std::move(page).value());
    }
    // When no page loaded, the printer is never started and the report holds only the failures.
    if (pages.empty()) return report;
    const EcgPagePainter pagePainter(job.texts);
    QPainter painter;
    if (!painter.begin(&device)) {
        report.failures.push_back({paths.front(), "the printer could not be started"});
        return report;
    }
    const int count = static_cast<int>(pages.size());
    for (EcgPage& page : pages) {
        // Every page but the first needs a new sheet. A refusal stops the loop, and pagesPrinted
        // keeps the count actually drawn.
        if (report.pagesPrinted > 0 && !device.newPage()) {
            report.failures.push_back({paths.back(), "the printer refused a new page"});
            break;
        }
        // Page numbers follow the order of the loaded pages, so a path that failed to load takes
        // no number.
        page.footer.pageNumber = report.pagesPrinted + 1;
        page.footer.pageCount = count;
        pagePainter.Paint(painter, page);
        ++report.pagesPrinted;
    }
    painter.end();
    return report;
}

bool RunPrintDialog(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

std::optional<EcgPrintReport> PrintEcgRecords(std::span<const std::filesystem::path> paths,
                                              const EcgPrintJob& job, QWidget* parent,
                                              const PrintDialogRunner& dialog) {
    QPrinter printer(QPrinter::HighResolution);
    // A cancelled dialog gives nullopt, which is distinct from a report that printed nothing.
    if (!dialog(printer, parent)) return std::nullopt;
    // 600 x 600 dpi asked for; the pages are drawn at what the printer takes.
    printer.setResolution(ecgpage::kDesignDpi);
    return PrintEcgPages(printer, paths, job);
}

}  // namespace halvaro::ecgview
