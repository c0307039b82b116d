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
void PeakLimiter::Run(Sample* samples, std::size_t frames, int channels, float fullScale) {
    if (!samples || channels <= 0 || channels > MaxChannels) return;
    const std::size_t count = frames * static_cast<std::size_t>(channels);
    if (quietFrames_ >= RestFrames && std::all_of(samples, samples + count, [](Sample s) { return s == 0; }))
        return;
    const float limit = ceiling_ * fullScale;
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
        // Down at once, up gradually (no pumping on every wave).
        envelope_ = std::min(allowed, 1.0f - (1.0f - envelope_) * release_);
        // The release only nears 1 (in floats it stalls an ulp below it): a gain that
        // close to it is none, so the limiter comes to rest.
        if (envelope_ > kRecovered && envelope_ < 1.0f) envelope_ = 1.0f;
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
