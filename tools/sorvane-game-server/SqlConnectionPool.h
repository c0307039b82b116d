// A few database connections shared by the worker threads: a request takes one for its
// statements and gives it back. A connection that broke is dropped and a fresh one opened for
// the next request, so a restarted database is used again without restarting the server.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "tools/sorvane-game-server/SqlConnection.h"

namespace SorvaneServer {

class SqlConnectionPool {
public:
    using Opener = std::function<std::unique_ptr<SqlConnection>()>;

    // `first` is the connection opened at start-up (so a database that is down fails the start).
    SqlConnectionPool(Opener open, int maxConnections, std::unique_ptr<SqlConnection> first);

    class Lease {
    public:
        Lease(SqlConnectionPool& pool, std::unique_ptr<SqlConnection> connection)
            : _pool(&pool), _connection(std::move(connection)) {}
        ~Lease() {
            if (_pool) _pool->GiveBack(std::move(_connection));
        }
        Lease(Lease&& other) noexcept : _pool(other._pool), _connection(std::move(other._connection)) {
            other._pool = nullptr;
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;

        SqlConnection& operator*() const { return *_connection; }
        SqlConnection* operator->() const { return _connection.get(); }

    private:
        SqlConnectionPool* _pool;
        std::unique_ptr<SqlConnection> _connection;
    };

    // Waits for a free connection, opening one when fewer than the maximum are open. Throws
    // StoreUnavailable when a new connection cannot be opened.
    Lease Take();

private:
    void GiveBack(std::unique_ptr<SqlConnection> connection);

    Opener _open;
    int _max;
    int _open_count = 0;
    std::mutex _mutex;
    std::condition_variable _freed;
    std::vector<std::unique_ptr<SqlConnection>> _idle;
};

} // namespace SorvaneServer
