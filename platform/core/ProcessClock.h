// How long this process has run, counted from when the system started it (not from main), so
// start-up figures include loading the program and its libraries.
#pragma once

namespace Kavro::ProcessClock {

// Milliseconds since the process started, at the system clock tick's resolution (10 ms on
// Linux); negative where the system does not tell.
double MillisecondsSinceStart();

} // namespace Kavro::ProcessClock
