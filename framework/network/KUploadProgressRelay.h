// Carries one upload attempt's progress reports from the uploader's worker thread to the main
// thread, oldest first, and lets the attempt's result be heard only after all of them.
//
// The reports cannot simply be posted to the main-thread queue and left there: when a transfer
// finishes before its continuation is attached, that continuation runs at once on the main
// thread, ahead of the reports still queued, and the caller would hear progress after the
// result. So the result's continuation closes the relay first: the reports still queued are
// delivered then, and nothing is delivered after it.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "framework/network/KUploadProgress.h"

namespace Kavro::Network {

class KUploadProgressRelay : public std::enable_shared_from_this<KUploadProgressRelay> {
public:
    using Callback = std::function<void(const KUploadProgress&)>;

    // A null or empty callback makes a relay that delivers nothing.
    static std::shared_ptr<KUploadProgressRelay> Make(std::shared_ptr<const Callback> callback);

    KUploadProgressRelay(const KUploadProgressRelay&) = delete;
    KUploadProgressRelay& operator=(const KUploadProgressRelay&) = delete;

    // Any thread: queues the report and asks the main thread to deliver it. Ignored once closed.
    void Post(const KUploadProgress& report);
    // Main thread: delivers the queued reports, oldest first.
    void Deliver();
    // Main thread: delivers what is still queued, then stops; later reports are dropped.
    void Close();

private:
    explicit KUploadProgressRelay(std::shared_ptr<const Callback> callback)
        : callback_(std::move(callback)) {}

    std::shared_ptr<const Callback> callback_;
    std::mutex mutex_;
    std::deque<KUploadProgress> queued_;
    bool closed_ = false;
};

} // namespace Kavro::Network
