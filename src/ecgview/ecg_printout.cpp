#include "ecgview/ecg_printout.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

#include "ecgview/recorded_at_text.h"
#include "ecgview/strip_layout.h"

namespace halvaro::ecgview {

namespace {

constexpr std::size_t kHeartRateByte = 47;

}  // namespace

QString RecordedFromText(const records::RecordedAt& at, const QLocale& locale) {
    return RecordedAtText(at, locale, QStringLiteral("  "));
}

QString HeartRateText(const records::RecordTrailer& trailer) {
    const std::uint8_t rate = trailer.bytes[kHeartRateByte];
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
    page.heartRate = HeartRateText(loaded->trailer);
    if (const auto at =
            records::RecordedAtOf(loaded->recording.startDate, loaded->recording.startTime))
        page.recordedFrom = RecordedFromText(*at);
    return page;
}

EcgPrintReport PrintEcgPages(QPagedPaintDevice& device,
                             std::span<const std::filesystem::path> paths, const EcgPrintJob& job) {
    EcgPrintReport report;
    const EcgPagePainter pagePainter(job.texts);
    QPainter painter;
    for (const std::filesystem::path& path : paths) {
        auto page = LoadEcgPage(path, job);
        if (!page) {
            report.failures.push_back({path, page.error().message});
            continue;
        }
        if (report.pagesPrinted == 0) {
            if (!painter.begin(&device)) {
                report.failures.push_back({path, "the printer could not be started"});
                return report;
            }
        } else if (!device.newPage()) {
            report.failures.push_back({path, "the printer refused a new page"});
            break;
        }
        pagePainter.Paint(painter, *page);
        ++report.pagesPrinted;
    }
    if (painter.isActive()) painter.end();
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
    if (!dialog(printer, parent)) return std::nullopt;
    // 600 x 600 dpi asked for; the pages are drawn at what the printer takes.
    printer.setResolution(ecgpage::kDesignDpi);
    return PrintEcgPages(printer, paths, job);
}

}  // namespace halvaro::ecgview
