// A list of code listeners of a user-interface event (a click, an edited text). Listeners may
// be added or removed while the event is being delivered; the change counts from the next one.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace Kavro {

template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;
    using ListenerId = int;

    // Returns an id for RemoveListener; an empty listener is not added (id 0).
    ListenerId AddListener(Listener listener) {
        if (!listener) return 0;
        listeners_.push_back({++lastId_, std::move(listener)});
        return lastId_;
    }
    void RemoveListener(ListenerId id) {
        std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    int ListenerCount() const { return static_cast<int>(listeners_.size()); }

    // Calls every listener in the order added; an error raised by one reaches the caller.
    void Invoke(Args... args) const {
        auto snapshot = listeners_;
        for (const Entry& e : snapshot)
            e.listener(args...);
    }

private:
    struct Entry {
        ListenerId id;
        Listener listener;
    };
    std::vector<Entry> listeners_;
    ListenerId lastId_ = 0;
};

} // namespace Kavro
