// Scope of one write transaction: committed by Commit(), rolled back when left without it.
#pragma once

namespace SorvaneServer {

class SqliteDatabase;

class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void Commit();

private:
    SqliteDatabase& _db;
    bool _done = false;
};

} // namespace SorvaneServer
