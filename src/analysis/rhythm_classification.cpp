// Rhythm classification: the second stage of the rhythm analysis, once per
// recording over the analysed beats.
#include <algorithm>
#include <cstdlib>

#include "analysis/rhythm_analyser.h"
#include "analysis/sample_truncation.h"

namespace halvaro::analysis {

namespace {

using Row = std::array<std::int16_t, kBeatTableSize>;

// Subclasses 11 and 12 are the ones the shape check in ClassifyRhythm gives (11 for a changed R
// share, 12 for a large area); other steps skip beats carrying them.
bool IsShapeSubClass(int subClass) {
    return subClass == 11 || subClass == 12;
}

}  // namespace

// The deviation of each interval is added one step late, so when an interval exceeds 1.5 times its
// predecessor, both deviations are dropped. For {800, 800, 1300, 800} the mean is 925, the
// deviations are 125, 125, 375 and 125, the 1300 and the 800 before it drop out, and the result is
// 250 * 1000 / 4 / 925 = 67. The dropped intervals still count in `n`.
std::int16_t RrIrregularity(const std::int16_t* values, int n) {
    if (n <= 0) return 0;
    long long sum = 0;
    for (int i = 0; i < n; ++i) sum += values[i];
    const int mean = Low16(sum / n);
    // A mean below 1 returns 0 instead of dividing by it.
    if (mean < 1) return 0;
    long long total = 0;
    long long previous = std::abs(values[0] - mean);
    for (int i = 1; i < n; ++i) {
        long long current;
        if (values[i] > 1.5 * values[i - 1]) {
            // A long interval after a short one: neither counts.
            current = 0;
            previous = 0;
        } else {
            current = std::abs(values[i] - mean);
        }
        total += previous;
        previous = current;
    }
    return Low16(((total + previous) * 1000 / n) / mean);
}

// For each position j, sums the values and the absolute differences to their predecessors over k
// from max(j - 5, 1) to min(n, j + 5) - 1. For {800, 900}, each position sees k = 1 only: 100 *
// 100 / 900 = 11, so the total is 22 and divisor 2 gives 11. A divisor of 0 gives 0.
int LocalVariability(const std::int16_t* values, int n, int divisor) {
    if (divisor == 0) return 0;
    long long total = 0;
    for (int j = 0; j < n; ++j) {
        const int first = std::max(j - 5, 1);
        const int last = std::min(n, j + 5) - 1;
        long long sum = 0, differences = 0;
        for (int k = first; k <= last; ++k) {
            sum += values[k];
            differences += std::abs(values[k] - values[k - 1]);
        }
        // A non-positive sum takes the raw differences instead of a percentage.
        total += sum > 0 ? differences * 100 / sum : differences;
    }
    return static_cast<int>(total / divisor);
}

void RhythmAnalyser::ClassifyRhythm() {
    State& s = s_;
    AnalysisResult& r = r_;
    // `u` counts analysed beats; `slotOf` maps it to the beat table through SlotOfAnalysed, while
    // `mark` indexes the marks by `u` directly.
    const int n = r.analysedCount;
    const auto slotOf = [&](int u) -> BeatSlot& {
        return r.beats[static_cast<std::size_t>(SlotOfAnalysed(u))];
    };
    const auto mark = [&](int u) -> std::uint8_t& {
        return r.beatMarks[static_cast<std::size_t>(u)];
    };

    // 1. Too few beats to say anything.
    if (n < 10) {
        // Too few beats: in a signal that hardly moves (under 8 units, about
        // 0.07 mV), in one too small for a beat to stand out (under the
        // low-amplitude limit), or for some other cause.
        const int range = s.highestMeasurement - s.lowestMeasurement;
        // Returns before every later step, so nothing below runs for this recording, including the
        // clearing of the movement sum and the findings.
        MarkUnanalysable(range < 8    ? UnanalysableReason::Flat
                         : range < 93 ? UnanalysableReason::LowAmplitude
                                      : UnanalysableReason::FewBeats);
        return;
    }

    // 2, 3. Weak and noisy; moving.
    if (s.lowAmplitudeSeen && s.noisyBeats > 20) MarkUnanalysable(UnanalysableReason::Noise);
    // The product is taken before the division to keep precision in 64 bits; the test holds from a
    // movement sum of 390359 on (7901 * 6324 / 128 rounded up).
    const bool movementUnstable = s.movementSum * 128 / 6324 > 7900;
    if (movementUnstable) {
        r.unstableSignal = true;
        r.fastEctopic = false;
    }
    r.movementUnstable = movementUnstable;

    // Close the last clean run; many noisy beats make the recording unclean.
    CloseCleanRun();
    if (s.noisyBeats > 4) r.recordingClean = false;

    // 5. Mean interval.
    const int meanRr =
        Low16(s.regularCount > 0 ? s.regularSum / s.regularCount : s.intervalSum / n);
    r.meanRr = static_cast<std::int16_t>(meanRr);

    // 6. Mean width and area.
    bool areaKnown = false;
    int avgArea = 0, avgWidth = 0;
    // At least three width-qualified beats are needed for a known area.
    if (s.widthCount > 2) {
        areaKnown = true;
        avgArea = s.areaSum / s.widthCount;
        avgWidth = s.widthSum / s.widthCount;
    }
    // An unclean recording takes its means from the closed clean runs only; with fewer than three
    // such beats the area is unknown, which disables the large-area check of the per-beat pass.
    if (!r.recordingClean) {
        if (s.cleanWidthCount >= 3) {
            avgArea = s.cleanAreaSum / s.cleanWidthCount;
            avgWidth = s.cleanWidthSum / s.cleanWidthCount;
        } else {
            areaKnown = false;
        }
    }

    // A rhythm is regular when no interval changed by much.
    const bool regularRhythm = s.largestChange < 90 && s.largestChange < meanRr / 8;

    // 8. Reference beats: up to three usable beats with the shortest
    //    intervals above the mean.
    Row intervals{}, shape{}, area{};
    // The rows are reused: here `shape` and `area` hold the R and S amplitudes, and later they
    // hold other values.
    for (int u = 0; u < n; ++u) {
        const BeatSlot& beat = slotOf(u);
        intervals[static_cast<std::size_t>(u)] = beat.rrMs;
        shape[static_cast<std::size_t>(u)] = beat.rAmplitude;
        area[static_cast<std::size_t>(u)] = beat.sAmplitude;
    }
    std::array<bool, kBeatTableSize> picked{};
    int sumR = 0, sumS = 0, shareVariation = 0, previousShare = 0, picks = 0;
    // Each pass takes the not-yet-picked beat with the shortest interval strictly above the mean;
    // on an unclean recording only beats with a positive mark qualify.
    for (int pass = 0; pass < 3; ++pass) {
        int best = -1;
        for (int u = 0; u < n; ++u) {
            const auto i = static_cast<std::size_t>(u);
            if (picked[i] || !(r.recordingClean || mark(u) > 0)) continue;
            if (intervals[i] > meanRr &&
                (best < 0 || intervals[i] < intervals[static_cast<std::size_t>(best)]))
                best = u;
        }
        if (best < 0) break;
        const auto b = static_cast<std::size_t>(best);
        picked[b] = true;
        const int rA = shape[b], sA = area[b];
        sumR += rA;
        sumS += sA;
        // For example, rA = 400 and sA = -100 give 100 * 400 / 500 = 80; equal amplitudes take rA
        // and avoid a zero divisor.
        const int share = rA == sA ? rA : 100 * rA / (rA - sA);
        if (picks > 0) shareVariation += std::abs(share - previousShare);
        previousShare = share;
        ++picks;
    }
    // Divides by 3 whatever the number of picks; sums of 1200 and -300 give a peak-to-peak of 500
    // and an R share of 80.
    int refPeakToPeak = Low16((sumR - sumS) / 3);
    // Narrowed to a signed 8-bit value, the width the reference share keeps.
    int refRShare = sumR == sumS ? 0 : static_cast<std::int8_t>(100 * sumR / (sumR - sumS));

    // 9. A steady shape shared by most beats overrides a disagreeing reference.
    if (shareVariation > 50 && s.matchingShapes > n / 2 && s.longestShapeRun > 0) {
        const int meanShare = s.longestShareSum / s.longestShapeRun;
        const int meanPeakToPeak = s.longestPpSum / s.longestShapeRun;
        if (std::abs(meanShare - refRShare) > 40) {
            refRShare = static_cast<std::int8_t>(meanShare);
            refPeakToPeak = Low16(meanPeakToPeak);
        }
    }

    // A QRS area beyond this is abnormally large; small mean areas get more room.
    const int areaThreshold =
        avgArea <= 600 ? static_cast<int>(avgArea * 2.5) : static_cast<int>(avgArea * 1.8);

    // 11. Baseline screening: beats on a jumping baseline have no usable area.
    for (int u = 0; u < n; ++u) {
        const BeatSlot& beat = slotOf(u);
        shape[static_cast<std::size_t>(u)] = beat.baselineJump;
        area[static_cast<std::size_t>(u)] = beat.qrsArea;
    }
    // With refPeakToPeak = 500, a big jump must exceed 250 and some jump 125; the fixed floors
    // apply to small references.
    const auto bigJump = [&](int j) { return j >= 94 && j > refPeakToPeak / 2; };
    const auto someJump = [&](int j) { return j >= 47 && j > refPeakToPeak / 4; };
    // A beat is judged by its own jump and the next one's; the last beat has no successor and
    // keeps its area here.
    for (int u = 0; u + 1 < n; ++u) {
        const auto i = static_cast<std::size_t>(u);
        const int j1 = shape[i], j2 = shape[i + 1];
        if (bigJump(j1) || bigJump(j2)) {
            area[i] = -1;
        } else if (someJump(j1) || someJump(j2)) {
            if (intervals[i] > meanRr) area[i] = -1;
        } else if (std::abs(j1 - j2) > refPeakToPeak / 5) {
            area[i] = -1;
        }
    }
    for (int u = 0; u < n; ++u) {
        const auto i = static_cast<std::size_t>(u);
        // A negative baseline jump marks the beat with -2, which makes it unusable in the per-beat
        // pass; the row then switches to the R share.
        if (shape[i] < 0) area[i] = -2;
        shape[i] = slotOf(u).rShare;
    }

    // Reference beats without an R wave or a swing mean too small a signal.
    if (refRShare == 0 || refPeakToPeak == 0) r.lowAmplitude = true;

    // 13. Per-beat pass.
    int steadyRun = 0, longestSteadyRun = 0, stableStreak = 0;
    int previousNormal = 0, lastPremature = -1;
    bool previousShapeAbnormal = false, abnormalRunActive = false;
    int abnormalCount = 0;
    long long usableTime = 0, rateSum = 0;
    int rateCount = 0;
    for (int u = 0; u < n; ++u) {
        const auto i = static_cast<std::size_t>(u);
        BeatSlot& beat = slotOf(u);
        const int rr = intervals[i];
        const int prev = u > 0 ? intervals[i - 1] : 0;
        const int next = u + 1 < n ? intervals[i + 1] : 0;
        // `b` is the percentage change from this interval to the next: 800 followed by 1000 gives
        // 25.
        const int b = rr == 0 ? 0 : 100 * (next - rr) / rr;
        const int share = shape[i];
        const int a = area[i];
        const int pp = beat.rAmplitude - beat.sAmplitude;
        const int beatNumber = r.firstAnalysedBeat + u;

        // 1. Usable beats count for the rate; the others are class 0.
        int cls = kClassNormal, sub = 0;
        bool changed = false;
        // A beat is usable on a clean recording or with a positive mark, unless it is marked
        // noisy, the signal moves, or its baseline jump was negative.
        const bool usable = (r.recordingClean || mark(u) > 0) && mark(u) != kMarkNoisy &&
                            !movementUnstable && a != -2;
        if (!usable) cls = kClassUnusable;

        // 2. Steady intervals (for the irregular rhythm).
        if (std::abs(b) < 11 && rr > 660) {
            longestSteadyRun = std::max(longestSteadyRun, ++steadyRun);
        } else {
            steadyRun = 0;
        }

        // 3. A stable reference interval follows more than 5 steady ones.
        const bool stableReference = stableStreak > 5 && !(std::abs(next - rr) > rr / 2);
        if (u > 0 && std::abs(rr - prev) < prev / 8)
            ++stableStreak;
        else
            stableStreak = 0;

        // 4. Usable time and heart rate.
        if (usable && rr < 3000) {
            usableTime += rr;
            if (rr != 0 && beatNumber > r.firstBeatAfter3s) {
                rateSum += 60000 / rr;
                ++rateCount;
            }
        }

        // 5. Premature beats.
        if (!regularRhythm && b > 15 && u > 0) {
            // An interval under 700 ms fails the second branch, so it escapes being premature only
            // through a stable reference with rr at least 95 % of the previous normal interval.
            const bool notPremature =
                (stableReference && previousNormal != 0 && rr >= 0.95 * previousNormal) ||
                (rr >= 700 && (b < 51 || rr >= 0.9 * meanRr) &&
                 (rr >= 0.75 * meanRr ||
                  ((rr >= 800 || b < 21) && (rr >= 900 || b < 31) && (rr >= 1000 || b < 41))));
            if (notPremature) {
                if (b > 50 && next > 1000) r.rhythmFinding = true;
            } else {
                r.rhythmFinding = true;
                if (mark(u) == kMarkUsableAfterJump || std::abs(refRShare - share) > 19 ||
                    a >= 1.36 * avgArea)
                    r.waveformFinding = 1;
                cls = kClassEctopicChangedShape;
                sub = 1;
                // Without a reference shape, the premature beat stays normal; a shape within 28 of
                // the reference (share difference plus percent peak-to-peak difference, such as 10
                // + 15) and an area that is not large make it a normal-shape ectopic beat.
                if (refRShare == 0 || refPeakToPeak == 0) {
                    cls = kClassNormal;
                    sub = 0;
                } else if (std::abs(refRShare - share) +
                                   (std::abs(pp - refPeakToPeak) * 100 / refPeakToPeak) <
                               28 &&
                           (a < 0 || a < 1.36 * avgArea)) {
                    cls = kClassEctopicNormalShape;
                    sub = 3;
                }
                // The short-interval beats just before belong to the same salvo.
                for (int k = u - 1; k > lastPremature && k > 0; --k) {
                    BeatSlot& earlier = slotOf(k);
                    if (IsShapeSubClass(earlier.subClass)) continue;
                    const int e = intervals[static_cast<std::size_t>(k)];
                    if (e >= 0.75 * meanRr || (e > 699 && meanRr > 999) ||
                        earlier.beatClass == kClassUnusable)
                        break;
                    earlier.beatClass = static_cast<std::uint8_t>(cls);
                    earlier.subClass = 2;
                }
                lastPremature = u;
            }
        }

        // 6. Shape check.
        if (share > 0 && share < 100 && a > 0 && !r.lowAmplitude) {
            // The first beat, or a beat after a non-normal one, cannot borrow its shape from its
            // predecessor.
            const bool f = u == 0 || slotOf(u - 1).beatClass != kClassNormal;
            const int previousShareRow = u > 0 ? shape[i - 1] : 0;
            const int countBefore = abnormalCount;
            // The counter starts on a large-area beat right after an abnormal shape, grows with
            // each later abnormal or large-area beat, and drops to 0 on any other matching beat.
            if (std::abs(refRShare - share) < 35 ||
                (!f && std::abs(previousShareRow - share) < 16)) {
                if (previousShapeAbnormal && a > 1.35 * avgArea)
                    ++abnormalCount;
                else
                    abnormalCount = 0;
                previousShapeAbnormal = false;
            } else {
                cls = kClassEctopicChangedShape;
                sub = 11;
                changed = true;
                previousShapeAbnormal = true;
                if (abnormalCount > 0) ++abnormalCount;
                if (rr < 300) r.fastEctopic = true;
            }
            // Past 30, an abnormal run begins: this beat and the counted beats before it become
            // class 5. The run lasts until a beat's share is within 15 of the previous beat's
            // share.
            if (!abnormalRunActive && abnormalCount > 30) {
                abnormalRunActive = true;
                cls = kClassEctopicChangedShape;
                for (int k = std::max(u - countBefore, 0); k < u; ++k)
                    slotOf(k).beatClass = kClassEctopicChangedShape;
            } else if (abnormalRunActive) {
                cls = kClassEctopicChangedShape;
                if (std::abs(previousShareRow - share) <= 15) abnormalRunActive = false;
            }
            const int previousArea = u > 0 ? area[i - 1] : 0;
            // Needs a known mean area and an area over the threshold, and either no usable
            // predecessor or an area 1.8 times the previous beat's area.
            if (areaKnown && a > areaThreshold && (f || a > 1.8 * previousArea)) {
                bool large = false;
                if (rr < meanRr && (f || rr < prev || b > 7) && std::abs(refRShare - 50) > 20 &&
                    refPeakToPeak > 241)
                    large = true;
                if ((meanRr < 660 || (meanRr < 700 && rr < meanRr) || rr < 0.85 * meanRr) &&
                    std::abs(refRShare - 50) > 7)
                    large = true;
                if (large) {
                    cls = kClassEctopicChangedShape;
                    sub = 12;
                    changed = true;
                    if (rr < 300) r.fastEctopic = true;
                }
            }
        }

        // Store the beat's class and mark a changed one as a finding.
        beat.beatClass = static_cast<std::uint8_t>(cls);
        beat.subClass = static_cast<std::int16_t>(sub);
        mark(u) = static_cast<std::uint8_t>(cls);
        if (changed) {
            r.rhythmFinding = true;
            r.waveformFinding = 1;
        }
        // These are the whole recording's flags, so a beat within the first three seconds also
        // clears the findings raised by the beats before it.
        if (beatNumber < r.firstBeatAfter3s) {
            r.rhythmFinding = false;
            r.waveformFinding = 0;
        }
        // The interval counts as the previous normal one only when this beat and the one before
        // both ended with a class of at most 1.
        previousNormal = u > 0 && cls <= 1 && slotOf(u - 1).beatClass <= 1 ? rr : 0;
    }

    // 14. Heart rate.
    if (rateCount == 0)
        MarkUnanalysable(UnanalysableReason::Noise);
    else
        r.meanHeartRate = Low16(rateSum / rateCount);

    // 15. Irregular rhythm.
    if (!movementUnstable) {
        // Assumed at first, then ruled out step by step; a slow mean, many or long pauses, or an
        // unclean recording rule it out at once.
        r.irregularRhythm = true;
        if (meanRr > 960 || s.longIntervals >= 4 || !r.recordingClean ||
            s.longIntervalSum >= 6001) {
            r.irregularRhythm = false;
        } else {
            const int index = RrIrregularity(intervals.data(), n);
            if (index < 40 || (index < 70 && longestSteadyRun > 6)) {
                r.irregularRhythm = false;
            } else {
                // Take premature beats and their pauses out of the row.
                Row& v = intervals;
                const auto mean16 = static_cast<std::int16_t>(meanRr);
                // `v` is `intervals` itself, so each replacement feeds the comparisons of the
                // following positions. Short-long pairs, the intervals at and after a beat of
                // changed shape, and intervals over 1400 ms become the mean interval.
                for (int j = 0; j < n; ++j) {
                    const auto i = static_cast<std::size_t>(j);
                    if (j >= 2 && v[i] >= 1101 && v[i] > 2 * v[i - 1] &&
                        v[i - 2] > 1.4 * v[i - 1]) {
                        v[i] = mean16;
                        v[i - 1] = mean16;
                    } else if (j >= 1 && IsShapeSubClass(slotOf(j - 1).subClass)) {
                        v[i - 1] = mean16;
                        if (v[i] > 2.8 * v[i - 1]) v[i] = mean16;
                    }
                    if (v[i] > 1400) v[i] = mean16;
                }
                const int variability = LocalVariability(v.data(), n, n);
                if (variability < 10 || (variability < 11 && meanRr > 825) ||
                    (variability < 12 && meanRr > 850) || (variability < 15 && meanRr > 900))
                    r.irregularRhythm = false;
            }
        }

        // Once more over the intervals not touching a beat of changed shape.
        Row collected{};
        int c = 0, shapeOff = 0, largeArea = 0;
        for (int u = 0; u < n; ++u) {
            const BeatSlot& beat = slotOf(u);
            if (u >= 1 && !IsShapeSubClass(beat.subClass) &&
                !IsShapeSubClass(slotOf(u - 1).subClass))
                collected[static_cast<std::size_t>(c++)] = beat.rrMs;
            if (std::abs(refRShare - beat.rShare) > 34) ++shapeOff;
            if (beat.qrsArea > 1.8 * avgArea) ++largeArea;
        }
        if (c == 0) {
            r.irregularRhythm = false;
        } else if (RrIrregularity(collected.data(), c) < 40) {
            r.irregularRhythm = false;
        } else {
            // The divisor stays `n`, so leaving intervals out lowers the value: with 30 of 60
            // intervals kept it is about half of what c would give.
            const int variability = LocalVariability(collected.data(), c, n);
            long long sum = 0;
            for (int k = 0; k < c; ++k) sum += collected[static_cast<std::size_t>(k)];
            const long long m = sum / c;
            if (variability < 8 || (variability < 25 && m > 900) || (variability < 10 && m > 825) ||
                (variability < 17 && m > 850))
                r.irregularRhythm = false;
            else if (shapeOff + largeArea > 10 && variability < 12)
                r.irregularRhythm = false;
        }
    }

    // 16. Spread of amplitudes and widths.
    int minPp = 0, maxPp = 0, minWidth = 0, maxWidth = 0;
    for (int u = 0; u < n; ++u) {
        const BeatSlot& beat = slotOf(u);
        const int pp = beat.rAmplitude - beat.sAmplitude;
        if (u == 0 || pp < minPp) minPp = pp;
        if (u == 0 || pp > maxPp) maxPp = pp;
        if (u == 0 || beat.qrsWidthMs < minWidth) minWidth = beat.qrsWidthMs;
        if (u == 0 || beat.qrsWidthMs > maxWidth) maxWidth = beat.qrsWidthMs;
    }
    std::array<bool, 10> ppBins{}, widthBins{};
    // The divisor is at least 558, so a peak-to-peak range of 300 reaches bin 4 at most and fills
    // no more than five bins; widths are spread over at least 120 ms.
    const int ppDivisor = std::max(maxPp - minPp, 558);
    const int widthRange = maxWidth - minWidth;
    const int widthDivisor = widthRange <= 120 ? 120 : widthRange;
    for (int u = 0; u < n; ++u) {
        const BeatSlot& beat = slotOf(u);
        const int pp = beat.rAmplitude - beat.sAmplitude;
        ppBins[static_cast<std::size_t>(std::clamp((pp - minPp) * 9 / ppDivisor, 0, 9))] = true;
        // Equal widths fill no width bin.
        if (widthRange != 0)
            widthBins[static_cast<std::size_t>(
                std::clamp((beat.qrsWidthMs - minWidth) * 9 / widthDivisor, 0, 9))] = true;
    }
    const int ppBinsUsed = static_cast<int>(std::count(ppBins.begin(), ppBins.end(), true));
    const int binsUsed =
        ppBinsUsed + static_cast<int>(std::count(widthBins.begin(), widthBins.end(), true));

    // 17. Fast rhythms: beats of changed shape that are not early are normal.
    if (meanRr < 600 && binsUsed > 5 && refRShare < 60) {
        for (int u = 0; u < n; ++u) {
            BeatSlot& beat = slotOf(u);
            if (beat.rrMs > 0.75 * meanRr && IsShapeSubClass(beat.subClass))
                beat.beatClass = kClassNormal;
        }
    }

    // 18. Irregular rhythm with widely spread shapes: re-class every beat.
    if (r.irregularRhythm && ppBinsUsed > 4 && binsUsed > 9) {
        long long deviationSum = 0;
        for (int u = 0; u < n; ++u) {
            const BeatSlot& beat = slotOf(u);
            deviationSum += std::abs(beat.rAmplitude - beat.sAmplitude - refPeakToPeak);
        }
        const long long deviation =
            refPeakToPeak == 0 ? 0 : (deviationSum / n) * 100 / refPeakToPeak;
        for (int u = 0; u < n; ++u) {
            BeatSlot& beat = slotOf(u);
            const int pp = beat.rAmplitude - beat.sAmplitude;
            const int shareOff = std::abs(refRShare - beat.rShare);
            if (ppBinsUsed < 9 && deviation <= 0.4 * refPeakToPeak) {
                beat.beatClass = shareOff > 36 || (pp > 1.5 * refPeakToPeak && shareOff > 12)
                                     ? kClassEctopicChangedShape
                                     : kClassNormal;
            } else if (shareOff > 9 || beat.qrsWidthMs > 1.2 * avgWidth) {
                beat.beatClass = kClassEctopicChangedShape;
            }
        }
    }

    // Grade the extra beats found.
    r.ectopyGrade = GradeEctopy();

    // 20. Many wide normal beats: the widest are ectopic.
    int wideNormal = 0;
    for (int u = 0; u < n; ++u) {
        const BeatSlot& beat = slotOf(u);
        if (beat.beatClass == kClassNormal && beat.qrsWidthMs > 100 &&
            beat.qrsWidthMs > 2 * avgWidth && avgWidth > 20 && beat.rrMs > 850)
            ++wideNormal;
    }
    // More than 20 such beats turn every beat wider than twice the mean width into class 5,
    // whatever its class was.
    if (wideNormal > 20) {
        for (int u = 0; u < n; ++u) {
            BeatSlot& beat = slotOf(u);
            if (beat.qrsWidthMs > 2 * avgWidth) beat.beatClass = kClassEctopicChangedShape;
        }
    }

    // 21. Dropped beats.
    int longCount = 0, pairs = 0, class5 = 0;
    long long pairSum = 0;
    for (int u = 1; u < n; ++u) {
        const int v = slotOf(u).rrMs, pv = slotOf(u - 1).rrMs;
        if (v > 2 * meanRr) ++longCount;
        // Two successive intervals pair when they differ by less than 5 % of their sum: 800 and
        // 860 differ by 60, which is under 83.
        if (2 * std::abs(v - pv) < 0.1 * (v + pv)) {
            ++pairs;
            pairSum += v + pv;
        }
        if (slotOf(u).beatClass == kClassEctopicChangedShape) ++class5;
    }
    // The mean of the intervals that formed pairs.
    const long long pairMean = pairs > 0 ? pairSum / (2 * pairs) : 0;
    if (r.recordingClean && longCount > 2 && longCount < 12 && pairs > 5 && class5 < 3 &&
        pairMean < 1200) {
        for (int u = 0; u < n; ++u) {
            BeatSlot& beat = slotOf(u);
            if (beat.beatClass != kClassEctopicChangedShape && beat.rrMs < 1.2 * pairMean)
                beat.beatClass = kClassEctopicNormalShape;
        }
    }

    // The movement sum serves this recording only.
    s.movementSum = 0;

    // 23. Mostly wide beats after short intervals.
    if (s.wideAfterShort > 0.6 * r.beatCount) {
        r.rhythmFinding = true;
        r.waveformFinding = 1;
    }

    // A finding on a very small signal, or too little usable time, cannot be trusted.
    const bool anyFinding =
        r.irregularRhythm || r.rhythmFinding || r.waveformFinding != 0 || r.pauseFinding;
    // A finding on a very small signal turns into an unanalysable recording.
    if (anyFinding && r.veryLowAmplitude) MarkUnanalysable(UnanalysableReason::LowAmplitude);
    if (usableTime < 10000) MarkUnanalysable(UnanalysableReason::Noise);
    // Under 17 s of usable time the signal counts as unstable, which zeroes the ectopy grade
    // below.
    if (usableTime < 17000) r.unstableSignal = true;

    // An unstable or unanalysable recording reports no findings.
    if (movementUnstable || r.unanalysable) {
        r.pauseFinding = false;
        r.waveformFinding = 0;
        r.rhythmFinding = false;
        r.irregularRhythm = false;
    }
    if (movementUnstable || r.unanalysable || r.unstableSignal) r.ectopyGrade = 0;
}

std::uint8_t GradeEctopyOf(std::span<const std::uint8_t> classes, bool irregularRhythm,
                           bool fastEctopic) {
    // Checks in order: runs, bigeminy, trigeminy and counts give 4; more than two of either kind
    // or a class 8 run gives 3; none gives 1; anything else gives 2.
    const auto is5 = [&](std::size_t u) { return classes[u] == kClassEctopicChangedShape; };
    int k5 = 0, k8 = 0, run5 = 0, run8 = 0, longest5 = 0, longest8 = 0;
    int alternating = 0, trigeminal = 0;
    bool bigeminy = false, trigeminy = false;
    for (std::size_t u = 0; u < classes.size(); ++u) {
        if (is5(u)) {
            ++k5;
            longest5 = std::max(longest5, ++run5);
        } else {
            run5 = 0;
        }
        if (classes[u] == kClassEctopicNormalShape) {
            ++k8;
            longest8 = std::max(longest8, ++run8);
        } else {
            run8 = 0;
        }
        // Bigeminy: class 5 and another class alternating over more than 3 beats.
        alternating = u > 0 && is5(u) != is5(u - 1) ? alternating + 1 : 1;
        if (alternating > 3) bigeminy = true;
        // Trigeminy: every three successive beats hold exactly one class 5,
        // over more than 4 positions.
        if (u >= 2) {
            // Counts successive three-beat windows with exactly one class 5. For 1, 1, 5, 1, 1, 5,
            // 1 the counter reaches 5 at the seventh beat, which makes trigeminy.
            const int inThree = is5(u - 2) + is5(u - 1) + is5(u);
            trigeminal = inThree == 1 ? trigeminal + 1 : 0;
            if (trigeminal > 4) trigeminy = true;
        }
    }
    if (longest5 >= 2 || bigeminy || trigeminy || irregularRhythm || fastEctopic || k5 > 5 ||
        k8 > 5)
        return 4;
    if (k5 > 2 || k8 > 2 || longest8 >= 2) return 3;
    if (k5 == 0 && k8 == 0) return 1;
    return 2;
}

std::uint8_t RhythmAnalyser::GradeEctopy() const {
    // Collects the classes of the analysed beats in order from their table slots; only the first
    // `n` are passed on.
    std::array<std::uint8_t, kBeatTableSize> classes{};
    const int n = r_.analysedCount;
    for (int u = 0; u < n; ++u)
        classes[static_cast<std::size_t>(u)] =
            r_.beats[static_cast<std::size_t>(SlotOfAnalysed(u))].beatClass;
    return GradeEctopyOf(std::span(classes).first(static_cast<std::size_t>(n)), r_.irregularRhythm,
                         r_.fastEctopic);
}

}  // namespace halvaro::analysis
