#pragma once

#include <mutex>
#include <string>

namespace Kavro {

// A library's functions, loaded by the first Load() and kept: later calls give the same result,
// from any thread. The functions are kept only when loading left no error.
template <typename Functions>
class LoadedOnce {
public:
    // Fills the functions, or sets the error.
    using Loader = void (*)(Functions& functions, std::string& error);

    constexpr explicit LoadedOnce(Loader load) : load_(load) {}

    // Null, with the reason in `error`, when the library or one of its functions is missing.
    const Functions* Load(std::string& error) {
        std::call_once(once_, [this] {
            Functions functions{};
            load_(functions, error_);
            if (error_.empty()) functions_ = functions;
        });
        if (!error_.empty()) {
            error = error_;
            return nullptr;
        }
        return &functions_;
    }

    // The loaded functions: only valid once Load() has succeeded.
    const Functions& Loaded() const { return functions_; }

private:
    Loader load_;
    Functions functions_{};
    std::string error_;
    std::once_flag once_;
};

} // namespace Kavro
