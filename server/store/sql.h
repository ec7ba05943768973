// What both stores share: one catalogue of prepared statements, a connection that runs them, and every operation
// of the store written once over it, so that SQLite and PostgreSQL keep the same schema and the same behaviour.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "server/store/store.h"

namespace server::sql {

// Every statement the stores run, prepared once per connection. The texts (sql.cpp) use ?1, ?2 ... as SQLite
// does; PostgreSQL gets them as $1, $2 ...
enum class Stmt : std::uint8_t {
    FindGame,
    FindName,
    AddPlayer,
    FindPlayer,
    AddName,
    AddGame,
    PutEntry,
    BumpBoard,
    EntryOfNameId,
    CountBetter,
    BoardVersion,
    BoardPage,
    BoardTotal,
    EntryOfName,
    SetGameHidden,
    SetNameHidden,
    BestGame,
    DeleteEntry,
    SetEntry,
    BoardsOfName,
    Ping,
    SchemaVersion,
    RecordMigration,
    Count_
};
const char* statementText(Stmt stmt);

using Param = std::variant<std::int64_t, std::string>;
using Params = std::vector<Param>;
// Each field as text (NULL reads as empty); `integer` reads one as a number.
using Row = std::vector<std::string>;
using Rows = std::vector<Row>;
std::int64_t integer(const std::string& field);

enum class Dialect { Sqlite, Postgres };

// One connection, used by one thread at a time. Throws StoreError.
class Connection {
public:
    virtual ~Connection() = default;
    // Text without parameters or rows: BEGIN, COMMIT, the migrations.
    virtual void execute(const std::string& text) = 0;
    virtual Rows run(Stmt stmt, const Params& params) = 0;
    // False once the connection has failed in a way that only a new one mends.
    virtual bool usable() const { return true; }
};

// Connections made on demand and reused; a lease gives one back unless it has become unusable.
class Pool {
public:
    using Factory = std::function<std::unique_ptr<Connection>()>;
    Pool(Factory factory, std::size_t most) : factory_(std::move(factory)), most_(most) {}

    class Lease {
    public:
        Lease(Pool& pool, std::unique_ptr<Connection> c) : pool_(&pool), c_(std::move(c)) {}
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        Connection& operator*() const { return *c_; }
        Connection* operator->() const { return c_.get(); }

    private:
        Pool* pool_;
        std::unique_ptr<Connection> c_;
    };
    Lease acquire();

private:
    friend class Lease;
    void giveBack(std::unique_ptr<Connection> c);

    Factory factory_;
    std::size_t most_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::size_t out_ = 0;
};

// The operations, each inside a transaction the caller has begun (and commits).
SubmitResult applySubmit(Connection& c, const Submission& s);
bool applyHide(Connection& c, const HideRequest& request);
// These need no transaction: each is one statement, which reads one committed state.
std::int64_t readVersion(Connection& c, std::uint32_t date, bool extreme);
BoardPage readBoard(Connection& c, std::uint32_t date, bool extreme, std::int64_t offset, std::int64_t limit);
std::optional<std::int64_t> readRank(Connection& c, std::uint32_t date, bool extreme, const std::string& name);

// Brings the schema up to date in one transaction: the migrations after the newest the database records. Throws
// StoreError when the database is newer than this server.
void migrate(Connection& c, Dialect dialect);
// The newest schema version this server knows.
int schemaVersion();

}  // namespace server::sql
