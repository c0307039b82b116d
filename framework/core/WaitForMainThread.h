// A wait object: the waiting operation goes on on the engine's main thread, after `Delay`
// seconds of scheduler time (0: at the main thread's next turn, or at once when already there).
#pragma once

namespace Kavro {

class WaitForMainThread {
public:
    WaitForMainThread() = default;
    explicit WaitForMainThread(float delay) : _delay(delay) {}

    float Delay() const { return _delay; }

private:
    float _delay = 0;
};

} // namespace Kavro
