#include "platform/audio/PeakLimiter.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace Kavro {

namespace {
// Within a thousandth of a decibel of no reduction.
constexpr float kRecovered = 1.0f - 1e-4f;

// std::lround's rounding (halves away from zero) without the library call: the rest after
// truncating is exact for samples of this size.
std::int16_t RoundToSample(float v) {
    auto i = static_cast<int>(v);
    float rest = v - static_cast<float>(i);
    if (rest >= 0.5f)
        ++i;
    else if (rest <= -0.5f)
        --i;
    return static_cast<std::int16_t>(i);
}
} // namespace

PeakLimiter::PeakLimiter(float makeupGain, float ceiling, int sampleRate, float releaseSeconds)
    : makeup_(std::isfinite(makeupGain) && makeupGain > 0 ? makeupGain : 1),
      ceiling_(std::isfinite(ceiling) && ceiling > 0 && ceiling <= 1 ? ceiling : DefaultCeiling),
      release_(sampleRate > 0 && releaseSeconds > 0
                   ? std::exp(-1.0f / (static_cast<float>(sampleRate) * releaseSeconds))
                   : 0.0f) {
    held_.fill(1.0f);
}

void PeakLimiter::Process(std::int16_t* samples, std::size_t frames, int channels) {
    Run(samples, frames, channels, 32767.0f);
}

void PeakLimiter::Process(float* samples, std::size_t frames, int channels) {
    Run(samples, frames, channels, 1.0f);
}

template <class Sample>
bool PeakLimiter::RunAtRest(Sample* samples, std::size_t frames, int channels, float limit) {
    // At rest: no reduction now, none held in the look-ahead, and nothing in the block that
    // would need one. Then every frame's gain is the same and the frame-by-frame run below
    // comes down to delaying and scaling.
    if (envelope_ != 1.0f) return false;
    constexpr int ring = static_cast<int>(std::tuple_size_v<decltype(least_)>);
    for (int i = 0; i < leastCount_; ++i)
        if (least_[static_cast<std::size_t>((leastFront_ + i) % ring)].gain != 1.0f) return false;
    for (float held : held_)
        if (held != 1.0f) return false;
    const std::size_t count = frames * static_cast<std::size_t>(channels);
    float peak = 0;
    for (std::size_t i = 0; i < count; ++i) {
        float s = static_cast<float>(samples[i]);
        if constexpr (!std::is_integral_v<Sample>)
            if (!std::isfinite(s)) return false;
        peak = std::max(peak, std::fabs(s));
    }
    if (peak * makeup_ > limit) return false;

    // What the frame-by-frame run does there: the look-ahead's least gain becomes a single 1,
    // the sum of held gains stays (each frame adds 1 and drops 1), quiet frames are counted as
    // ever, and the oldest frame goes out scaled by the make-up gain.
    gain_ = std::min(1.0f, static_cast<float>(heldSum_ / LookAhead));
    float g = makeup_ * gain_;
    for (std::size_t f = 0; f < frames; ++f) {
        Sample* frame = samples + f * static_cast<std::size_t>(channels);
        bool silent = true;
        for (int c = 0; c < channels; ++c)
            silent = silent && frame[c] == 0;
        if (!silent) {
            quietFrames_ = 0;
        } else if (quietFrames_ < RestFrames && ++quietFrames_ == RestFrames) {
            heldSum_ = LookAhead;
            gain_ = 1;
            g = makeup_;
        }
        float* waiting = delayed_.data() + static_cast<std::size_t>(at_) * MaxChannels;
        for (int c = 0; c < channels; ++c) {
            float out = std::clamp(waiting[c] * g, -limit, limit);
            waiting[c] = static_cast<float>(frame[c]);
            if constexpr (std::is_integral_v<Sample>)
                frame[c] = RoundToSample(out);
            else
                frame[c] = out;
        }
        at_ = at_ + 1 == LookAhead ? 0 : at_ + 1;
    }
    if (frames > 0) {
        frame_ += static_cast<std::int64_t>(frames);
        least_[static_cast<std::size_t>(leastFront_)] = {1.0f, frame_ - 1};
        leastCount_ = 1;
    }
    return true;
}

