#include "framework/network/KUploadProgressRelay.h"

#include <utility>

#include "framework/core/KScheduler.h"

namespace Kavro::Network {

std::shared_ptr<KUploadProgressRelay> KUploadProgressRelay::Make(std::shared_ptr<const Callback> callback) {
    if (callback && !*callback) callback.reset();
    return std::shared_ptr<KUploadProgressRelay>(new KUploadProgressRelay(std::move(callback)));
}

void KUploadProgressRelay::Post(const KUploadProgress& report) {
    if (!callback_) return;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        queued_.push_back(report);
    }
    KScheduler::RunOnEngineScheduler([self = shared_from_this()] { self->Deliver(); });
}

void KUploadProgressRelay::Deliver() {
    // One report at a time, so that a delivery started from inside a callback keeps the order.
    for (;;) {
        KUploadProgress report;
        {
            std::lock_guard lock(mutex_);
            if (queued_.empty()) return;
            report = queued_.front();
            queued_.pop_front();
        }
        (*callback_)(report);
    }
}

void KUploadProgressRelay::Close() {
    Deliver();
    std::lock_guard lock(mutex_);
    closed_ = true;
    queued_.clear();
}

} // namespace Kavro::Network
