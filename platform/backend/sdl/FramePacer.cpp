/*
 * Turns a steady clock into frame times and deadlines and learns from present times whether vsync
 * really blocks. BeginFrame() comes first in each frame, because RequestRate() and Presented()
 * build on the start time, deadline and frame number it sets.
 */
#include "platform/backend/sdl/FramePacer.h"

#include <algorithm>
#include <cmath>

namespace Kavro {

FramePacer::FramePacer(double frameSeconds, double maxDelta)
    : frame_(frameSeconds > 0 ? frameSeconds : 1.0 / 60.0), maxDelta_(maxDelta > 0 ? maxDelta : 0.1) {}

double FramePacer::BeginFrame(double now) {
    ++frameIndex_;
    double delta = started_ ? std::clamp(now - lastStart_, 0.0, maxDelta_) : std::min(frame_, maxDelta_);
    if (!started_) lastChange_ = now;
    double step = Still(now) ? frame_ * StillFrameFactor : Idle(now) ? frame_ * IdleFrameFactor : frame_;
    if (!started_ || now - deadline_ > step) {
        // First frame, or a frame more than one late: the cadence starts again from now.
        deadline_ = now;
    }
    // Counting from the old deadline keeps lateness from adding up: at 60 frames a second, a frame
    // 10 ms late gets a deadline 6.7 ms away.
    deadline_ += step;
    lastStart_ = now;
    started_ = true;
    return delta;
}

void FramePacer::RequestRate(double framesPerSecond) {
    requested_ = framesPerSecond != 0;
    requestedInterval_ = framesPerSecond > 0 && std::isfinite(framesPerSecond) ? 1.0 / framesPerSecond : 0;
    if (requestedInterval_ > frame_) deadline_ = std::max(deadline_, lastStart_ + requestedInterval_);
}

void FramePacer::FrameShown(bool changed, double now) {
    if (changed) lastChange_ = now;
}

void FramePacer::SetVsync(bool expected) {
    vsync_ = expected;
    vsyncDecided_ = !expected;
    samples_ = 0;
    sampled_ = 0;
}

void FramePacer::Presented(double now) {
    // Presents of consecutive frames alone count, since a skipped frame would add waiting time to
    // the average and pass for vsync.
    if (!vsyncDecided_ && lastPresentFrame_ == frameIndex_ - 1) {
        sampled_ += now - lastPresent_;
        if (++samples_ >= VsyncSamples) {
            vsyncDecided_ = true;
            vsync_ = sampled_ / samples_ >= MinVsyncInterval;
        }
    }
    lastPresentFrame_ = frameIndex_;
    lastPresent_ = now;
}

} // namespace Kavro
