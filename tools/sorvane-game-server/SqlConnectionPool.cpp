/*
 * Hands out database connections up to a maximum, making callers wait while all are lent out, and
 * takes them back as each Lease ends.
 */
#include "tools/sorvane-game-server/SqlConnectionPool.h"

namespace SorvaneServer {

SqlConnectionPool::SqlConnectionPool(Opener open, int maxConnections, std::unique_ptr<SqlConnection> first)
    : _open(std::move(open)), _max(maxConnections < 1 ? 1 : maxConnections) {
    if (first) {
        _idle.push_back(std::move(first));
        _open_count = 1;
    }
}

SqlConnectionPool::Lease SqlConnectionPool::Take() {
    std::unique_lock lock(_mutex);
    _freed.wait(lock, [this] { return !_idle.empty() || _open_count < _max; });
    if (!_idle.empty()) {
        std::unique_ptr<SqlConnection> connection = std::move(_idle.back());
        _idle.pop_back();
        return Lease(*this, std::move(connection));
    }
    // The slot is counted before the lock is released, so other threads cannot exceed _max while
    // this one opens its connection.
    ++_open_count;
    lock.unlock();
    try {
        return Lease(*this, _open());
    } catch (...) {
        lock.lock();
        // A failed open gives its slot back and wakes one waiter, which may then try to open a
        // connection itself.
        --_open_count;
        _freed.notify_one();
        throw;
    }
}

void SqlConnectionPool::GiveBack(std::unique_ptr<SqlConnection> connection) {
    std::lock_guard lock(_mutex);
    if (connection && connection->Healthy())
        _idle.push_back(std::move(connection));
    else
        --_open_count; // a broken connection is closed; the next Take opens a fresh one
    _freed.notify_one();
}

} // namespace SorvaneServer
