// The schema, as numbered migrations run at start: each runs once, in order, in the transaction that records it.
// A migration is never changed once released; a change of the schema is a new one at the end.
#include <chrono>
#include <string>

#include "server/store/sql.h"

namespace server::sql {

namespace {

struct Migration {
    const char* sqlite;
    const char* postgres;
};

// Ids: SQLite's rowid, PostgreSQL's identity. Times are Unix milliseconds; `extreme` and `hidden` are 0 or 1.
const Migration Migrations[] = {
    {// 1: players (by the hash of their key), names, every accepted game, and the boards' entries and versions.
     "CREATE TABLE players (id INTEGER PRIMARY KEY, key_hash TEXT NOT NULL UNIQUE, created_at INTEGER NOT NULL);"
     "CREATE TABLE names (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
     " player_id INTEGER NOT NULL REFERENCES players (id), hidden INTEGER NOT NULL, created_at INTEGER NOT NULL);"
     "CREATE TABLE games (id INTEGER PRIMARY KEY, game_key TEXT NOT NULL UNIQUE, day INTEGER NOT NULL,"
     " extreme INTEGER NOT NULL, score INTEGER NOT NULL, levels INTEGER NOT NULL, moves INTEGER NOT NULL,"
     " code TEXT NOT NULL, name_id INTEGER NOT NULL REFERENCES names (id), hidden INTEGER NOT NULL,"
     " accepted_at INTEGER NOT NULL);"
     "CREATE INDEX games_of_name ON games (name_id, day, extreme, score DESC, id);"
     "CREATE TABLE entries (day INTEGER NOT NULL, extreme INTEGER NOT NULL,"
     " name_id INTEGER NOT NULL REFERENCES names (id), game_id INTEGER NOT NULL REFERENCES games (id),"
     " score INTEGER NOT NULL, PRIMARY KEY (day, extreme, name_id));"
     "CREATE INDEX entries_by_rank ON entries (day, extreme, score DESC, game_id);"
     "CREATE TABLE boards (day INTEGER NOT NULL, extreme INTEGER NOT NULL, version INTEGER NOT NULL,"
     " PRIMARY KEY (day, extreme));",

     "CREATE TABLE players (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, key_hash TEXT NOT NULL UNIQUE,"
     " created_at BIGINT NOT NULL);"
     "CREATE TABLE names (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
     " player_id BIGINT NOT NULL REFERENCES players (id), hidden SMALLINT NOT NULL, created_at BIGINT NOT NULL);"
     "CREATE TABLE games (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, game_key TEXT NOT NULL UNIQUE,"
     " day INTEGER NOT NULL, extreme SMALLINT NOT NULL, score INTEGER NOT NULL, levels INTEGER NOT NULL,"
     " moves BIGINT NOT NULL, code TEXT NOT NULL, name_id BIGINT NOT NULL REFERENCES names (id),"
     " hidden SMALLINT NOT NULL, accepted_at BIGINT NOT NULL);"
     "CREATE INDEX games_of_name ON games (name_id, day, extreme, score DESC, id);"
     "CREATE TABLE entries (day INTEGER NOT NULL, extreme SMALLINT NOT NULL,"
     " name_id BIGINT NOT NULL REFERENCES names (id), game_id BIGINT NOT NULL REFERENCES games (id),"
     " score INTEGER NOT NULL, PRIMARY KEY (day, extreme, name_id));"
     "CREATE INDEX entries_by_rank ON entries (day, extreme, score DESC, game_id);"
     "CREATE TABLE boards (day INTEGER NOT NULL, extreme SMALLINT NOT NULL, version BIGINT NOT NULL,"
     " PRIMARY KEY (day, extreme));"},
};

}  // namespace

int schemaVersion() { return static_cast<int>(std::size(Migrations)); }

void migrate(Connection& c, Dialect dialect) {
    c.execute("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at BIGINT NOT NULL)");
    // One process migrates at a time; the others find the work done.
    if (dialect == Dialect::Sqlite) {
        c.execute("BEGIN IMMEDIATE");
    } else {
        c.execute("BEGIN");
        c.execute("SELECT pg_advisory_xact_lock(5143220727)");
    }
    try {
        const Rows rows = c.run(Stmt::SchemaVersion, {});
        const int current = rows.empty() ? 0 : static_cast<int>(integer(rows[0][0]));
        if (current > schemaVersion()) {
            throw StoreError(StoreError::Kind::Internal,
                             "the database's schema is version " + std::to_string(current) +
                                 ", newer than this server's " + std::to_string(schemaVersion()));
        }
        for (int v = current + 1; v <= schemaVersion(); ++v) {
            const Migration& m = Migrations[v - 1];
            c.execute(dialect == Dialect::Sqlite ? m.sqlite : m.postgres);
            const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch());
            c.run(Stmt::RecordMigration, {std::int64_t(v), std::int64_t(now.count())});
        }
        c.execute("COMMIT");
    } catch (...) {
        try {
            c.execute("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
}

}  // namespace server::sql
