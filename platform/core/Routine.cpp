/*
 * Resumes a coroutine for one step and rethrows an error its promise stored.
 */
#include "platform/core/Routine.h"

namespace Kavro {

bool Routine::Step() {
    if (Done()) return false;
    // Cleared first, so a step that ends without yielding leaves no old instruction behind.
    handle_.promise().current = std::monostate{};
    handle_.resume();
    if (auto error = std::exchange(handle_.promise().error, nullptr)) std::rethrow_exception(error);
    return !handle_.done();
}

} // namespace Kavro
