// The framework's networking on loopback: small GETs over kept-alive connections through
// KWebClient, a 64 MiB binary upload in its 1 MiB pieces, and KWebListener answering eight
// clients at once.
#include <benchmark/benchmark.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/network/KWebClient.h"
#include "framework/network/KWebListener.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "tests/platform/net/LocalHttpServer.h"

namespace {

using Kavro::Engine;
using Kavro::Task;
using Kavro::Network::KWebClient;

std::unique_ptr<Kavro::Testing::LocalHttpServer> KeptAliveServer() {
    auto server = std::make_unique<Kavro::Testing::LocalHttpServer>();
    server->Server().set_keep_alive_max_count(1'000'000);
    server->Server().set_tcp_nodelay(true);
    return server;
}

// 10,000 GETs of a short text per iteration, at most `state.range(0)` in flight. The main thread
// either runs whole engine frames as fast as it can (range(1) = 1; every system of this program
// runs in each frame) or only the work posted to it (range(1) = 0), which is what the client needs.
void BM_KWebClient_SmallGets(benchmark::State& state) {
    auto server = KeptAliveServer();
    // The client ports the server saw: one per connection, so a handful shows they are kept alive.
    std::mutex portsMutex;
    std::set<int> ports;
    server->Server().Get("/small", [&](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard lock(portsMutex);
            ports.insert(request.remote_port);
        }
        // A media type the test server does not compress: brotli on every small reply would
        // measure the server, not the client.
        response.set_content(R"(["", {"a": 1}])", "application/octet-stream");
    });
    server->Start();
    Engine engine;
    const std::string url = server->Url("/small");
    const int inFlight = static_cast<int>(state.range(0));
    const bool frames = state.range(1) != 0;
    constexpr int requests = 10'000;
    long failed = 0;
    for (auto _ : state) {
        int started = 0;
        int done = 0;
        std::function<void()> next = [&] {
            ++started;
            KWebClient::GetStringAsync(url).ContinueWith([&](Task<std::string> t) {
                if (t.Result().empty()) ++failed;
                ++done;
                if (started < requests) next();
            });
        };
        for (int i = 0; i < inFlight; ++i)
            next();
        while (done < requests) {
            if (frames)
                engine.Step(0);
            else
                engine.MainThread().Drain();
        }
    }
    state.SetItemsProcessed(state.iterations() * requests);
    state.counters["failed"] = static_cast<double>(failed);
    state.counters["connections"] = static_cast<double>(ports.size());
}
BENCHMARK(BM_KWebClient_SmallGets)
    ->ArgNames({"in_flight", "frames"})
    ->ArgsProduct({{1, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// One 64 MiB upload per iteration; the server counts the bytes as they arrive.
void BM_KWebClient_BinaryUpload64MiB(benchmark::State& state) {
    auto server = KeptAliveServer();
    std::atomic<std::size_t> received{0};
    server->Server().Post("/upload", [&](const httplib::Request&, httplib::Response& response,
                                         const httplib::ContentReader& reader) {
        reader([&](const char*, size_t length) {
            received += length;
            return true;
        });
        response.set_content("done", "text/plain");
    });
    server->Start();
    Engine engine;
    // Each upload writes its "BinaryUpload" lines; they would drown the figures.
    Kavro::Log::SetEchoToStderr(false);
    const std::vector<std::uint8_t> data(64u * 1024u * 1024u, 0x5A);
    int reports = 0;
    bool allOk = true;
    for (auto _ : state) {
        received = 0;
        Task<bool> upload =
            KWebClient::BinaryUpload(server->Url("/upload"), "application/octet-stream", data,
                                     [&](const Kavro::Network::KUploadProgress&) { ++reports; });
        while (!upload.IsCompleted())
            engine.Step(0);
        allOk = allOk && upload.Result() && received == data.size();
    }
    Kavro::Log::SetEchoToStderr(true);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    state.counters["ok"] = allOk ? 1 : 0;
    state.counters["reports/upload"] = static_cast<double>(reports) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_KWebClient_BinaryUpload64MiB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Eight kept-alive clients, 1,000 GETs each per iteration, against the base listener.
void BM_KWebListener_EightClients(benchmark::State& state) {
    Kavro::Network::KWebListener listener;
    if (!listener.StartHttpListener(0, "127.0.0.1")) {
        state.SkipWithError("the listener did not start");
        return;
    }
    constexpr int clients = 8;
    constexpr int perClient = 1'000;
    std::atomic<long> wrong{0};
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&] {
                httplib::Client client("127.0.0.1", listener.ListeningPort());
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);
                for (int i = 0; i < perClient; ++i) {
                    auto result = client.Get("/status");
                    if (!result || result->status != 200 || result->body != "OK") ++wrong;
                }
            });
        for (auto& thread : threads)
            thread.join();
    }
    state.SetItemsProcessed(state.iterations() * clients * perClient);
    state.counters["wrong"] = static_cast<double>(wrong.load());
}
BENCHMARK(BM_KWebListener_EightClients)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
