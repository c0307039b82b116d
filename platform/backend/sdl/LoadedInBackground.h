#pragma once

#include <future>
#include <mutex>
#include <string>

namespace Kavro {

// A library's functions and why they are missing (empty when every function was found).
template <typename Functions>
struct LoadedLibrary {
    Functions functions;
    std::string error;
};

// A library loaded once, on a worker thread started by the first Start(), so that loading can
// overlap other start-up work; Get() waits for it. The browser has no worker threads: there the
// loading runs inside the first Start().
template <typename Functions>
class LoadedInBackground {
public:
    using Loader = LoadedLibrary<Functions> (*)();

    explicit LoadedInBackground(Loader load) : load_(load) {}

    void Start() { Loading(); }

    // Waits for the loading. Null, with the reason in `error`, when the library or one of its
    // functions is missing; the functions stay valid for the rest of the process.
    const Functions* Load(std::string& error) {
        const LoadedLibrary<Functions>& loaded = Loading().get();
        if (!loaded.error.empty()) {
            error = loaded.error;
            return nullptr;
        }
        return &loaded.functions;
    }

private:
    std::shared_future<LoadedLibrary<Functions>> Loading() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!loading_.valid()) {
#ifdef __EMSCRIPTEN__
            std::promise<LoadedLibrary<Functions>> done;
            done.set_value(load_());
            loading_ = done.get_future().share();
#else
            loading_ = std::async(std::launch::async, load_).share();
#endif
        }
        return loading_;
    }

    Loader load_;
    std::mutex mutex_;
    std::shared_future<LoadedLibrary<Functions>> loading_;
};

} // namespace Kavro
