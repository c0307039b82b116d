// The window loop's pacing, on made-up clock readings: a steady cadence, clamped frame times,
// restarting after a long stall, the slower cadence of an idle screen, and telling presents
// that wait for the display from presents that do not.
#include <limits>

#include <gtest/gtest.h>

#include "platform/backend/sdl/FramePacer.h"

using namespace Kavro;

namespace {

constexpr double kFrame = 1.0 / 60.0;

TEST(FramePacerTest, FramesKeepTheirCadenceAndStepByTheClampedTimeBetweenThem) {
    FramePacer pacer(kFrame, 0.1);
    struct Step {
        double now;
        double delta;    // what the engine steps by
        double deadline; // the next frame's start
    };
    const Step steps[] = {
        {10.0, kFrame, 10.0 + kFrame},                          // first frame: one frame's time
        {10.0 + kFrame, kFrame, 10.0 + 2 * kFrame},             // on time
        {10.0 + 2.5 * kFrame, 1.5 * kFrame, 10.0 + 3 * kFrame}, // half a frame late: catches up
        {10.5, 0.1, 10.5 + kFrame},                             // a stall: at most 0.1 s, cadence restarts
        {10.5, 0, 10.5 + 2 * kFrame},                           // a clock that did not move steps by 0
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now);
        EXPECT_NEAR(pacer.BeginFrame(s.now), s.delta, 1e-9);
        EXPECT_NEAR(pacer.NextDeadline(), s.deadline, 1e-9);
        pacer.FrameShown(true, s.now);
    }
}

TEST(FramePacerTest, AnIdleScreenSlowsItsCadenceUntilSomethingChanges) {
    FramePacer pacer(kFrame);
    double now = 0;
    pacer.BeginFrame(now);
    pacer.FrameShown(true, now);
    // Unchanged frames for a while: after IdleAfter seconds the frames come half as often.
    while (now < FramePacer::IdleAfter + 0.5) {
        now = pacer.NextDeadline();
        pacer.BeginFrame(now);
        pacer.FrameShown(false, now);
    }
    EXPECT_TRUE(pacer.Idle(now));
    EXPECT_NEAR(pacer.NextDeadline() - now, kFrame * FramePacer::IdleFrameFactor, 1e-9);
    // A changed frame brings the full rate back from the next frame on.
    pacer.FrameShown(true, now);
    EXPECT_FALSE(pacer.Idle(now));
    now = pacer.NextDeadline();
    pacer.BeginFrame(now);
    EXPECT_NEAR(pacer.NextDeadline() - now, kFrame, 1e-9);
}

TEST(FramePacerTest, AStillScreenWaitsLongerUnlessSomethingAsksForFrames) {
    struct Case {
        double asked; // what every frame asks for (0: nothing, infinity: every frame)
        int factor;   // frame times between frames after StillAfter unchanged seconds
    };
    const double everyFrame = std::numeric_limits<double>::infinity();
    for (const Case& c :
         {Case{0, FramePacer::StillFrameFactor}, Case{everyFrame, FramePacer::IdleFrameFactor}}) {
        SCOPED_TRACE(c.asked);
        FramePacer pacer(kFrame);
        double now = 0;
        pacer.BeginFrame(now);
        pacer.FrameShown(true, now);
        while (now < FramePacer::StillAfter + 0.5) {
            now = pacer.NextDeadline();
            pacer.BeginFrame(now);
            pacer.RequestRate(c.asked);
            pacer.FrameShown(false, now);
        }
        now = pacer.NextDeadline();
        pacer.BeginFrame(now);
        pacer.RequestRate(c.asked);
        EXPECT_NEAR(pacer.NextDeadline() - now, kFrame * c.factor, 1e-9);
        // A change brings the full rate back at once.
        pacer.FrameShown(true, now);
        now = pacer.NextDeadline();
        pacer.BeginFrame(now);
        EXPECT_NEAR(pacer.NextDeadline() - now, kFrame, 1e-9);
    }
}

TEST(FramePacerTest, VsyncIsTrustedOnlyWhileBackToBackPresentsWaitForTheDisplay) {
    struct Case {
        const char* what;
        bool expected;   // what the renderer claims
        double interval; // time between back-to-back presents
        bool honoured;   // the verdict
    };
    const Case cases[] = {
        {"a display at 60 Hz", true, 1.0 / 60, true},
        {"a fast display at 240 Hz", true, 1.0 / 240, true},
        {"a renderer that ignores vsync", true, 0.0005, false},
        {"no vsync asked", false, 1.0 / 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FramePacer pacer(kFrame);
        pacer.SetVsync(c.expected);
        EXPECT_EQ(pacer.VsyncHonoured(), c.expected) << "trusted until measured";
        double now = 0;
        for (int i = 0; i <= FramePacer::VsyncSamples; ++i) {
            pacer.BeginFrame(now);
            now += c.interval;
            pacer.Presented(now);
        }
        EXPECT_EQ(pacer.VsyncHonoured(), c.honoured);
        EXPECT_EQ(pacer.ShouldWait(true), !c.honoured)
            << "a present that waited for the display needs no wait";
        EXPECT_TRUE(pacer.ShouldWait(false)) << "an unchanged frame always waits";
    }
}

TEST(FramePacerTest, PresentsWithIdleFramesBetweenThemAreNoMeasure) {
    FramePacer pacer(kFrame);
    pacer.SetVsync(true);
    double now = 0;
    // Quick presents, but never two frames in a row: the verdict stays open.
    for (int i = 0; i < 3 * FramePacer::VsyncSamples; ++i) {
        pacer.BeginFrame(now);
        if (i % 2 == 0) pacer.Presented(now + 0.0001);
        now += 0.001;
    }
    EXPECT_TRUE(pacer.VsyncHonoured());
}

} // namespace

TEST(FramePacerTest, AnimationsThatAskForFewerFramesGetThemWithOrWithoutVsync) {
    struct Case {
        double requested;     // what the engine asked for after the frame's step
        double interval;      // from one frame's start to the next
        bool waitsAfterVsync; // a present that waited for the display still waits for the deadline
    };
    const Case cases[] = {
        {0, kFrame, false},                                       // no request: the cadence
        {std::numeric_limits<double>::infinity(), kFrame, false}, // every frame
        {120, kFrame, false},                                     // more than the cadence gives
        {30, 1.0 / 30, true},                                     // a slow pulse
        {20, 1.0 / 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        FramePacer pacer(kFrame);
        pacer.SetVsync(true);
        double now = 5;
        for (int frame = 0; frame < 4; ++frame) {
            pacer.BeginFrame(now);
            pacer.RequestRate(c.requested);
            pacer.FrameShown(true, now);
            EXPECT_NEAR(pacer.NextDeadline() - now, c.interval, 1e-9);
            EXPECT_EQ(pacer.ShouldWait(true), c.waitsAfterVsync);
            now = pacer.NextDeadline();
        }
    }
}
