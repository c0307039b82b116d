/*
 * Runs KWebClient's uploads and long polls against an HTTP server in the same process. The upload
 * handlers run on server threads and leave what they saw in fixture fields under a mutex, while
 * the test body steps the engine on the main thread. Progress reports and results arrive through
 * that stepping, so a test awaits the task before it compares. A fail limit makes the server
 * refuse the first attempts, which drives the retry cases. The long-poll tests hold the server's
 * answer at a gate, and their fixture saves and restores the client's shared request settings.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "framework/network/KWebClient.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "tests/framework/network/NetworkTestSupport.h"
#include "tests/platform/net/LocalHttpServer.h"

namespace Kavro::Network {
namespace {

using namespace std::chrono_literals;
using Testing::Await;
using Testing::StepUntil;

// The low byte of i * 31 repeats after 256 bytes, so the shifted term adds one per 64 KiB block:
// byte 0 is 0 but byte 65,536 is 1. Neighbouring 1 MiB pieces therefore differ, and swapping or
// repeating one fails the comparison of the whole body.
std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>(i * 31 + (i >> 16));
    return data;
}

class KWebClientUploadTest : public testing::Test {
protected:
    KWebClientUploadTest() {
        auto& s = server_.Server();
        // Answers 500 to the first `failFirst` attempts, then takes the data.
        s.Post("/upload", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            ++attempts_;
            received_ = request.body;
            contentType_ = request.get_header_value("Content-Type");
            underscoreContentType_ = request.get_header_value("Content_Type");
            // The attempt is already counted here, so a failFirst_ of 1 gives 500 to attempt 1 and
            // 200 to attempt 2.
            response.status = attempts_ <= failFirst_ ? 500 : 200;
            response.set_content("done", "text/plain");
        });
        // Drops the connection part-way through the body.
        s.Post("/drop", [this](const httplib::Request&, httplib::Response& response,
                               const httplib::ContentReader& reader) {
            std::size_t got = 0;
            // Returning false ends the read as soon as a full piece has arrived, long before the
            // 8,000,000 bytes the test sends. The attempt is counted after that, so a broken
            // upload still counts.
            reader([&](const char*, size_t length) {
                got += length;
                return got < KWebClient::UploadPieceBytes;
            });
            {
                std::lock_guard lock(mutex_);
                ++attempts_;
            }
            response.status = 500;
        });
        server_.Start();
    }

    Engine engine_;
    Testing::LocalHttpServer server_;
    std::mutex mutex_;
    int attempts_ = 0;
    int failFirst_ = 0;
    std::string received_;
    std::string contentType_;
    std::string underscoreContentType_;
};

TEST_F(KWebClientUploadTest, WritesTheDataInPiecesAndReportsEachBeforeTheResult) {
    std::vector<std::uint8_t> data = Pattern(2'500'000);
    std::vector<std::int64_t> sent;
    std::vector<int> percent;
    bool resultSeenAfterReports = false;
    LogCapture log;
    Task<bool> upload =
        KWebClient::BinaryUpload(server_.Url("/upload"), "image/png", data, [&](const KUploadProgress& p) {
            EXPECT_EQ(CurrentThreadId(), engine_.MainThreadId());
            EXPECT_EQ(p.TotalBytesToSend, 2'500'000);
            sent.push_back(p.BytesSent);
            percent.push_back(p.ProgressPercentage);
        });
    // The flag turns true only if all three reports are in when the continuation runs; a result
    // that overtakes a report leaves it false.
    upload.ContinueWith([&](Task<bool>) { resultSeenAfterReports = sent.size() == 3; });
    EXPECT_TRUE(Await(engine_, upload));
    // The task is complete by now, but its continuation may not have run yet, so the engine is
    // stepped further before the flag is checked.
    StepUntil(
        engine_, [&] { return resultSeenAfterReports; }, 1s);
    // BytesSent is a running total, not the size of a piece: two full pieces of 1,048,576 and a
    // last one of 402,848 add up to 2,500,000.
    EXPECT_EQ(sent, (std::vector<std::int64_t>{1'048'576, 2'097'152, 2'500'000}));
    // Percentages are rounded down: 1,048,576 of 2,500,000 is 41.9 and gives 41, and 83.9 gives
    // 83.
    EXPECT_EQ(percent, (std::vector<int>{41, 83, 100}));
    EXPECT_TRUE(resultSeenAfterReports);
    EXPECT_EQ(received_, std::string(data.begin(), data.end()));
    EXPECT_EQ(underscoreContentType_, "image/png");
    EXPECT_EQ(contentType_, "image/png");
    EXPECT_EQ(log.Count(LogLevel::Info, "BinaryUpload Try"), 1);
    EXPECT_EQ(log.Count(LogLevel::Info, "BinaryUpload Complate"), 1);
}

TEST_F(KWebClientUploadTest, EmptyDataOpensAndClosesTheUploadWithoutPieces) {
    int reports = 0;
    // A marker that the handler must overwrite. Without it, an empty body could not be told from a
    // request that never came.
    received_ = "not touched";
    EXPECT_TRUE(Await(engine_, KWebClient::BinaryUpload(server_.Url("/upload"), "application/octet-stream",
                                                        {}, [&](const KUploadProgress&) { ++reports; })));
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(attempts_, 1);
    EXPECT_EQ(received_, "");
}

TEST_F(KWebClientUploadTest, AFailedAttemptIsRetriedAtOnceUpToTheRetryCount) {
    struct Case {
        int failFirst;
        int retryCount;
        bool result;
        int attempts;
    };
    // The retry count comes on top of the first attempt, so 2 retries allow 3 attempts. A success
    // ends the series early, and a negative count behaves like 0 with a single attempt.
    for (const Case& c :
         {Case{1, 2, true, 2}, Case{100, 2, false, 3}, Case{100, 0, false, 1}, Case{100, -3, false, 1}}) {
        SCOPED_TRACE(testing::Message() << "fail " << c.failFirst << ", retries " << c.retryCount);
        {
            // The fixture's server lives through all cases, so its counter has to go back to 0 or
            // the next case would start past its fail limit.
            std::lock_guard lock(mutex_);
            attempts_ = 0;
            failFirst_ = c.failFirst;
        }
        std::vector<std::int64_t> sent;
        LogCapture log;
        EXPECT_EQ(Await(engine_, KWebClient::BinaryUpload(
                                     server_.Url("/upload"), "text/plain", Pattern(1'500'000), c.retryCount,
                                     [&](const KUploadProgress& p) { sent.push_back(p.BytesSent); })),
                  c.result);
        EXPECT_EQ(attempts_, c.attempts);
        EXPECT_EQ(log.Count(LogLevel::Info, "BinaryUpload Try"), c.attempts);
        // The last attempt of a successful upload logs no failure: 2 attempts with a true result
        // leave 1 failure line.
        int failures = c.result ? c.attempts - 1 : c.attempts;
        EXPECT_EQ(log.Count(LogLevel::Info, "BinaryUpload Fail : HTTP 500 Internal Server Error"), failures);
        // Every attempt reports its two pieces, in order.
        std::vector<std::int64_t> expected;
        // A retry sends the data again from the start instead of resuming, so three attempts give
        // six reports.
        for (int i = 0; i < c.attempts; ++i) {
            expected.push_back(1'048'576);
            expected.push_back(1'500'000);
        }
        EXPECT_EQ(sent, expected);
    }
}

TEST_F(KWebClientUploadTest, AConnectionDroppedMidUploadIsAFailureAndEachCallbackHearsOnlyItsOwnUpload) {
    std::vector<std::int64_t> first;
    LogCapture log;
    EXPECT_FALSE(Await(
        engine_, KWebClient::BinaryUpload(server_.Url("/drop"), "text/plain", Pattern(8'000'000), 1,
                                          [&](const KUploadProgress& p) { first.push_back(p.BytesSent); })));
    EXPECT_EQ(attempts_, 2);
    EXPECT_EQ(log.Count(LogLevel::Info, "BinaryUpload Try"), 2);
    int failLines = 0;
    // Only the prefix is compared, because the rest of the line depends on how the broken
    // connection shows up at the client.
    for (const auto& entry : log.Entries())
        failLines += entry.text.starts_with("BinaryUpload Fail : ");
    EXPECT_EQ(failLines, 2);
    // How many pieces leave before the drop depends on socket buffering, so the number of reports
    // is not fixed. Totals may only rise within an attempt; a fall has to land on the first piece
    // of the next one.
    for (std::size_t i = 1; i < first.size(); ++i)
        if (first[i] < first[i - 1]) EXPECT_EQ(first[i], 1'048'576) << "only a new attempt starts over";

    std::size_t before = first.size();
    int second = 0;
    EXPECT_TRUE(
        Await(engine_, KWebClient::BinaryUpload(server_.Url("/upload"), "text/plain", Pattern(3'000'000),
                                                [&](const KUploadProgress&) { ++second; })));
    // One more step lets a late report from either upload arrive before the counts are compared.
    engine_.Step(1.0f / 60.0f);
    EXPECT_EQ(second, 3);
    EXPECT_EQ(first.size(), before);
}

class KWebClientLongPollTest : public testing::Test {
protected:
    KWebClientLongPollTest() {
        // The request settings are static in KWebClient and would carry over into later tests, so
        // the destructor puts this copy back.
        saved_ = KWebClient::RequestSetting();
        server_.Server().Get("/poll", [this](const httplib::Request& request, httplib::Response& response) {
            gate_.Pass();
            response.set_content("event:" + request.get_header_value("Content_Type"), "text/plain");
        });
        server_.Server().Get("/gone", [](const httplib::Request&, httplib::Response& response) {
            response.status = 503;
            response.set_content("try later", "text/plain");
        });
        server_.Start();
    }
    ~KWebClientLongPollTest() override {
        // A test that stops at a failed assertion may leave a handler waiting at the gate. Opening
        // it here, before the members are destroyed, lets the server finish.
        gate_.Open();
        KWebClient::SetRequestSetting(saved_);
    }

    Engine engine_;
    Testing::LocalHttpServer server_;
    Testing::Gate gate_;
    KWebClient::NRequestSetting saved_;
};

TEST_F(KWebClientLongPollTest, WaitsBeyondTheRequestTimeOutWhileTheMainThreadRuns) {
    KWebClient::NRequestSetting shortRequests;
    shortRequests.TotalTimeout = 200ms;
    KWebClient::SetRequestSetting(shortRequests);
    Task<std::string> poll = KWebClient::LongPollingAsync(server_.Url("/poll"));
    ASSERT_TRUE(gate_.WaitForArrivals(1));
    auto held = std::chrono::steady_clock::now();
    int frames = 0;
    // The answer is held for twice the 200 ms request limit. A poll that obeyed the limit would be
    // completed by the check below.
    while (std::chrono::steady_clock::now() - held < 400ms) {
        engine_.Step(1.0f / 60.0f);
        ++frames;
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_FALSE(poll.IsCompleted());
    // With 2 ms sleeps about 200 frames would fit into the wait; asking for more than 20 leaves
    // room for a slow machine.
    EXPECT_GT(frames, 20);
    gate_.Open();
    EXPECT_EQ(Await(engine_, poll), "event:application/json");
}

TEST_F(KWebClientLongPollTest, AFailedPollFailsTheTask) {
    std::string refused = "http://127.0.0.1:" + std::to_string(Testing::ClosedPort()) + "/poll";
    for (const std::string& url : {server_.Url("/gone"), refused}) {
        SCOPED_TRACE(url);
        Task<std::string> poll = KWebClient::LongPollingAsync(url);
        // Completion is awaited without reading the result, so the exception surfaces in the
        // Result call below, where it is expected.
        ASSERT_TRUE(StepUntil(engine_, [&] { return poll.IsCompleted(); }));
        EXPECT_THROW(poll.Result(), std::runtime_error);
    }
}

} // namespace
} // namespace Kavro::Network
