// A few database connections shared by the worker threads: a request takes one for its
// statements and gives it back. A connection that broke is dropped and a fresh one opened for
// the next request, so a restarted database is used again without restarting the server; an
// idle connection the database has closed is found before it is handed out, never by a request.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "tools/sorvane-game-server/store/SqlConnection.h"

namespace SorvaneServer {

class SqlConnectionPool {
public:
    using Opener = std::function<std::unique_ptr<SqlConnection>()>;

    // `first` is the connection opened at start-up (so a database that is down fails the start).
    // While the database cannot be reached, Take keeps trying to connect for up to
    // `reconnectHold` (a restart takes a few seconds) before it gives up.
    SqlConnectionPool(Opener open, int maxConnections, std::unique_ptr<SqlConnection> first,
                      std::chrono::milliseconds reconnectHold = std::chrono::milliseconds(5000));

    class Lease {
    public:
        Lease(SqlConnectionPool& pool, std::unique_ptr<SqlConnection> connection)
            : _pool(&pool), connection_(std::move(connection)) {}
        ~Lease() {
            if (_pool) _pool->GiveBack(std::move(connection_));
        }
        Lease(Lease&& other) noexcept : _pool(other._pool), connection_(std::move(other.connection_)) {
            other._pool = nullptr;
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;

        SqlConnection& operator*() const { return *connection_; }
        SqlConnection* operator->() const { return connection_.get(); }

    private:
        SqlConnectionPool* _pool;
        std::unique_ptr<SqlConnection> connection_;
    };

    // Waits for a free connection that is still connected, opening one when fewer than the
    // maximum are open. Throws StoreUnavailable when no connection could be opened within the
    // reconnect hold.
    Lease Take();
    // A newly opened connection: after one failed, the idle ones are suspect too and are closed.
    Lease TakeFresh();

private:
    void GiveBack(std::unique_ptr<SqlConnection> connection);
    // Closes the idle connections the database has closed (with the mutex held).
    void DropDeadIdle();
    std::unique_ptr<SqlConnection> OpenWithin(std::chrono::steady_clock::time_point giveUp);
    // Opens one more connection; called with `lock` held and room under the maximum, returns
    // with it released.
    Lease OpenCounted(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point giveUp);

    Opener open_;
    int max_;
    std::chrono::milliseconds reconnectHold_;
    int open_count_ = 0;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<SqlConnection>> idle_;
};

} // namespace SorvaneServer
