/*
 * Hands out callable identities from one atomic counter starting at 1; copies share the serial.
 */
#include "framework/core/KHandlerId.h"

#include <atomic>

namespace Kavro {

KHandlerId KHandlerId::Fresh() {
    static std::atomic<std::uint64_t> s_next{1};
    KHandlerId id;
    id.kind_ = Kind::Callable;
    id.serial_ = s_next.fetch_add(1, std::memory_order_relaxed);
    return id;
}

} // namespace Kavro
