/*
 * Numbers objects from an atomic counter and clears their shared lifetime record on destruction,
 * which empties handles.
 */
#include "platform/core/Object.h"

#include <atomic>

namespace Kavro {
namespace {
std::atomic<std::uint64_t> g_nextInstanceId{1};
}

Object::Object() : instanceId_(g_nextInstanceId++), lifetime_(std::make_shared<ObjectLifetime>()) {
    lifetime_->target = this;
}

Object::~Object() {
    lifetime_->target = nullptr;
}

} // namespace Kavro
