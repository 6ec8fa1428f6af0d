/*
 * Accumulates sums over qualifying normal-to-normal intervals and turns them into rhythm
 * statistics. AddStrip walks an analysed strip's circular beat table and cuts it into runs of
 * consecutive qualifying intervals, which it feeds through AddRun. AddBeat does the same one beat
 * at a time, keeping the previous beat in member state. Both reach AddInterval for every
 * qualifying interval but reach AddDifference only inside a run, so no difference spans a gap. Add
 * merges accumulators from separate strips, and Statistics derives the figures once enough
 * intervals are in.
 */
#include "analysis/rhythm_statistics.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace halvaro::analysis {

namespace {
constexpr std::int32_t kLongestTrustedIntervalMs = 2999;
constexpr std::int32_t kSuccessiveDifferenceMs = 50;
}  // namespace

void RhythmStatisticsAccumulator::AddInterval(std::int32_t rr) {
    // The first interval seeds both extremes; otherwise the zero defaults would stay as the
    // shortest.
    if (count_ == 0) {
        shortest_ = longest_ = rr;
    } else {
        shortest_ = std::min(shortest_, rr);
        longest_ = std::max(longest_, rr);
    }
    ++count_;
    sum_ += rr;
    sumOfSquares_ += static_cast<std::int64_t>(rr) * rr;
    // Heart rate is averaged beat by beat, so 500 and 1000 ms give (120 + 60) / 2 = 90 rather than
    // 60000 / 750 = 80.
    rateSum_ += 60000.0 / rr;
}

void RhythmStatisticsAccumulator::AddDifference(std::int64_t d) {
    ++differences_;
    differenceSquares_ += d * d;
    // Strictly above 50 ms either way: a difference of 50 does not count, but 51 or -51 does.
    if (d > kSuccessiveDifferenceMs || d < -kSuccessiveDifferenceMs) ++differencesAbove50_;
}

void RhythmStatisticsAccumulator::AddRun(std::span<const std::int32_t> intervalsMs) {
    for (std::size_t i = 0; i < intervalsMs.size(); ++i) {
        AddInterval(intervalsMs[i]);
        // Differences are taken only between neighbours inside the span, so a span of k intervals
        // gives k - 1 differences.
        if (i > 0) AddDifference(intervalsMs[i] - intervalsMs[i - 1]);
    }
}

void RhythmStatisticsAccumulator::AddBeat(bool normal, std::int32_t rrMs) {
    const bool qualifies =
        normal && previousNormal_ && rrMs > 0 && rrMs <= kLongestTrustedIntervalMs;
    if (qualifies) {
        AddInterval(rrMs);
        // A difference needs the interval just before to have qualified too, so a non-normal or
        // out-of-range beat breaks the chain for the next one.
        if (previousQualified_) AddDifference(rrMs - previousRr_);
    }
    previousNormal_ = normal;
    previousQualified_ = qualifies;
    previousRr_ = rrMs;
}

void RhythmStatisticsAccumulator::AddStrip(const AnalysisResult& r) {
    if (r.unanalysable || r.firstAnalysedBeat < 0) return;
    // The analysed beats in order; beat u sits in slot (first + u) mod 200.
    // More than the table holds means the early slots were overwritten,
    // which the analysis already calls unanalysable.
    const int analysed = r.analysedCount;
    std::vector<std::int32_t> run;
    run.reserve(static_cast<std::size_t>(analysed));
    const auto slotOf = [&](int u) {
        return static_cast<std::size_t>((r.firstAnalysedBeat + u) % kBeatTableSize);
    };
    // Slot 0 has no interval before it inside the strip, so u starts at 1. A non-qualifying
    // interval closes the current run, which keeps differences from spanning it.
    for (int u = 1; u < analysed; ++u) {
        const BeatSlot& beat = r.beats[slotOf(u)];
        const BeatSlot& previous = r.beats[slotOf(u - 1)];
        const bool normal = beat.beatClass == kClassNormal && previous.beatClass == kClassNormal &&
                            beat.rrMs > 0 && beat.rrMs <= kLongestTrustedIntervalMs;
        if (normal) {
            run.push_back(beat.rrMs);
        } else {
            AddRun(run);
            run.clear();
        }
    }
    AddRun(run);
}

void RhythmStatisticsAccumulator::Add(const RhythmStatisticsAccumulator& o) {
    // Merging an empty accumulator must not overwrite the extremes with its zeros.
    if (o.count_ == 0) return;
    if (count_ == 0) {
        shortest_ = o.shortest_;
        longest_ = o.longest_;
    } else {
        shortest_ = std::min(shortest_, o.shortest_);
        longest_ = std::max(longest_, o.longest_);
    }
    count_ += o.count_;
    sum_ += o.sum_;
    sumOfSquares_ += o.sumOfSquares_;
    rateSum_ += o.rateSum_;
    differences_ += o.differences_;
    differenceSquares_ += o.differenceSquares_;
    differencesAbove50_ += o.differencesAbove50_;
}

std::optional<RhythmStatistics> RhythmStatisticsAccumulator::Statistics() const {
    // Fewer than the minimum, including zero, returns nothing, which also keeps n - 1 and the
    // divisions by the extremes away from zero.
    if (count_ < kMinimumStatisticsIntervals) return std::nullopt;
    RhythmStatistics s;
    const double n = static_cast<double>(count_);
    s.intervals = count_;
    // The longest interval gives the lowest rate: 1000 ms is 60 beats per minute.
    s.heartRateMin = 60000.0 / longest_;
    s.heartRateMax = 60000.0 / shortest_;
    s.heartRateMean = rateSum_ / n;
    s.meanRrMs = static_cast<double>(sum_) / n;
    // The integer sums are exact; the spread is taken in long double so
    // that recordings of weeks lose nothing to cancellation.
    const long double spread = static_cast<long double>(sumOfSquares_) -
                               static_cast<long double>(sum_) * static_cast<long double>(sum_) / n;
    s.sdnnMs = static_cast<double>(std::sqrt(std::max(0.0L, spread) / (n - 1)));
    if (differences_ > 0) {
        s.rmssdMs = std::sqrt(static_cast<double>(differenceSquares_) / differences_);
        s.pnn50Percent = 100.0 * static_cast<double>(differencesAbove50_) / differences_;
    }
    return s;
}

std::optional<RhythmStatistics> RhythmStatisticsOf(const AnalysisResult& result) {
    RhythmStatisticsAccumulator acc;
    acc.AddStrip(result);
    return acc.Statistics();
}

}  // namespace halvaro::analysis
