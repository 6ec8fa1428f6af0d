// What the user chose for the look of the ECG strip during this run: the
// zoom level (shared by the strip display and the printout) and the paper
// colour. Neither is saved; the paper colour starts from the "COLOR" value
// of "Strelo.ini" read at start-up.
#pragma once

#include <cstdint>
#include <string>

#include "widgets/picture_widgets.h"

namespace halvaro::ecgview {

enum class Paper { Pink, Green };

// ARGB colours of one paper.
struct PaperColours {
    std::uint32_t minorLines;
    std::uint32_t majorLines;
    std::uint32_t trace;
};
PaperColours ColoursOf(Paper paper);

using widgets::ButtonPictures;
using widgets::Picture;
inline constexpr ButtonPictures kZoomOutPictures{Picture::Graph_ic02, Picture::Graph_ic02_1,
                                                 Picture::Graph_ic02_2};
inline constexpr ButtonPictures kZoomInPictures{Picture::Graph_ic01, Picture::Graph_ic01_1,
                                                Picture::Graph_ic01_2};
inline constexpr ButtonPictures kRecoverPictures{Picture::Graph_ic03, Picture::Graph_ic03_1,
                                                 Picture::Graph_ic03_2};

class StripViewSettings {
public:
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 4;
    static constexpr int kDefaultZoom = 2;

    StripViewSettings() = default;
    explicit StripViewSettings(std::string paperColourValue);

    int zoomLevel() const { return zoom_; }
    // Each returns whether the level changed; at the limits nothing happens.
    bool ZoomIn();
    bool ZoomOut();
    void ResetZoom() { zoom_ = kDefaultZoom; }
    // Any level, held within 1 to 4.
    void SetZoomLevel(int level);
    // 50 % per level: "50 %" to "200 %".
    std::string ZoomReadout() const;

    // "1" is pink paper; "0" and anything else (only an edited
    // configuration file has other values) is green.
    const std::string& paperColourValue() const { return paperColourValue_; }
    void SetPaperColourValue(std::string value) { paperColourValue_ = std::move(value); }
    Paper paper() const;
    // "1" becomes "0"; every other value becomes "1".
    void SwitchPaper();
    // The colour button shows the paper a click switches to: the pink
    // pictures only for "0", the green ones otherwise (an unknown value
    // shows green paper and the green pictures; its first click makes it
    // pink).
    ButtonPictures colourButtonPictures() const;

private:
    int zoom_ = kDefaultZoom;
    std::string paperColourValue_ = "1";
};

}  // namespace halvaro::ecgview