template <class Sample>
void PeakLimiter::Run(Sample* samples, std::size_t frames, int channels, float fullScale) {
    if (!samples || channels <= 0 || channels > MaxChannels) return;
    const std::size_t count = frames * static_cast<std::size_t>(channels);
    if (quietFrames_ >= RestFrames && std::all_of(samples, samples + count, [](Sample s) { return s == 0; }))
        return;
    const float limit = ceiling_ * fullScale;
    if (RunAtRest(samples, frames, channels, limit)) return;
    for (std::size_t f = 0; f < frames; ++f) {
        Sample* frame = samples + f * static_cast<std::size_t>(channels);
        float peak = 0;
        for (int c = 0; c < channels; ++c) {
            float s = static_cast<float>(frame[c]);
            if constexpr (std::is_integral_v<Sample>)
                peak = std::max(peak, std::fabs(s));
            else
                peak = std::max(peak, std::isfinite(s) ? std::fabs(s) : 0.0f);
        }
        peak *= makeup_;
        float allowed = peak > limit ? limit / peak : 1.0f;
        // Down at once, up gradually (no pumping on every wave). The reduction is what decays:
        // decaying the gain itself towards 1 stalls in floats once a step is below half a
        // float's spacing there (about 0.0002 below 1 at 44.1 kHz), and the limiter would never
        // come to rest under music that goes on. Within kRecovered of 1 it is none.
        reduction_ = std::max(1.0f - allowed, reduction_ * release_);
        if (reduction_ < 1.0f - kRecovered) reduction_ = 0;
        envelope_ = 1.0f - reduction_;
        // The least over the look-ahead (the frame going out included) holds the gain down for
        // every frame a peak will reach; averaging that over the look-ahead glides into it and
        // stays at or below it at the peak.
        constexpr int ring = static_cast<int>(std::tuple_size_v<decltype(least_)>);
        while (leastCount_ > 0 &&
               least_[static_cast<std::size_t>((leastFront_ + leastCount_ - 1) % ring)].gain >= envelope_)
            --leastCount_;
        least_[static_cast<std::size_t>((leastFront_ + leastCount_) % ring)] = {envelope_, frame_};
        ++leastCount_;
        while (least_[static_cast<std::size_t>(leastFront_)].frame < frame_ - LookAhead) {
            leastFront_ = (leastFront_ + 1) % ring;
            --leastCount_;
        }
        ++frame_;
        float held = least_[static_cast<std::size_t>(leastFront_)].gain;
        heldSum_ += held - held_[static_cast<std::size_t>(at_)];
        held_[static_cast<std::size_t>(at_)] = held;
        gain_ = std::min(1.0f, static_cast<float>(heldSum_ / LookAhead));
        if (peak == 0 && envelope_ == 1.0f) {
            if (quietFrames_ < RestFrames && ++quietFrames_ == RestFrames) {
                // Every held gain is 1 now: drop the running sum's rounding with them.
                heldSum_ = LookAhead;
                gain_ = 1;
            }
        } else {
            quietFrames_ = 0;
        }

        // The oldest frame goes out with that gain, the new one waits in its place.
        float* waiting = delayed_.data() + static_cast<std::size_t>(at_) * MaxChannels;
        const float g = makeup_ * gain_;
        for (int c = 0; c < channels; ++c) {
            float out = std::clamp(waiting[c] * g, -limit, limit);
            float in = static_cast<float>(frame[c]);
            waiting[c] = std::isfinite(in) ? in : 0.0f;
            if constexpr (std::is_integral_v<Sample>)
                frame[c] = RoundToSample(out);
            else
                frame[c] = out;
        }
        at_ = (at_ + 1) % LookAhead;
    }
}

} // namespace Kavro
