// The commands that draw (render-strip, print-ecg) run without a display:
// they start a GUI application on Qt's offscreen platform whatever the
// environment says.
#pragma once

class QPdfWriter;
class QString;

namespace halvaro::cli {

// Starts the application once; later calls do nothing.
void EnsureOffscreenGuiApplication();

// Makes the writer an A4 portrait PDF at the printouts' design resolution.
// A PDF page has no unprintable border: positions count from its corner.
void SetUpA4Pdf(QPdfWriter& writer, const QString& title);

}  // namespace halvaro::cli
