#include "analysis/qrs_detector.h"

#include <algorithm>
#include <cstdlib>

#include "analysis/sample_truncation.h"

namespace halvaro::analysis {

namespace {

constexpr int kConfirmationWait = 32;
constexpr int kPeriodLearning = 128;    // 1 s
constexpr int kPeriodDetecting = 1280;  // 10 s
constexpr int kPeriods = 5;

// The median of the first n (1..5) values: sorted in descending order, the
// element at n / 2; for n = 4 that is the second smallest.
template <class T, std::size_t N>
int MedianOf(const std::array<T, N>& values, int n) {
    n = std::clamp(n, 1, static_cast<int>(N));
    std::array<T, N> sorted = values;
    std::sort(sorted.begin(), sorted.begin() + n, [](T a, T b) { return a > b; });
    return static_cast<int>(sorted[static_cast<std::size_t>(n / 2)]);
}

}  // namespace

void QrsDetector::ResetQrsDetector() {
    front_ = FrontEnd{};

    peakMax_ = 0;
    previous_ = 0;
    peakAge_ = 0;
    pending_ = 0;
    wait_ = 0;

    signalLevel_ = 0;
    noiseLevel_ = 0;
    threshold_ = 0;
    signalIndex_ = 0;
    noiseIndex_ = 0;

    sinceBeat_ = 0;
    medianRr_ = 128;
    rrLimit_ = 192;
    periodCount_ = 0;
    periodMax_ = 0;
    periodIndex_ = 0;

    searchPeak_ = 0;
    searchDelay_ = 0;

    learning_ = true;
    firstPeak_ = true;
}

// Inlined into both callers; every operation in the order the stage is
// defined, so the results are the same to the bit.
inline std::uint16_t QrsDetector::FrontEnd::Step(std::int16_t x) {
    // Low-pass, -3 dB near 18.5 Hz; the feedback uses the unrounded outputs.
    const double y = 0.119957522009448 * x + 0.217686098649465 * lpX1 + 0.119957522009448 * lpX2 +
                     0.879997311419857 * lpY1 - 0.342897225589023 * lpY2;
    lpX2 = lpX1;
    lpX1 = x;
    lpY2 = lpY1;
    lpY1 = y;
    const std::int16_t lowPassed = TruncateToSample(y);

    // Baseline removal: the sample 8 back minus the mean of the last 16.
    baseSum += lowPassed - baseRing[baseIndex];
    baseRing[baseIndex] = lowPassed;
    const int centre = baseRing[(baseIndex + 8) & 15u];
    const std::int16_t baselineRemoved = Low16(centre - baseSum / 16);
    baseIndex = (baseIndex + 1) & 15u;

    const std::int16_t slope = Low16(baselineRemoved - previousBaselineRemoved);
    previousBaselineRemoved = baselineRemoved;

    // Integration over 10 samples of the slope's magnitude.
    const auto magnitude = static_cast<std::uint16_t>(std::abs(static_cast<int>(slope)));
    slopeSum = slopeSum - slopeRing[slopeIndex] + magnitude;
    slopeRing[slopeIndex] = magnitude;
    if (++slopeIndex == 10) slopeIndex = 0;
    return slopeSum > 320000u ? std::uint16_t{32000} : static_cast<std::uint16_t>(slopeSum / 10);
}

void QrsDetector::SetThreshold() {
    const double t = signalLevel_ < 20 && noiseLevel_ == 0
                         ? 0.6 * signalLevel_
                         : noiseLevel_ + 0.45 * (signalLevel_ - noiseLevel_);
    threshold_ = static_cast<int>(t);
}

void QrsDetector::UpdateThresholdFromSignal() {
    signalLevel_ = MedianOf(signalPeaks_, 5);
    SetThreshold();
}

void QrsDetector::UpdateThresholdFromNoise() {
    noiseLevel_ = MedianOf(noisePeaks_, 5);
    SetThreshold();
}

void QrsDetector::RecomputeRrLimit() {
    medianRr_ = MedianOf(rrBuffer_, 5);
    rrLimit_ = (15 * medianRr_) / 10 + 10;
}

std::uint16_t QrsDetector::AcceptBeat() {
    searchPeak_ = 0;
    periodIndex_ = 0;
    periodMax_ = 0;
    periodCount_ = 0;
    signalIndex_ = (signalIndex_ + 1) % 5;
    return static_cast<std::uint16_t>(sinceBeat_ + 40);
}

std::uint16_t QrsDetector::ClassifyPeak() {
    std::uint16_t reported = 0;
    if (learning_) {
        sinceBeat_ = 10;
        if (pending_ > threshold_ && pending_ > 4) {
            // The first learned peaks are not reported (noiseIndex_ counts them).
            if (noiseIndex_ > 0) reported = static_cast<std::uint16_t>(sinceBeat_ + 40);
            signalPeaks_[static_cast<std::size_t>(signalIndex_)] = pending_;
            if (++signalIndex_ >= 5) {
                signalIndex_ = 0;
                noiseIndex_ = 5;
            }
            noiseIndex_ = std::min(noiseIndex_ + 1, 5);
            if (noiseIndex_ > 2) {
                threshold_ = static_cast<int>(0.45 * MedianOf(signalPeaks_, noiseIndex_));
            } else {
                threshold_ = pending_ / 2;
                if (firstPeak_) {
                    noiseIndex_ = 0;
                    threshold_ = 4;
                }
            }
            firstPeak_ = false;
        }
    } else {
        const int rr = sinceBeat_ - 10;
        if (pending_ > threshold_) {
            rrBuffer_[static_cast<std::size_t>(signalIndex_)] = rr;
            RecomputeRrLimit();
            sinceBeat_ = 10;
            signalPeaks_[static_cast<std::size_t>(signalIndex_)] = pending_;
            UpdateThresholdFromSignal();
            reported = AcceptBeat();
        } else {
            noisePeaks_[static_cast<std::size_t>(noiseIndex_ % 5)] = pending_;
            noiseIndex_ = (noiseIndex_ + 1) % 5;
            UpdateThresholdFromNoise();
            if (pending_ > searchPeak_ && rr > 40) {
                searchPeak_ = pending_;
                searchDelay_ = rr;
            }
        }
    }
    periodMax_ = std::max(periodMax_, pending_);
    return reported;
}

void QrsDetector::PeriodRollover() {
    periodCount_ = 0;
    periodMaxima_[static_cast<std::size_t>(periodIndex_)] = periodMax_;
    if (++periodIndex_ >= kPeriods) {
        // Five periods without a beat (or the end of learning): re-seed the
        // levels from the period maxima.
        for (std::size_t i = 0; i < 5; ++i) {
            signalPeaks_[i] = periodMaxima_[i];
            rrBuffer_[i] = 128;
            noisePeaks_[i] = 0;
        }
        signalIndex_ = 0;
        noiseIndex_ = 0;
        UpdateThresholdFromSignal();
        if (learning_) {
            learning_ = false;
        } else {
            noiseLevel_ = 0;
            medianRr_ = 128;
            rrLimit_ = 211;
            searchPeak_ = 0;
        }
        periodIndex_ = 0;
    }
    periodMax_ = 0;
}

std::uint16_t QrsDetector::SearchBack() {
    if (searchDelay_ < 46) {
        // A candidate close to the last beat: reported, but it does not
        // update the levels.
        std::uint16_t reported = 0;
        if (sinceBeat_ > 128) {
            sinceBeat_ = static_cast<std::uint16_t>(sinceBeat_ - searchDelay_);
            reported = static_cast<std::uint16_t>(sinceBeat_ + 40);
        }
        searchPeak_ = 0;
        return reported;
    }
    rrBuffer_[static_cast<std::size_t>(signalIndex_)] = searchDelay_;
    RecomputeRrLimit();
    sinceBeat_ = static_cast<std::uint16_t>(sinceBeat_ - searchDelay_);
    signalPeaks_[static_cast<std::size_t>(signalIndex_)] = searchPeak_;
    UpdateThresholdFromSignal();
    return AcceptBeat();
}

inline std::uint16_t QrsDetector::Decide(std::uint16_t m) {
    // Peak finder.
    ++sinceBeat_;
    if (peakAge_ > 0) ++peakAge_;
    bool found = false;
    std::uint16_t height = 0;
    if (m > peakMax_ && m > previous_) {
        peakMax_ = m;
        if (m > 2) peakAge_ = 1;
    } else if (m <= peakMax_ && (m < peakMax_ / 2 || peakAge_ > 12)) {
        found = true;
        height = peakMax_;
        peakMax_ = 0;
        peakAge_ = 0;
    }
    previous_ = m;

    // Confirmation wait: a larger peak within 32 samples replaces the
    // pending one and restarts the wait.
    std::uint16_t reported = 0;
    if (found && height > 1 && (wait_ == 0 || height > pending_)) {
        pending_ = height;
        wait_ = kConfirmationWait;
    } else if (wait_ > 0) {
        if (--wait_ == 0) reported = ClassifyPeak();
    }

    // Period bookkeeping: every 1 s while learning, 10 s after.
    ++periodCount_;
    if (periodCount_ >= (learning_ ? kPeriodLearning : kPeriodDetecting)) PeriodRollover();

    // A beat found by the search-back replaces one reported above.
    if (!learning_ && sinceBeat_ > rrLimit_ && searchPeak_ > threshold_ / 2) {
        if (const std::uint16_t searched = SearchBack(); searched != 0) reported = searched;
    }
    return reported;
}

std::uint16_t QrsDetector::DetectQrs(std::int16_t sample) {
    return Decide(front_.Step(sample));
}

void QrsDetector::DetectBlock(std::span<const std::int16_t> samples, std::uint16_t* delays) {
    FrontEnd front = front_;
    for (std::size_t i = 0; i < samples.size(); ++i) delays[i] = Decide(front.Step(samples[i]));
    front_ = front;
}

}  // namespace halvaro::analysis
