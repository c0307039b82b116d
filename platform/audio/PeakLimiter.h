// Keeps a mix below full scale: the mixer sums its voices with headroom (each voice quieter by a
// fixed factor, so the sum of several loud ones still fits the samples), and the limiter brings
// the level back with the inverse gain, lowering it wherever that would pass the ceiling and
// letting it recover over the release time. It looks ahead: the output runs LookAhead frames
// behind the input, so the gain glides down before a peak instead of cutting its top off. A voice playing
// alone comes out as loud as it went in; overlapping pops, combos and quiz sounds are turned down instead of
// clipped. Runs on the audio thread: no allocation, no locks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Kavro {

class PeakLimiter {
public:
    // `makeupGain`: the inverse of the mixer's headroom; `ceiling`: the highest output level,
    // as a share of full scale; `releaseSeconds`: how fast the gain recovers after a peak.
    PeakLimiter(float makeupGain, float ceiling, int sampleRate, float releaseSeconds = 0.15f);

    // In place, interleaved frames of `channels` samples.
    void Process(std::int16_t* samples, std::size_t frames, int channels);
    void Process(float* samples, std::size_t frames, int channels);

    // The reduction applied to the last frame put out (1: none).
    float Reduction() const { return gain_; }
    float MakeupGain() const { return makeup_; }
    float Ceiling() const { return ceiling_; }

    // The mixer's voices are scaled by this before they are summed (-12 dB: four voices at full
    // scale still fit).
    static constexpr float Headroom = 0.25f;
    // -1 dBFS.
    static constexpr float DefaultCeiling = 0.891f;
    // Frames the output runs behind (1.5 ms at 44.1 kHz), and the most channels it takes (more
    // are passed on untouched).
    static constexpr int LookAhead = 64;
    static constexpr int MaxChannels = 8;

private:
    template <class Sample>
    void Run(Sample* samples, std::size_t frames, int channels, float fullScale);
    // The block at rest (no reduction now or held, no frame that needs one), run as what the
    // frame-by-frame run would give; false, doing nothing, otherwise.
    template <class Sample>
    bool RunAtRest(Sample* samples, std::size_t frames, int channels, float limit);

    // Frames in a row that were silent going in with no reduction left; once the look-ahead
    // and its hold are all silent and recovered, a silent block passes through untouched
    // (what running it would give), so a device that mixes silence costs next to nothing.
    int quietFrames_ = 0;
    static constexpr int RestFrames = 2 * LookAhead + 1;

    float makeup_, ceiling_, release_;
    float gain_ = 1;
    // The gain each frame allows (released smoothly); the least of those over the look-ahead
    // (the frame going out included), kept as a rising run of (gain, frame) from which older
    // and larger entries drop, so that finding it costs the same for any look-ahead; the last
    // LookAhead of those least gains and their running sum; and the frames waiting to go out.
    float envelope_ = 1;
    float reduction_ = 0; // 1 - envelope_, kept apart so that its decay never stalls
    struct Allowed {
        float gain;
        std::int64_t frame;
    };
    std::array<Allowed, LookAhead + 2> least_{{{1.0f, -1}}}; // ring; before the first frame all allow 1
    int leastFront_ = 0, leastCount_ = 1;
    std::int64_t frame_ = 0;
    std::array<float, LookAhead> held_{};
    double heldSum_ = LookAhead;
    std::array<float, LookAhead * MaxChannels> delayed_{};
    int at_ = 0;
};

} // namespace Kavro
