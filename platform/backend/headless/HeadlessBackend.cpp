#include "platform/backend/headless/HeadlessBackend.h"

#include <cmath>

namespace Kavro {

void HeadlessBackend::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) Step();
}

void HeadlessBackend::RunSeconds(float seconds) {
    // Count frames up front so that float rounding never adds or drops one.
    int frames = static_cast<int>(std::ceil(seconds / frameSeconds_ - 1e-4f));
    StepFrames(frames);
}

bool HeadlessBackend::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Step();
    }
    return done();
}

void HeadlessBackend::Run(int maxFrames) {
    for (int i = 0; !engine_.QuitRequested() && (maxFrames <= 0 || i < maxFrames); ++i) Step();
}

} // namespace Kavro
