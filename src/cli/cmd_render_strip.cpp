// halvaro-cli render-strip: the ECG strip of a record file as a picture,
// drawn by the same code as the main window's ECG panel. Runs without a
// display: the offscreen platform is used whatever the environment says.
#include <fmt/format.h>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <cctype>
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/offscreen_gui.h"
#include "cli/output.h"
#include "config/app_config.h"
#include "ecgview/strip_layout.h"
#include "ecgview/strip_painter.h"
#include "records/recording_loader.h"

namespace halvaro::cli {

namespace {

using namespace halvaro::ecgview;

// The command-line values of render-strip. The defaults are the zoom the strip view starts with,
// pink paper and the chart width the main window uses. CLI11 writes into these fields while
// parsing, before the callback runs.
struct RenderOptions {
    std::string file;
    std::string output;
    int zoom = StripViewSettings::kDefaultZoom;
    std::string paper = "pink";
    int width = kDefaultChartWidth;
};

// These bounds are checked by CLI::Range when the command line is parsed, so RunRenderStrip does
// not check the width again.
constexpr int kMinWidth = 100;
constexpr int kMaxWidth = 4000;

// The picture format named by the output's extension; PNG without one.
QByteArray FormatOf(const std::string& path) {
    // extension() keeps the leading dot, so a size of 0 or 1 means no usable extension. For
    // example, "Strip.PNG" gives ".PNG", which becomes "png" once the dot is dropped and the
    // letters are lowered, and that matches Qt's lower-case format names.
    std::string ext = std::filesystem::path(path).extension().string();
    if (ext.size() <= 1) return "png";
    ext.erase(0, 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return QByteArray::fromStdString(ext);
}

// Load, check, draw, then write. Every check that can fail runs before the output file is opened,
// so a refused run leaves any existing picture untouched.
Status RunRenderStrip(const RenderOptions& o) {
    // Read only: the analysis is skipped and nothing is written back.
    auto loaded = records::OpenRecording(o.file, {.analyse = false, .write = false});
    if (!loaded) return loaded.error();
    // A file with no channels is refused. The two cases below are only warnings: drawing goes on
    // with whatever is there.
    if (loaded->recording.channels.empty())
        return MakeError(ErrorCode::BadLayout, o.file + ": the file holds no signal");
    const StripRecording recording = StripRecordingOf(*loaded);
    // The check is a count of samples. At 250 samples per second, fewer than 500 samples prints
    // the short-recording warning.
    if (recording.samplesPerSecond <= 0)
        PrintError(o.file + ": the first signal has no sampling rate; only the grid is drawn");
    else if (recording.samples.size() < static_cast<std::size_t>(recording.samplesPerSecond) * 2)
        PrintError(o.file + ": the recording is shorter than two seconds; little is drawn");

    // The extension is checked against the formats this Qt build can write. This happens before
    // the GUI application starts, so an unknown type fails early.
    const QByteArray format = FormatOf(o.output);
    if (!QImageWriter::supportedImageFormats().contains(format))
        return MakeError(ErrorCode::InvalidArgument, "cannot write pictures of type \"" +
                                                         format.toStdString() + "\": " + o.output);

    // QImage and QPainter need an application object. This creates one on the offscreen platform
    // if none exists, and it must come before any drawing.
    EnsureOffscreenGuiApplication();
    StripViewSettings settings(o.paper == "green" ? "0" : "1");
    settings.SetZoomLevel(o.zoom);
    // The strip geometry follows from the chart width alone. The help text gives the height as 0.6
    // of the width.
    const StripPainter painter(StripGeometry::ForChartWidth(o.width));
    // The painter draws the samples after they pass through the recording's filter chain, along
    // with the rate and gain taken from the file.
    const std::vector<std::int16_t> filtered =
        FilterForDisplay(recording.samples, recording.samplesPerSecond, recording.chain);
    // DrawRecording fills these images. ComposePanel then paints them onto one picture the size of
    // the layout's panel.
    StripImages images;
    painter.DrawRecording(images, {filtered, recording.samplesPerSecond, recording.gain}, settings,
                          QString::fromLatin1(kDefaultUnitText));

    const PanelRect panel = painter.layout().panel;
    QImage picture(panel.width, panel.height, QImage::Format_ARGB32_Premultiplied);
    {
        // The painter is ended by the closing brace before the picture is handed to the writer.
        QPainter p(&picture);
        painter.ComposePanel(
            p, images, PlaceUnitLabel(config::kDefaultLanguageId, painter.layout().unitLabel.x));
    }

    // Written beside the target and renamed over it only when complete.
    QSaveFile file(QString::fromStdString(o.output));
    // QSaveFile writes to a file beside the target. On each failure path below the target keeps
    // its old content.
    if (!file.open(QIODevice::WriteOnly))
        return MakeError(ErrorCode::FileUnwritable,
                         o.output + ": cannot be written: " + file.errorString().toStdString());
    QImageWriter writer(&file, format);
    // cancelWriting ensures the partial file is never renamed over the target.
    if (!writer.write(picture)) {
        file.cancelWriting();
        return MakeError(ErrorCode::FileUnwritable,
                         o.output + ": cannot be written: " + writer.errorString().toStdString());
    }
    // commit renames the finished file over the target. A failure here is reported like any other
    // write error.
    if (!file.commit())
        return MakeError(ErrorCode::FileUnwritable,
                         o.output + ": cannot be written: " + file.errorString().toStdString());
    return Ok();
}

}  // namespace

// On success the callback prints the output path and sets exit code 0. On failure it prints the
// message and sets kExitBadInput.
void RegisterRenderStripCommand(CLI::App& app, int& exitCode) {
    auto* cmd = app.add_subcommand(
        "render-strip", "Draw the ECG strip of a record file as the main window shows it.");
    // The callback holds the shared options, so they outlive this function, which returns before
    // parsing.
    auto o = std::make_shared<RenderOptions>();
    cmd->add_option("file", o->file, "the record file")->required();
    cmd->add_option("-o,--output", o->output, "the picture to write (PNG)")->required();
    cmd->add_option("--zoom", o->zoom, "zoom level 1-4 (50 % to 200 %; default 2, 100 %)")
        ->check(CLI::Range(StripViewSettings::kMinZoom, StripViewSettings::kMaxZoom));
    cmd->add_option("--paper", o->paper, "paper colour: pink (default) or green")
        ->check(CLI::IsMember({"pink", "green"}));
    cmd->add_option("--width", o->width,
                    fmt::format("chart width in pixels, {}-{} (default {}); the height is 0.6 "
                                "of it",
                                kMinWidth, kMaxWidth, kDefaultChartWidth))
        ->check(CLI::Range(kMinWidth, kMaxWidth));
    cmd->callback([o, &exitCode] {
        if (auto done = RunRenderStrip(*o); !done) {
            PrintError(done.error().message);
            exitCode = kExitBadInput;
            return;
        }
        PrintLine(std::cout, o->output);
        exitCode = 0;
    });
}

}  // namespace halvaro::cli
