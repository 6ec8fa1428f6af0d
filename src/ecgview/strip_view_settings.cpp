/*
 * Holds the run's zoom level and paper choice: the zoom moves in steps within 1 to 4, and the
 * paper follows the stored "COLOR" text, where only "1" means pink.
 */
#include "ecgview/strip_view_settings.h"

namespace halvaro::ecgview {

PaperColours ColoursOf(Paper paper) {
    if (paper == Paper::Pink) return {0xFFFFC0CB, 0xFFFF7A7A, 0xFF202020};
    return {0xFFCDE7B7, 0xFF85DF38, 0xFF2D588C};
}

StripViewSettings::StripViewSettings(std::string paperColourValue)
    : paperColourValue_(std::move(paperColourValue)) {}

Paper StripViewSettings::paper() const {
    return paperColourValue_ == "1" ? Paper::Pink : Paper::Green;
}

bool StripViewSettings::ZoomIn() {
    if (zoom_ >= kMaxZoom) return false;
    ++zoom_;
    return true;
}

bool StripViewSettings::ZoomOut() {
    if (zoom_ <= kMinZoom) return false;
    --zoom_;
    return true;
}

void StripViewSettings::SetZoomLevel(int level) {
    // Out-of-range levels are clamped: 0 becomes 1 and 7 becomes 4.
    zoom_ = level < kMinZoom ? kMinZoom : level > kMaxZoom ? kMaxZoom : level;
}

void StripViewSettings::SwitchPaper() {
    // Any value that is not "1", even an unknown one, becomes "1".
    paperColourValue_ = std::string(paperColourValue_ == "1" ? "0" : "1");
}

std::string StripViewSettings::ZoomReadout() const {
    // Level 3 gives "150 %".
    return std::to_string(50 * zoom_) + " %";
}

ButtonPictures StripViewSettings::colourButtonPictures() const {
    if (paperColourValue_ == "0")
        return {Picture::change_ecg_color_p, Picture::change_ecg_color_p1,
                Picture::change_ecg_color_p2};
    return {Picture::change_ecg_color_g, Picture::change_ecg_color_g1,
            Picture::change_ecg_color_g2};
}

}  // namespace halvaro::ecgview
