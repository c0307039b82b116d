// The limiter after the mixer: a quiet mix comes back at its own level, overlapping loud voices
// are turned down to the ceiling at once and never reach full scale, and the gain recovers
// after the peak has passed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/PeakLimiter.h"

using namespace Kavro;

namespace {

constexpr int kRate = 44100;
constexpr float kMakeup = 1.0f / PeakLimiter::Headroom;

// Stereo frames of `voices` sines at `level` of full scale, summed with the mixer's headroom.
std::vector<std::int16_t> Mixed(int voices, double level, double seconds) {
    std::vector<std::int16_t> out;
    auto frames = static_cast<int>(seconds * kRate);
    for (int i = 0; i < frames; ++i) {
        double sum = 0;
        for (int v = 0; v < voices; ++v)
            sum += level * std::sin(2 * std::numbers::pi * (440.0 + 110 * v) * i / kRate);
        auto s = static_cast<std::int16_t>(std::lround(sum * PeakLimiter::Headroom * 32767));
        out.insert(out.end(), {s, s});
    }
    return out;
}

int Peak(const std::vector<std::int16_t>& samples, std::size_t from = 0) {
    int peak = 0;
    for (std::size_t i = from; i < samples.size(); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return peak;
}

TEST(PeakLimiterTest, AQuietMixComesBackAtItsOwnLevel) {
    auto samples = Mixed(1, 0.5, 0.2);
    // LookAhead frames late, and as loud as before the mixer's headroom.
    std::vector<std::int16_t> expected(2 * PeakLimiter::LookAhead, 0);
    for (std::size_t i = 0; expected.size() < samples.size(); ++i)
        expected.push_back(static_cast<std::int16_t>(samples[i] * 4));
    PeakLimiter limiter(kMakeup, PeakLimiter::DefaultCeiling, kRate);
    limiter.Process(samples.data(), samples.size() / 2, 2);
    EXPECT_EQ(samples, expected);
    EXPECT_EQ(limiter.Reduction(), 1.0f);
}

TEST(PeakLimiterTest, OverlapsAreTurnedDownToTheCeilingAndNeverClip) {
    struct Case {
        int voices;
        double level;
    };
    // Four voices near full scale: almost four times full scale without the limiter.
    for (const Case& c : {Case{2, 0.7}, Case{3, 0.75}, Case{4, 0.95}}) {
        SCOPED_TRACE(c.voices);
        auto samples = Mixed(c.voices, c.level, 0.5);
        PeakLimiter limiter(kMakeup, PeakLimiter::DefaultCeiling, kRate);
        // In the mixer's pieces, as the audio thread hands them over.
        for (std::size_t at = 0; at < samples.size(); at += 2048)
            limiter.Process(samples.data() + at, std::min<std::size_t>(1024, (samples.size() - at) / 2), 2);
        const int ceiling = static_cast<int>(std::lround(PeakLimiter::DefaultCeiling * 32767));
        EXPECT_LE(Peak(samples), ceiling);
        EXPECT_GT(Peak(samples), ceiling * 9 / 10);
        EXPECT_LT(limiter.Reduction(), 1.0f);
        // No flat tops: a clipped wave holds one value for several samples in a row.
        int longestRun = 0, run = 0;
        for (std::size_t i = 2; i < samples.size(); i += 2) {
            run = std::abs(samples[i]) > ceiling * 95 / 100 && samples[i] == samples[i - 2] ? run + 1 : 0;
            longestRun = std::max(longestRun, run);
        }
        EXPECT_LT(longestRun, 3);
    }
}

TEST(PeakLimiterTest, TheGainRecoversAfterThePeakAndFloatsWorkAlike) {
    PeakLimiter limiter(kMakeup, PeakLimiter::DefaultCeiling, kRate, 0.1f);
    auto loud = Mixed(4, 0.9, 0.1);
    limiter.Process(loud.data(), loud.size() / 2, 2);
    ASSERT_LT(limiter.Reduction(), 0.5f);
    auto quiet = Mixed(1, 0.4, 1.0); // ten release times later: back to the quiet level
    auto expectedPeak = static_cast<int>(Peak(quiet) * kMakeup);
    limiter.Process(quiet.data(), quiet.size() / 2, 2);
    EXPECT_GT(limiter.Reduction(), 0.99f);
    EXPECT_NEAR(Peak(quiet, quiet.size() / 2), expectedPeak, expectedPeak / 50);

    PeakLimiter floats(kMakeup, 0.5f, kRate, 0.1f);
    std::vector<float> f = {0.1f, -0.05f, 0.3f, 0.3f, NAN, 0.0f};
    f.resize(2 * (3 + PeakLimiter::LookAhead), 0.0f);
    floats.Process(f.data(), f.size() / 2, 2);
    const std::size_t out = 2 * PeakLimiter::LookAhead;
    EXPECT_LE(std::fabs(f[out + 2]), 0.5f) << "1.2 after the makeup gain, limited to the ceiling";
    EXPECT_GT(f[out + 2], 0.45f);
    EXPECT_LE(std::fabs(f[out]), 0.5f * 0.4f / 1.2f + 1e-3f) << "turned down ahead of the peak";
    EXPECT_GT(f[out], 0.0f);
    EXPECT_EQ(f[out + 4], 0.0f) << "a broken sample is dropped, not passed on";
}

} // namespace

// A device mixes silence whenever nothing plays; once the limiter is at rest it lets silent
// blocks through untouched. Whatever the block size, the output must be the same as running
// every frame: the tail of a sound still comes out, and a sound after the silence is limited
// as a fresh one would be.
TEST(PeakLimiterTest, SilenceBetweenSoundsGivesTheSameOutputInAnyBlockSize) {
    std::vector<std::int16_t> signal = Mixed(4, 0.95, 0.1);
    signal.resize(signal.size() + 2 * 3 * kRate, 0); // three seconds of silence: the gain recovers
    auto loud = Mixed(3, 0.8, 0.1);
    signal.insert(signal.end(), loud.begin(), loud.end());
    signal.resize(signal.size() + 2 * 3000, 0);

    std::vector<std::int16_t> whole = signal;
    PeakLimiter reference(kMakeup, PeakLimiter::DefaultCeiling, kRate);
    reference.Process(whole.data(), whole.size() / 2, 2);
    ASSERT_GT(Peak(whole, whole.size() - 2 * 3000), 0) << "the last sound's tail comes out after it";

    for (std::size_t block : {64u, 1024u}) {
        SCOPED_TRACE(block);
        std::vector<std::int16_t> blocks = signal;
        PeakLimiter limiter(kMakeup, PeakLimiter::DefaultCeiling, kRate);
        for (std::size_t f = 0; f < blocks.size() / 2; f += block)
            limiter.Process(blocks.data() + 2 * f, std::min(block, blocks.size() / 2 - f), 2);
        EXPECT_EQ(blocks, whole);
        EXPECT_EQ(limiter.Reduction(), reference.Reduction());
    }
}

// Music that never reaches the ceiling goes through a limiter at rest as delayed and scaled
// samples; a loud overlap in the middle of it is limited and released as before. Wherever the
// blocks begin (so whichever frames pass at rest), the output is that of one run over all.
TEST(PeakLimiterTest, QuietMusicWithALoudOverlapGivesTheSameOutputInAnyBlockSize) {
    std::vector<std::int16_t> signal = Mixed(1, 0.5, 3.0);
    const std::vector<std::int16_t> loud = Mixed(4, 0.9, 0.05);
    for (std::size_t i = 0; i < loud.size(); ++i)
        signal[20000 + i] = static_cast<std::int16_t>(std::clamp(signal[20000 + i] + loud[i], -32767, 32767));
    const std::size_t frames = signal.size() / 2;
    for (bool floats : {false, true}) {
        SCOPED_TRACE(floats ? "float" : "16-bit");
        // The output as floats of full scale 1, run in blocks of `block` frames.
        auto run = [&](std::size_t block) {
            PeakLimiter limiter(kMakeup, PeakLimiter::DefaultCeiling, kRate);
            std::vector<std::int16_t> ints = signal;
            std::vector<float> out;
            for (std::int16_t s : signal)
                out.push_back(static_cast<float>(s) / 32767.0f);
            for (std::size_t f = 0; f < frames; f += block) {
                std::size_t n = std::min(block, frames - f);
                if (floats)
                    limiter.Process(out.data() + 2 * f, n, 2);
                else
                    limiter.Process(ints.data() + 2 * f, n, 2);
            }
            if (!floats)
                for (std::size_t i = 0; i < ints.size(); ++i)
                    out[i] = static_cast<float>(ints[i]) / 32767.0f;
            return std::pair{out, limiter.Reduction()};
        };
        auto [whole, reduction] = run(frames);
        EXPECT_LE(*std::max_element(whole.begin(), whole.end()), PeakLimiter::DefaultCeiling + 1e-4f)
            << "the overlap is limited";
        EXPECT_EQ(reduction, 1.0f) << "and released by the end";
        for (std::size_t block : {1u, 37u, 1024u})
            EXPECT_EQ(run(block).first, whole) << "blocks of " << block;
    }
}
