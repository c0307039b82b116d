#include "tools/sorvane-game-server/store/SqlConnectionPool.h"

#include <algorithm>
#include <thread>

namespace SorvaneServer {

SqlConnectionPool::SqlConnectionPool(Opener open, int maxConnections, std::unique_ptr<SqlConnection> first,
                                     std::chrono::milliseconds reconnectHold)
    : open_(std::move(open)), max_(maxConnections < 1 ? 1 : maxConnections), reconnectHold_(reconnectHold) {
    if (first) {
        idle_.push_back(std::move(first));
        open_count_ = 1;
    }
}

void SqlConnectionPool::DropDeadIdle() {
    const auto dead = std::remove_if(idle_.begin(), idle_.end(), [](const std::unique_ptr<SqlConnection>& c) {
        return !c->StillConnected();
    });
    open_count_ -= static_cast<int>(idle_.end() - dead);
    idle_.erase(dead, idle_.end());
}

std::unique_ptr<SqlConnection> SqlConnectionPool::OpenWithin(std::chrono::steady_clock::time_point giveUp) {
    for (;;) {
        try {
            return open_();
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
    ++open_count_;
    lock.unlock();
    try {
        return Lease(*this, OpenWithin(giveUp));
    } catch (...) {
        lock.lock();
        --open_count_;
        freed_.notify_one();
        throw;
    }
}

SqlConnectionPool::Lease SqlConnectionPool::Take() {
    const auto giveUp = std::chrono::steady_clock::now() + reconnectHold_;
    std::unique_lock lock(mutex_);
    for (;;) {
        freed_.wait(lock, [this] { return !idle_.empty() || open_count_ < max_; });
        if (!idle_.empty()) {
            std::unique_ptr<SqlConnection> connection = std::move(idle_.back());
            idle_.pop_back();
            if (connection->StillConnected()) return Lease(*this, std::move(connection));
            // The database closed it (a restart): the others are likely gone too.
            --open_count_;
            DropDeadIdle();
            continue;
        }
        return OpenCounted(lock, giveUp);
    }
}

SqlConnectionPool::Lease SqlConnectionPool::TakeFresh() {
    const auto giveUp = std::chrono::steady_clock::now() + reconnectHold_;
    std::unique_lock lock(mutex_);
    open_count_ -= static_cast<int>(idle_.size());
    idle_.clear();
    freed_.wait(lock, [this] { return open_count_ < max_; });
    return OpenCounted(lock, giveUp);
}

void SqlConnectionPool::GiveBack(std::unique_ptr<SqlConnection> connection) {
    std::lock_guard lock(mutex_);
    if (connection && connection->Healthy()) {
        idle_.push_back(std::move(connection));
    } else {
        --open_count_; // a broken connection is closed; the next Take opens a fresh one
        DropDeadIdle();
    }
    freed_.notify_all();
}

} // namespace SorvaneServer
