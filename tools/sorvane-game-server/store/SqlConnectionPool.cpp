#include "tools/sorvane-game-server/store/SqlConnectionPool.h"

#include <algorithm>
#include <thread>

namespace SorvaneServer {

SqlConnectionPool::SqlConnectionPool(Opener open, int maxConnections, std::unique_ptr<SqlConnection> first,
                                     std::chrono::milliseconds reconnectHold)
    : _open(std::move(open)), _max(maxConnections < 1 ? 1 : maxConnections), _reconnectHold(reconnectHold) {
    if (first) {
        _idle.push_back(std::move(first));
        _open_count = 1;
    }
}

void SqlConnectionPool::DropDeadIdle() {
    const auto dead = std::remove_if(_idle.begin(), _idle.end(), [](const std::unique_ptr<SqlConnection>& c) {
        return !c->StillConnected();
    });
    _open_count -= static_cast<int>(_idle.end() - dead);
    _idle.erase(dead, _idle.end());
}

std::unique_ptr<SqlConnection> SqlConnectionPool::OpenWithin(std::chrono::steady_clock::time_point giveUp) {
    for (;;) {
        try {
            return _open();
        } catch (const StoreUnavailable&) {
            // Down or restarting: try again shortly, so a short outage delays requests instead of
            // failing them.
            if (std::chrono::steady_clock::now() + std::chrono::milliseconds(100) > giveUp) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

SqlConnectionPool::Lease SqlConnectionPool::OpenCounted(std::unique_lock<std::mutex>& lock,
                                                        std::chrono::steady_clock::time_point giveUp) {
    // The new connection counts while it opens (outside the lock), so no other thread opens one
    // past the maximum; a failed open gives its place back.
    ++_open_count;
    lock.unlock();
    try {
        return Lease(*this, OpenWithin(giveUp));
    } catch (...) {
        lock.lock();
        --_open_count;
        _freed.notify_one();
        throw;
    }
}

SqlConnectionPool::Lease SqlConnectionPool::Take() {
    const auto giveUp = std::chrono::steady_clock::now() + _reconnectHold;
    std::unique_lock lock(_mutex);
    for (;;) {
        _freed.wait(lock, [this] { return !_idle.empty() || _open_count < _max; });
        if (!_idle.empty()) {
            std::unique_ptr<SqlConnection> connection = std::move(_idle.back());
            _idle.pop_back();
            if (connection->StillConnected()) return Lease(*this, std::move(connection));
            // The database closed it (a restart): the others are likely gone too.
            --_open_count;
            DropDeadIdle();
            continue;
        }
        return OpenCounted(lock, giveUp);
    }
}

SqlConnectionPool::Lease SqlConnectionPool::TakeFresh() {
    const auto giveUp = std::chrono::steady_clock::now() + _reconnectHold;
    std::unique_lock lock(_mutex);
    _open_count -= static_cast<int>(_idle.size());
    _idle.clear();
    _freed.wait(lock, [this] { return _open_count < _max; });
    return OpenCounted(lock, giveUp);
}

void SqlConnectionPool::GiveBack(std::unique_ptr<SqlConnection> connection) {
    std::lock_guard lock(_mutex);
    if (connection && connection->Healthy()) {
        _idle.push_back(std::move(connection));
    } else {
        --_open_count; // a broken connection is closed; the next Take opens a fresh one
        DropDeadIdle();
    }
    _freed.notify_all();
}

} // namespace SorvaneServer
