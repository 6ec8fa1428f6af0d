// The record summary: the texts of the record selected last, filled from its
// trailer, and what the status strip makes of them. The main window keeps
// one summary; the BP block shows its pressures and pulse, the result panel
// its heart rate and findings. Both decisions are plain functions here so
// that they can be checked without a window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/record_trailer.h"

namespace halvaro::records {

struct RecordSummary {
    // Blood pressure: trailer bytes 64 (u16), 66 (u16), 63.
    std::string sys, dia, pulse;
    // ECG: bytes 47, 52, 53, 48, 49, 50, and 54 as a quality code.
    std::string heartRate, rhythmFinding, waveformFinding, upperLimit, lowerLimit, pauseFinding;
    std::string signalQuality;  // "0" fine, "1" unstable, "2" weak
};

void ClearRecordSummary(RecordSummary& summary);

// Fills the summary from a record's trailer, by the record's kind:
//  - ECG: the heart rate, findings and limits, and the signal quality (byte
//    54: 0 gives "0", 1 and 17 give "1", 16 gives "2"; any other value
//    leaves the quality as it was); the BP texts stay.
//  - BP: pulse, SYS and DIA; with the error flag (62) set, pulse "EE" and
//    SYS and DIA "--". Returns the WHO class (1 to 6, as stored in byte 68)
//    whose style the values take; any other byte keeps the style they have.
//  - Neither: only the heart rate is emptied.
std::optional<int> FillRecordSummary(RecordSummary& summary, const RecordTrailer& trailer);

// The result panel: heart rate, six finding icons and the signal-quality
// note under the heart rate.
struct ResultPanelView {
    // Active (orange) icons; the others show grey.
    bool ok = false, slow = false, fast = false, pause = false, rhythm = false, waveform = false;
    std::string heartRate;          // what the heart-rate figure shows
    std::optional<int> heartRateX;  // its new left edge; nothing keeps it where it is
    bool pulseShowsZero = false;    // the BP block's pulse shows "0"
    enum class Note {
        Hidden,
        UnstableSignals,
        WeakSignals,
        Blank,  // cleared, shown or hidden as it was
    };
    Note note = Note::Hidden;
};

// The panel for a summary and the status (30), fast (56) and slow (57)
// bytes of the current trailer:
//  - no heart rate: nothing active, no heart rate;
//  - status byte set or heart rate "0": "EE", nothing active;
//  - otherwise pause, rhythm and waveform from their findings, fast above
//    the upper limit (or byte 56 = 1), slow below the lower limit (or byte
//    57 = 1); OK only without any of these. The figure's left edge depends
//    on the number of digits.
// The quality note shows "Unstable signals" for quality "1" and "Weak
// signals" for "2"; it is hidden otherwise, except that "EE" with another
// quality leaves it blank as it was.
ResultPanelView DecideResultPanel(const RecordSummary& summary, std::uint8_t statusByte,
                                  std::uint8_t fastReported, std::uint8_t slowReported);

// Where the quality note's text goes in its 72 x 14 picture, by language.
struct QualityNotePlacement {
    int fontPixelSize;
    int unstableLeft;  // left edge of "Unstable signals"
    int weakLeft;      // left edge of "Weak signals"
};
QualityNotePlacement QualityNotePlacementFor(int languageId);

// The date and time of a loaded recording from the texts the EDF reader
// keeps ("17.3.9" and "9.5.7"): a one-digit year becomes 200y and a
// two-digit year 20yy, every other part two digits. Nothing when a text
// does not hold three numbers.
struct RecordedAt {
    std::string year, month, day, hour, minute, second;
};
std::optional<RecordedAt> RecordedAtOf(std::string_view startDate, std::string_view startTime);
// "MM/dd/yyyy  hh:mm:ss", as the BP list shows it.
std::string BpRecordedAtText(const RecordedAt& at);

}  // namespace halvaro::records
