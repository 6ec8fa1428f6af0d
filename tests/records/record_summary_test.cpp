/*
 * Tests how a record's trailer bytes fill the text summary shown for it, and how the result panel
 * picks icons, heart-rate text, its x position and a signal note from that summary plus the
 * status, fast and slow bytes. It also checks where the quality note goes for each language code,
 * and how the recording date and time are parsed and formatted. Each summary test reuses one
 * summary across calls, so a call shows which fields it leaves alone.
 */
#include "records/record_summary.h"

#include <gtest/gtest.h>

#include "records/record_file.h"

namespace halvaro::records {
namespace {

using Note = ResultPanelView::Note;

// The limits are fixed at 60 and 100, so in the table below the heart rate alone decides between
// slow and fast.
RecordSummary Ecg(std::string hr, std::string quality = "0", std::string pause = "0",
                  std::string rhythm = "0", std::string waveform = "0") {
    RecordSummary s;
    s.heartRate = std::move(hr);
    s.upperLimit = "100";
    s.lowerLimit = "60";
    s.pauseFinding = std::move(pause);
    s.rhythmFinding = std::move(rhythm);
    s.waveformFinding = std::move(waveform);
    s.signalQuality = std::move(quality);
    return s;
}

// Active icons as a word: O(k) S(low) F(ast) P(ause) R(hythm) W(aveform).
std::string Icons(const ResultPanelView& v) {
    // The letter order is fixed, so each expected word in the table lists its icons in this order.
    std::string s;
    if (v.ok) s += 'O';
    if (v.slow) s += 'S';
    if (v.fast) s += 'F';
    if (v.pause) s += 'P';
    if (v.rhythm) s += 'R';
    if (v.waveform) s += 'W';
    return s;
}

TEST(ResultPanel, DecisionTable) {
    struct Case {
        const char* what;
        RecordSummary summary;
        std::uint8_t status, fast, slow;
        std::string icons, heartRate;
        std::optional<int> x;
        Note note;
        bool pulseZero = false;
    };
    RecordSummary noLimits = Ecg("72");
    // With the upper limit cleared, no icon shows and the pulse shows zero, even though the fast
    // and slow bytes are set.
    noLimits.upperLimit.clear();
    // Traced rows: a rate of 59 is below the lower limit 60 and gives S, 60 and 100 themselves
    // give O, and 130 gives F. The x position is 134 for two digits, 130 for three, and 144 for
    // one digit or "EE". A nonzero status byte or a rate of "0" turns the rate into "EE" and hides
    // every icon. Only a fast or slow byte of exactly 1 counts.
    const Case cases[] = {
        {"nothing selected", RecordSummary{}, 0, 0, 0, "", "", std::nullopt, Note::Hidden},
        {"normal rate", Ecg("72"), 0, 0, 0, "O", "72", 134, Note::Hidden},
        {"one digit", Ecg("7", "0", "0"), 0, 0, 1, "S", "7", 144, Note::Hidden},
        {"three digits", Ecg("130"), 0, 0, 0, "F", "130", 130, Note::Hidden},
        {"at the fast limit", Ecg("100"), 0, 0, 0, "O", "100", 130, Note::Hidden},
        {"at the slow limit", Ecg("60"), 0, 0, 0, "O", "60", 134, Note::Hidden},
        {"below the slow limit", Ecg("59"), 0, 0, 0, "S", "59", 134, Note::Hidden},
        {"fast reported", Ecg("72"), 0, 1, 0, "F", "72", 134, Note::Hidden},
        {"fast byte 2 is no report", Ecg("72"), 0, 2, 0, "O", "72", 134, Note::Hidden},
        {"pause turns OK grey", Ecg("72", "0", "1"), 0, 0, 0, "P", "72", 134, Note::Hidden},
        {"rhythm", Ecg("72", "0", "0", "3"), 0, 0, 0, "R", "72", 134, Note::Hidden},
        {"waveform and fast", Ecg("120", "0", "0", "0", "1"), 0, 0, 0, "FW", "120", 130,
         Note::Hidden},
        {"status byte set", Ecg("72", "0", "1", "1", "1"), 1, 1, 1, "", "EE", 144, Note::Hidden},
        {"status byte with unstable signal", Ecg("72", "1"), 4, 0, 0, "", "EE", 144,
         Note::UnstableSignals},
        {"rate 0", Ecg("0", "2"), 0, 0, 0, "", "EE", 144, Note::WeakSignals},
        {"EE without a quality", Ecg("0", ""), 0, 0, 0, "", "EE", 144, Note::Blank},
        {"unstable", Ecg("72", "1"), 0, 0, 0, "O", "72", 134, Note::UnstableSignals},
        {"weak", Ecg("72", "2"), 0, 0, 0, "O", "72", 134, Note::WeakSignals},
        {"unknown quality", Ecg("72", "5"), 0, 0, 0, "O", "72", 134, Note::Hidden},
        {"a limit missing", noLimits, 0, 1, 1, "", "72", 144, Note::Hidden, true},
    };
    for (const Case& c : cases) {
        const ResultPanelView v = DecideResultPanel(c.summary, c.status, c.fast, c.slow);
        EXPECT_EQ(Icons(v), c.icons) << c.what;
        EXPECT_EQ(v.heartRate, c.heartRate) << c.what;
        EXPECT_EQ(v.heartRateX, c.x) << c.what;
        EXPECT_EQ(v.note, c.note) << c.what;
        EXPECT_EQ(v.pulseShowsZero, c.pulseZero) << c.what;
    }
}

// Each language code gets its own left offsets for the unstable and weak notes, and one of them
// also gets its own font size.
TEST(ResultPanel, NotePlacementByLanguage) {
    EXPECT_EQ(QualityNotePlacementFor(1033).unstableLeft, 2);
    EXPECT_EQ(QualityNotePlacementFor(1033).weakLeft, 9);
    EXPECT_EQ(QualityNotePlacementFor(1028).fontPixelSize, 10);
    EXPECT_EQ(QualityNotePlacementFor(1028).weakLeft, 13);
    EXPECT_EQ(QualityNotePlacementFor(1031).unstableLeft, 1);
    EXPECT_EQ(QualityNotePlacementFor(1031).weakLeft, 1);
}

RecordTrailer EcgTrailer() {
    RecordTrailer t;
    EcgHeaderSpec spec;
    const auto h = MakeEcgMeasurementHeader(spec);
    std::copy(h.begin(), h.end(), t.bytes.begin());
    // The next test reads these bytes back as heart rate 81, upper limit 100, lower limit 60, and
    // the pause, rhythm and waveform findings. Byte 51 is left as the header builder wrote it.
    t.bytes[47] = 81;
    t.bytes[48] = 100;
    t.bytes[49] = 60;
    t.bytes[50] = 1;
    t.bytes[52] = 2;
    t.bytes[53] = 3;
    return t;
}

RecordTrailer BpTrailer(int who, bool error) {
    BpHeaderSpec spec;
    spec.systolic = 165;
    spec.diastolic = 101;
    spec.pulse = 77;
    spec.whoClass = who;
    spec.error = error;
    RecordTrailer t;
    const auto h = MakeBpMeasurementHeader(spec);
    std::copy(h.begin(), h.end(), t.bytes.begin());
    return t;
}

TEST(RecordSummary, EcgFillsTheHeartRateAndFindingsAndKeepsTheBpTexts) {
    RecordSummary s;
    s.sys = "120";
    s.signalQuality = "2";
    RecordTrailer t = EcgTrailer();
    // Byte 54 sets the quality: 0 reads as "0", 1 and 17 as "1", and 16 as "2". Because every pass
    // reuses the same summary, an unknown value leaves the earlier text in place.
    struct {
        std::uint8_t byte54;
        const char* quality;
    } const qualities[] = {{0, "0"}, {1, "1"}, {17, "1"}, {16, "2"}, {9, "2"}};
    for (const auto& q : qualities) {  // 9 is unknown: keeps the "2" of the line before
        t.bytes[54] = q.byte54;
        EXPECT_EQ(FillRecordSummary(s, t), std::nullopt);
        EXPECT_EQ(s.signalQuality, q.quality) << int(q.byte54);
    }
    EXPECT_EQ(s.heartRate, "81");
    EXPECT_EQ(s.upperLimit, "100");
    EXPECT_EQ(s.lowerLimit, "60");
    EXPECT_EQ(s.pauseFinding, "1");
    EXPECT_EQ(s.rhythmFinding, "2");
    EXPECT_EQ(s.waveformFinding, "3");
    // Filling from an ECG trailer leaves the blood-pressure texts alone.
    EXPECT_EQ(s.sys, "120");
}

TEST(RecordSummary, BpShowsItsValuesInItsWhoStyle) {
    RecordSummary s;
    s.heartRate = "70";
    // For a blood-pressure record the return value is its WHO class, and the heart rate from an
    // earlier fill survives.
    EXPECT_EQ(FillRecordSummary(s, BpTrailer(4, false)), 4);
    EXPECT_EQ(s.sys, "165");
    EXPECT_EQ(s.dia, "101");
    EXPECT_EQ(s.pulse, "77");
    EXPECT_EQ(s.heartRate, "70");

    // A failed measurement shows "EE" and "--" instead of values but still returns its class.
    EXPECT_EQ(FillRecordSummary(s, BpTrailer(5, true)), 5);
    EXPECT_EQ(s.pulse, "EE");
    EXPECT_EQ(s.sys, "--");
    EXPECT_EQ(s.dia, "--");

    // Class 0 is listed as optimal but leaves the labels' style alone.
    EXPECT_EQ(FillRecordSummary(s, BpTrailer(0, false)), std::nullopt);
    // Class 7 returns no class, yet its values are still written: sys reads "165" again after the
    // "--" of the failed record.
    EXPECT_EQ(FillRecordSummary(s, BpTrailer(7, false)), std::nullopt);
    EXPECT_EQ(s.sys, "165");

    // A record of neither kind only empties the heart rate.
    s.heartRate = "70";
    EXPECT_EQ(FillRecordSummary(s, RecordTrailer{}), std::nullopt);
    EXPECT_EQ(s.heartRate, "");
    EXPECT_EQ(s.sys, "165");

    ClearRecordSummary(s);
    EXPECT_EQ(s.sys, "");
    EXPECT_EQ(s.pulse, "");
}

// The date is year.month.day and the time is hour.minute.second, with dots between parts. Each
// part is padded to two digits and the year gets "20" in front, so "17.3.9" gives 2017, 03, 09.
TEST(RecordSummary, RecordedAtPadsAndCompletesTheYear) {
    const auto at = RecordedAtOf("17.3.9", "9.5.7");
    ASSERT_TRUE(at);
    EXPECT_EQ(at->year, "2017");
    EXPECT_EQ(at->month, "03");
    EXPECT_EQ(at->day, "09");
    EXPECT_EQ(at->hour + at->minute + at->second, "090507");
    EXPECT_EQ(RecordedAtOf("7.1.1", "0.0.0")->year, "2007");
    // "12.11.10" is year 12, month 11, day 10, printed month first with two spaces before the
    // time.
    EXPECT_EQ(BpRecordedAtText(*RecordedAtOf("12.11.10", "18.36.3")), "11/10/2012  18:36:03");
    // Too few or too many parts, a letter, an empty part or a minus sign each make parsing fail.
    for (const char* bad : {"", "17.3", "17.3.x", "17..9", "-1.3.9", "17.3.9.1"})
        EXPECT_FALSE(RecordedAtOf(bad, "9.5.7")) << bad;
    // Colons are not accepted between the parts of the time.
    EXPECT_FALSE(RecordedAtOf("17.3.9", "09:05:07"));
}

}  // namespace
}  // namespace halvaro::records
