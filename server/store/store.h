// The score server's storage: one small interface, the same schema and behaviour in SQLite and in PostgreSQL.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace server {

// A game the verifier accepted for its day's board, with the name and the hashed key it was sent under.
struct Submission {
    std::string gameKey;  // the verifier's game key: one per game, whatever the code's spelling
    std::uint32_t date = 0;  // YYYYMMDD
    bool extreme = false;
    std::int32_t score = 0;
    std::int32_t levels = 0;
    std::int64_t moves = 0;
    std::string code;
    std::string name;
    std::string keyHash;  // SHA-256 of the player's key, hex; the key itself is never stored
    std::int64_t acceptedAtMs = 0;  // Unix time in milliseconds
};

struct SubmitResult {
    enum class Status {
        Added,         // a new game, kept (on the board if it is its name's best of the day)
        AlreadyThere,  // the same game was sent before (by anyone): nothing changed
        NameTaken,     // the name belongs to another key
        NameHidden,    // the operator hid the name from the boards
    };
    Status status = Status::Added;
    std::int64_t rank = 0;       // the place of the name's entry on the board, 0 when it shows on none
    std::int32_t score = 0;      // the game's score
    std::int32_t entryScore = 0; // the score the name's entry shows (its best game of the day)
    std::string name;            // the name the game stands under (the first sender's, for AlreadyThere)
};

struct Entry {
    std::int64_t rank = 0;
    std::string name;
    std::int32_t score = 0;
    std::int32_t levels = 0;
    std::string code;
    std::string gameKey;
    std::int64_t acceptedAtMs = 0;
};

struct BoardPage {
    std::int64_t total = 0;  // entries on the whole board
    std::vector<Entry> entries;
};

// What the operator hides from the boards (or shows again): one game, or every game under a name.
struct HideRequest {
    enum class What { Game, Name };
    What what = What::Game;
    std::string value;  // the game key, or the name
    bool hidden = true;
};

// A failure of the store itself, never of the request: the server answers 503 and says no more than `kind` does.
class StoreError : public std::runtime_error {
public:
    enum class Kind {
        Unavailable,  // the database cannot be reached or is busy: try again later
        Full,         // the disk is full: nothing was written
        Internal,     // anything else (logged; the answer says nothing of it)
    };
    StoreError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// Boards' versions read without a thread waiting for the database's answer (a store across the network), on the
// threads of an I/O context.
class VersionReader {
public:
    // The version, or the failure (and then the version is 0).
    using Done = std::function<void(std::int64_t version, const StoreError* failure)>;
    virtual ~VersionReader() = default;
    // Returns at once, from any thread. `done` is called once, on one of the I/O context's threads, with what a
    // query of the board's version sent after this call found; reads of one board asked for together share one.
    // When the I/O context stops first, `done` goes with it uncalled.
    virtual void read(std::uint32_t date, bool extreme, Done done) = 0;
};

// Runs a job on a thread that may block (a worker); false, and the job dropped, when none takes it now.
using Blocking = std::function<bool(std::function<void()>)>;

// Every method may be called from any thread at once; each change is one transaction, committed (to disk, for
// SQLite) before the method returns. Throws StoreError.
class Store {
public:
    virtual ~Store() = default;

    virtual SubmitResult submit(const Submission& submission) = 0;
    // Grows whenever the board of (date, rule set) changes, in any process sharing the database.
    virtual std::int64_t boardVersion(std::uint32_t date, bool extreme) = 0;
    // Best first: score, then the earlier game.
    virtual BoardPage board(std::uint32_t date, bool extreme, std::int64_t offset, std::int64_t limit) = 0;
    // The rank of the name's entry on that board, when it has one.
    virtual std::optional<std::int64_t> rankOf(std::uint32_t date, bool extreme, const std::string& name) = 0;
    // False when there is no such game or name.
    virtual bool hide(const HideRequest& request) = 0;
    // Throws when the database cannot answer.
    virtual void ping() = 0;
    // "SQLite FILE" or "PostgreSQL": for the log, without secrets.
    virtual std::string describe() const = 0;
    // True when reads answer from this machine in microseconds (SQLite's file in the page cache), so that a read
    // may be answered on the connection's own thread; false when each read waits for another server.
    virtual bool localReads() const { return false; }
    // For a store whose reads wait for another server: a reader of boards' versions that waits on `io`'s threads
    // and connects on `blocking`'s. Null when boardVersion() is as quick (localReads()).
    virtual std::shared_ptr<VersionReader> versionReader(boost::asio::io_context& /*io*/, Blocking /*blocking*/) {
        return nullptr;
    }
};

// Opens `where` (a file name for SQLite, a postgresql:// or postgres:// URL for PostgreSQL) and brings its schema
// up to date (migrations.h). Throws StoreError when it cannot.
std::unique_ptr<Store> openStore(const std::string& where);
bool isPostgresUrl(const std::string& where);

}  // namespace server
