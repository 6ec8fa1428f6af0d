// The geometry of a printed ECG page, free of any drawing so that the numbers
// can be checked on their own.
//
// Positions are millimetres from the top-left of the printable area, turned
// into printer pixels at the printer's resolution. Line widths are printer
// dots at 600 dpi; a printer of another resolution gets them scaled by
// resolution / 600 so that the page looks the same.
//
//   16 mm        left edge of the content, 175 mm wide (to 191 mm)
//   74 mm        top of the grid, 200 mm high (to 274 mm)
//   grid         1-mm, 5-mm and (vertical only) 25-mm lines
//   trace        25 mm per second, 10 mm per millivolt at zoom level 2;
//                five rows of 7 s, baselines near 104, 139, 174, 209, 244 mm
//
// A recording prints the 30 seconds that end one second before its end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace halvaro::ecgview {

namespace ecgpage {
inline constexpr int kDesignDpi = 600;
inline constexpr double kMmPerInch = 25.4;
inline constexpr double kLeft = 16, kContentWidth = 175, kRight = kLeft + kContentWidth;
inline constexpr double kGridTop = 74, kGridHeight = 200, kGridBottom = kGridTop + kGridHeight;
inline constexpr int kPrintedSeconds = 30;
inline constexpr int kRowSeconds = 7;
inline constexpr double kMmPerSecond = 25;
inline constexpr double kRowLength = kPrintedSeconds * kMmPerSecond;  // 750 mm in all
}  // namespace ecgpage

// Millimetres and dots to printer pixels for one resolution.
struct PrintScale {
    double dpiX = ecgpage::kDesignDpi;
    double dpiY = ecgpage::kDesignDpi;

    double X(double mm) const { return mm * dpiX / ecgpage::kMmPerInch; }
    // Printers report square resolutions; a device that does not still
    // gets its vertical positions in its own vertical pixels.
    double Y(double mm) const { return mm * dpiY / ecgpage::kMmPerInch; }
    // A length given in dots at 600 dpi.
    double Dots(double dotsAt600) const { return dotsAt600 * dpiX / ecgpage::kDesignDpi; }
};

// Which samples of the filtered recording a page prints, and how they are
// laid out. For a recording of S whole seconds at r per second and n
// samples: from r (S - 31) up to n - r - 1, N points, 750 / N mm apart,
// (N / 30) x 7 points to a row. A recording shorter than 31 seconds prints
// from its first sample and keeps 25 mm per second (its rows are laid out
// as if it held 30 seconds), so it is not stretched over the page.
struct PrintedWindow {
    std::size_t first = 0;      // index of the first printed sample
    std::size_t count = 0;      // N, printed samples (the last two are not drawn)
    std::size_t rowPoints = 0;  // points in a full row
    double stepMm = 0;          // horizontal distance between points
};
PrintedWindow PrintedWindowOf(std::size_t sampleCount, int samplesPerSecond);

struct PagePoint {
    double x, y;  // printer pixels
};
// Baselines of the five rows in printer pixels: f = trunc(5 mm in pixels),
// the first 6 f below the grid top (truncated), each further one 7 f lower.
std::array<int, 5> PrintedBaselines(const PrintScale& scale);

// The rows of the trace, each one polyline: x = 16 mm + index within the
// row x step, y = baseline - sample / gain x (5 mm x zoom). A row is drawn
// when full; the last one ends before the second-to-last printed point.
std::vector<std::vector<PagePoint>> LayOutPrintedTrace(std::span<const std::int16_t> filtered,
                                                       int samplesPerSecond, int gain, int zoom,
                                                       const PrintScale& scale);

// The 1 mV calibration pulse in millimetres: with s = zoom / 2 (0.5 at
// zoom level 1), base 74 + 15 s, top 74 + 5 s, 2.5 mm wide from x = 23.5.
struct MmSegment {
    double x1, y1, x2, y2;
};
std::array<MmSegment, 5> CalibrationPulseMm(int zoom);
// Where "1mV" goes: 2 mm under the pulse's left foot at zoom levels 1 and
// 2. From level 3 on that place lies on the first row of the trace, so the
// label stands on a line 1 mm above the pulse's top instead (`above`: the
// point is the label's bottom-left corner, else its top-left).
struct CalibrationLabel {
    double x, y;
    bool above;
};
CalibrationLabel CalibrationLabelMm(int zoom);

}  // namespace halvaro::ecgview
