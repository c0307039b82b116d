#include "framework/core/KSingletonState.h"

#include <mutex>
#include <vector>

#include "platform/core/Engine.h"

namespace Kavro {
namespace {
struct State {
    std::mutex mutex;
    std::vector<bool*> flags;
};
State& Get() {
    static State s;
    return s;
}
void SetAll(bool value) {
    std::lock_guard lock(Get().mutex);
    for (bool* f : Get().flags)
        *f = value;
}
// Every engine is a new run: flags start cleared and are set when it quits.
const bool g_hooked = [] {
    Engine::AddStartupHook([](Engine& engine) {
        SetAll(false);
        engine.AddQuitListener([] { SetAll(true); });
    });
    return true;
}();
} // namespace

void KSingletonState::Track(bool* appIsClosing) {
    std::lock_guard lock(Get().mutex);
    Get().flags.push_back(appIsClosing);
}

void KSingletonState::MarkClosing() {
    SetAll(true);
}

} // namespace Kavro
