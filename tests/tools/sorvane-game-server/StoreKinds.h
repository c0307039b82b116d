// The two stores the server's tests run on, and a fresh, empty one of each for a test: SQLite
// (in memory, or a file in a folder) or a new database on the program's PostgreSQL test server.
#pragma once

#include <string>

#include "tests/support/PostgresTestServer.h"

namespace SorvaneServer::TestSupport {

enum class StoreKind { Sqlite, Postgres };

// `sqliteFile` empty gives an in-memory SQLite store.
inline std::string FreshStore(StoreKind kind, const std::string& sqliteFile = "") {
    if (kind == StoreKind::Sqlite) return sqliteFile.empty() ? ":memory:" : sqliteFile;
    return SorvaneTests::PostgresTestServer::Shared().FreshDatabase();
}

// Why FreshStore gave nothing.
inline std::string StoreFailure(StoreKind kind) {
    if (kind == StoreKind::Sqlite) return "no SQLite store";
    return SorvaneTests::PostgresTestServer::Shared().Failure();
}

} // namespace SorvaneServer::TestSupport
