// Paces a window's main loop. Frames start on a fixed cadence (the frame cap); the loop waits
// for events until the next frame's deadline, so an unchanged screen costs almost nothing.
// When presents wait for the display (vsync honoured) a frame that presented starts the next
// one at once and the display sets the pace; whether they really wait is measured, since some
// renderers accept vsync and ignore it. After a second without a changed frame the cadence
// halves (the screen is idle; input still wakes the loop at once); after three seconds in which
// nothing changed and nothing asked for frames, frames come a tenth of a second apart (the
// screen is still: timers are at most that late, and the loop waits for input and posted work
// in between). Times are seconds on any steady clock.
#pragma once

#include <cstdint>

namespace Kavro {

class FramePacer {
public:
    explicit FramePacer(double frameSeconds = 1.0 / 60.0, double maxDelta = 0.1);

    // A frame starts at `now`: the time to step the engine with (since the previous frame's
    // start, at most maxDelta; the first frame steps one frame's time). Sets the next deadline.
    double BeginFrame(double now);
    double NextDeadline() const { return deadline_; }
    double FrameSeconds() const { return frame_; }

    // Whether presents are expected to wait for the display.
    void SetVsync(bool expected);
    bool VsyncHonoured() const { return vsync_; }
    // This frame was presented, finishing at `now`.
    void Presented(double now);
    // What the frame begun last needs: at most `framesPerSecond` frames a second (what the
    // engine's animations asked for; 0: no request, infinity: every frame). A rate below the
    // cadence moves this frame's deadline out, with or without vsync.
    void RequestRate(double framesPerSecond);
    // Whether the loop waits for the deadline after this frame.
    bool ShouldWait(bool presented) const { return !(presented && vsync_) || requestedInterval_ > frame_; }

    // The frame that began last showed something new (`changed`) or not, at `now`.
    void FrameShown(bool changed, double now);
    // Nothing changed for IdleAfter seconds.
    bool Idle(double now) const { return now - lastChange_ >= IdleAfter; }
    // Idle for StillAfter seconds, and the last frame asked for no frame rate.
    bool Still(double now) const { return now - lastChange_ >= StillAfter && !requested_; }

    static constexpr double IdleAfter = 1.0;
    // Frames of an idle screen are this many frame times apart.
    static constexpr int IdleFrameFactor = 2;
    static constexpr double StillAfter = 3.0;
    // Frames of a still screen are this many frame times apart.
    static constexpr int StillFrameFactor = 6;

    // Back-to-back presents measured before deciding; presents quicker than this on average
    // did not wait for any display.
    static constexpr int VsyncSamples = 20;
    static constexpr double MinVsyncInterval = 1.0 / 300.0;

private:
    double frame_, maxDelta_;
    double deadline_ = 0, lastStart_ = 0, lastChange_ = 0;
    double requestedInterval_ = 0;
    bool requested_ = false;
    bool started_ = false;
    std::int64_t frameIndex_ = 0;
    bool vsync_ = false, vsyncDecided_ = true;
    std::int64_t lastPresentFrame_ = -2;
    double lastPresent_ = 0, sampled_ = 0;
    int samples_ = 0;
};

} // namespace Kavro
