// The browser loop's account of its frames, for measurements from the page (tests/web/
// measure.mjs): per frame the main thread's work (input, engine step, drawing), the time since
// the previous animation frame (a display slot is 1/60 s; one over 1.5 slots missed one), whether
// it drew and how (changes only or the whole canvas), and the pictures it uploaded. Kept from the
// last Reset, at most MaxFrames frames (the oldest are dropped).
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace Kavro {

class WebFrameLog {
public:
    struct Frame {
        double workMs = 0;
        // Since the previous frame's start, when both came on animation frames; else negative.
        double intervalMs = -1;
        bool drawn = false, partial = false;
        int uploads = 0;
        // Output pixels drawn, and the canvas's pixels.
        long long drawnPixels = 0, outputPixels = 0;
    };

    void Add(const Frame& frame);
    void Reset() { frames_.clear(); }
    std::size_t Size() const { return frames_.size(); }
    // A JSON object: counts, percentiles and the frames over 16.7 and 33 ms of work and of
    // interval, missed slots, draws, the uploading frames' longest work.
    std::string Report() const;

    static constexpr std::size_t MaxFrames = 36000;
    static constexpr double SlotMs = 1000.0 / 60.0;

private:
    std::deque<Frame> frames_;
};

} // namespace Kavro
