#include "framework/network/KUploadProgressRelay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/Engine.h"

namespace Kavro::Network {
namespace {

KUploadProgress Report(std::int64_t sent) {
    KUploadProgress p;
    p.BytesSent = sent;
    p.TotalBytesToSend = 3;
    p.ProgressPercentage = static_cast<int>(sent * 100 / 3);
    return p;
}

class KUploadProgressRelayTest : public testing::Test {
protected:
    // A relay whose callback records what it hears, checking that it hears it on the main thread.
    std::shared_ptr<KUploadProgressRelay> MakeRelay() {
        return KUploadProgressRelay::Make(
            std::make_shared<const KUploadProgressRelay::Callback>([this](const KUploadProgress& p) {
                EXPECT_EQ(CurrentThreadId(), engine_.MainThreadId());
                heard_.push_back(p.BytesSent);
            }));
    }
    // Posts the reports 1, 2, 3 from a worker thread, as the uploader's worker does.
    static void PostFromWorker(const std::shared_ptr<KUploadProgressRelay>& relay) {
        std::thread worker([&] {
            for (std::int64_t sent = 1; sent <= 3; ++sent)
                relay->Post(Report(sent));
        });
        worker.join();
    }
    void Steps(int count) {
        for (int i = 0; i < count; ++i)
            engine_.Step(1.0f / 60.0f);
    }

    Engine engine_;
    std::vector<std::int64_t> heard_;
};

// The result may be heard before the main-thread queue has run the reports (a transfer that
// finished before its continuation was attached); either way each report is heard once, in
// order, before the result, and nothing reaches the callback after it.
TEST_F(KUploadProgressRelayTest, EveryReportIsHeardOnceInOrderBeforeTheCloseAndNoneAfterIt) {
    for (bool queueRunsFirst : {false, true}) {
        SCOPED_TRACE(queueRunsFirst ? "the queue runs before the result" : "the result comes first");
        heard_.clear();
        auto relay = MakeRelay();
        PostFromWorker(relay);
        if (queueRunsFirst) {
            Steps(1);
            EXPECT_EQ(heard_, (std::vector<std::int64_t>{1, 2, 3}));
        }
        relay->Close();
        EXPECT_EQ(heard_, (std::vector<std::int64_t>{1, 2, 3}));

        std::thread late([&] { relay->Post(Report(3)); });
        late.join();
        Steps(3);
        EXPECT_EQ(heard_, (std::vector<std::int64_t>{1, 2, 3}));
    }
}

TEST_F(KUploadProgressRelayTest, AnUploadWithoutACallbackHearsNothingAndDoesNotFail) {
    for (auto callback : {std::shared_ptr<const KUploadProgressRelay::Callback>(),
                          std::make_shared<const KUploadProgressRelay::Callback>()}) {
        auto relay = KUploadProgressRelay::Make(callback);
        PostFromWorker(relay);
        EXPECT_NO_THROW(Steps(1));
        EXPECT_NO_THROW(relay->Close());
    }
}

} // namespace
} // namespace Kavro::Network
