// The game server's schema as numbered migrations, one set for SQLite and PostgreSQL, applied at
// start-up. Each runs once, recorded in schema_migrations; the run holds a lock across processes
// (SQLite's write lock, a PostgreSQL advisory lock), so of two servers starting at once on an
// empty database one migrates and the other waits and then finds nothing left to do.
#pragma once

#include <vector>

namespace SorvaneServer {

class SqlConnection;

// The newest migration this program knows.
int LatestSchemaVersion();

// Every migration this program knows, oldest first (the numbers may leave gaps).
std::vector<int> KnownSchemaVersions();

// Applies what is missing; returns how many migrations ran. Throws std::runtime_error when the
// database holds migrations newer than this program.
int ApplySchemaMigrations(SqlConnection& connection, long long now);

} // namespace SorvaneServer
