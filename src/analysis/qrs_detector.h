// The QRS detector: finds heartbeats in the unfiltered ECG one sample at a
// time, at 128 samples per second (1 sample = 7.8125 ms).
//
// Front end: a low-pass near 18.5 Hz, baseline removal over 16 samples, the
// slope, and a 10-sample moving average of the slope's magnitude (the
// integrator). Peaks of the integrator wait 32 samples for a larger one;
// then a confirmed peak is a beat when it exceeds an adaptive threshold
// between the median signal and noise peak levels. The first 640 samples
// after a reset are a learning phase; a search-back promotes the largest
// noise peak when no beat came for 1.5 median intervals; five periods of
// 10 s without a beat re-seed the levels.
//
// Every stage's output is truncated toward zero to 16 bits; the counters
// keep the widths they are declared with (sinceBeat wraps at 65536).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace halvaro::analysis {

class QrsDetector {
public:
    QrsDetector() { ResetQrsDetector(); }

    // Back to the learning phase with empty levels. The peak, interval and
    // period tables keep their contents: the end of the learning phase
    // overwrites them before they are read.
    void ResetQrsDetector();

    // Feeds one sample; returns 0, or the delay D in samples from the
    // reported beat's reference point to this sample.
    std::uint16_t DetectQrs(std::int16_t sample);
    // Feeds the samples in turn and writes, for each, what DetectQrs would
    // return. The same results, several times faster: the front end's
    // state stays in registers for the whole block.
    void DetectBlock(std::span<const std::int16_t> samples, std::uint16_t* delays);

    bool learning() const { return learning_; }
    int threshold() const { return threshold_; }

private:
    // Low-pass, baseline removal, slope and integrator.
    struct FrontEnd {
        std::int16_t lpX1 = 0, lpX2 = 0;
        double lpY1 = 0, lpY2 = 0;
        std::array<std::int16_t, 16> baseRing{};
        std::int32_t baseSum = 0;
        unsigned baseIndex = 0;
        std::int16_t previousBaselineRemoved = 0;
        std::array<std::uint16_t, 10> slopeRing{};
        std::uint32_t slopeSum = 0;
        unsigned slopeIndex = 0;
        std::uint16_t Step(std::int16_t x);
    };
    // Everything after the front end, for one integrator value.
    std::uint16_t Decide(std::uint16_t m);
    void UpdateThresholdFromSignal();
    void UpdateThresholdFromNoise();
    void SetThreshold();
    void RecomputeRrLimit();
    std::uint16_t AcceptBeat();
    std::uint16_t ClassifyPeak();
    void PeriodRollover();
    std::uint16_t SearchBack();

    FrontEnd front_;

    // Peak finder and confirmation wait.
    std::uint16_t peakMax_ = 0;
    std::uint16_t previous_ = 0;
    std::int16_t peakAge_ = 0;
    std::uint16_t pending_ = 0;
    std::uint8_t wait_ = 0;

    // Levels.
    std::array<std::uint16_t, 5> signalPeaks_{};
    std::array<std::uint16_t, 5> noisePeaks_{};
    std::array<int, 5> rrBuffer_{};
    int signalLevel_ = 0;
    int noiseLevel_ = 0;
    int threshold_ = 0;
    int signalIndex_ = 0;
    int noiseIndex_ = 0;  // during learning: the count of learned signal peaks

    // Timing.
    std::uint16_t sinceBeat_ = 0;
    int medianRr_ = 128;
    int rrLimit_ = 192;
    std::int16_t periodCount_ = 0;
    std::uint16_t periodMax_ = 0;
    std::array<std::uint16_t, 5> periodMaxima_{};
    int periodIndex_ = 0;

    // Search-back candidate.
    std::uint16_t searchPeak_ = 0;
    int searchDelay_ = 0;

    bool learning_ = true;
    bool firstPeak_ = true;
};

}  // namespace halvaro::analysis
