// The commands that draw (render-strip, print-ecg) run without a display:
// they start a GUI application on Qt's offscreen platform whatever the
// environment says.
#pragma once

namespace halvaro::cli {

// Starts the application once; later calls do nothing.
void EnsureOffscreenGuiApplication();

}  // namespace halvaro::cli
