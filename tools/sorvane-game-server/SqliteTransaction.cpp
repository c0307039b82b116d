#include "tools/sorvane-game-server/SqliteTransaction.h"

#include "tools/sorvane-game-server/SqliteDatabase.h"

namespace SorvaneServer {

SqliteTransaction::SqliteTransaction(SqliteDatabase& db) : _db(db) {
    _db.ExecConstant("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
    if (_done) return;
    try {
        _db.ExecConstant("ROLLBACK");
    } catch (...) {
        // The failure that brought us here is the one worth reporting.
    }
}

void SqliteTransaction::Commit() {
    _db.ExecConstant("COMMIT");
    _done = true;
}

} // namespace SorvaneServer
