// A repeating interval for a per-frame caller: Update reports when the accumulated time has
// passed the interval, carrying the remainder into the next one.
#pragma once

namespace Kavro {

class TimerHelper {
public:
    explicit TimerHelper(float interval) : _interval(interval) {}

    // Adds dt; true (at most once per call) when the total is now strictly past the interval.
    bool Update(float dt);

private:
    float _time = 0.0f;
    float _interval;
};

} // namespace Kavro
