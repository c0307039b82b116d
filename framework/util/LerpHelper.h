// A linear transition of one value for a per-frame caller: set a start and a target, then feed
// it frame times; the transition is over after one unit of accumulated time.
#pragma once

namespace Kavro {

class LerpHelper {
public:
    // Starts a new transition from `startValue`; Value keeps its last result until the next Lerp.
    void SetTarget(float startValue, float target);
    // Advances the transition by dt (the progress stays within 0..1) and returns the new Value.
    float Lerp(float dt);

    float Value() const { return _value; }

    float _target = 0.0f;

private:
    float _time = 0.0f;
    float _prevValue = 0.0f;
    float _value = 0.0f;
};

} // namespace Kavro
