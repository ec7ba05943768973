// The embedded store: one SQLite file in WAL mode. Readers each take a connection of the pool; every change goes
// through one writer thread, which commits the changes waiting at that moment together (one fsync for all of
// them) and answers none before its commit is on disk.
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <thread>

#include "server/store/sql.h"
#include "server/store/stores.h"

namespace server {

namespace {

using sql::Stmt;

StoreError sqliteError(sqlite3* db, int rc, const char* doing) {
    const int primary = rc & 0xff;
    const std::string what = std::string(doing) + ": " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    if (primary == SQLITE_FULL) return StoreError(StoreError::Kind::Full, what);
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_IOERR ||
        primary == SQLITE_CANTOPEN || primary == SQLITE_NOMEM || primary == SQLITE_READONLY) {
        return StoreError(StoreError::Kind::Unavailable, what);
    }
    return StoreError(StoreError::Kind::Internal, what);
}

class SqliteConnection final : public sql::Connection {
public:
    explicit SqliteConnection(const std::string& file) {
        const int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                                              SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            StoreError e = sqliteError(db_, rc, "cannot open the database");
            sqlite3_close(db_);
            throw e;
        }
        sqlite3_extended_result_codes(db_, 1);
        // Another process (or this one's writer) holding the write lock is waited for, not failed on.
        sqlite3_busy_timeout(db_, 5000);
        // WAL: readers never wait for the writer. FULL: a commit is on disk before it returns.
        execute("PRAGMA journal_mode = WAL");
        execute("PRAGMA synchronous = FULL");
        execute("PRAGMA foreign_keys = ON");
    }
    ~SqliteConnection() override {
        for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }

    void execute(const std::string& text) override {
        const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) throw sqliteError(db_, rc, "statement failed");
    }

    sqlite3* handle() const { return db_; }

    sql::Rows run(Stmt stmt, const sql::Params& params) override {
        sqlite3_stmt* s = prepared(stmt);
        int rc = SQLITE_OK;
        for (std::size_t i = 0; i < params.size() && rc == SQLITE_OK; ++i) {
            const int at = static_cast<int>(i + 1);
            if (const auto* n = std::get_if<std::int64_t>(&params[i])) {
                rc = sqlite3_bind_int64(s, at, *n);
            } else {
                const std::string& text = std::get<std::string>(params[i]);
                rc = sqlite3_bind_text(s, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            }
        }
        sql::Rows rows;
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(s);
            if (rc != SQLITE_ROW) break;
            const int columns = sqlite3_column_count(s);
            sql::Row& row = rows.emplace_back();
            row.reserve(std::size_t(columns));
            for (int col = 0; col < columns; ++col) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
                row.emplace_back(text != nullptr ? std::string(text, std::size_t(sqlite3_column_bytes(s, col)))
                                                 : std::string());
            }
        }
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc != SQLITE_DONE) throw sqliteError(db_, rc, "statement failed");
        return rows;
    }

private:
    sqlite3_stmt* prepared(Stmt stmt) {
        sqlite3_stmt*& s = statements_[std::size_t(stmt)];
        if (s == nullptr) {
            const int rc = sqlite3_prepare_v3(db_, sql::statementText(stmt), -1, SQLITE_PREPARE_PERSISTENT, &s,
                                              nullptr);
            if (rc != SQLITE_OK) throw sqliteError(db_, rc, "cannot prepare a statement");
        }
        return s;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statements_[std::size_t(Stmt::Count_)] = {};
};

// Copies the WAL's pages into the database on a thread and a connection of its own, so that no commit waits for
// it: SQLite would otherwise checkpoint inside the commit that fills the WAL, and that answer would wait tens of
// milliseconds. A passive checkpoint never blocks the writer or the readers; it runs a second after the last, or
// sooner once the WAL holds a few thousand pages.
class Checkpointer {
public:
    explicit Checkpointer(const std::string& file) : connection_(file), thread_([this] { loop(); }) {}
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    // After a commit: the pages the WAL holds now.
    void committed(int walPages) {
        if (walPages < Soon) return;
        {
            std::lock_guard lock(mutex_);
            due_ = true;
        }
        wake_.notify_one();
    }

private:
    static constexpr int Soon = 4000;

    void loop() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            wake_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_ || due_; });
            due_ = false;
            lock.unlock();
            try {
                connection_.execute("PRAGMA wal_checkpoint(PASSIVE)");
            } catch (const StoreError&) {
                // A full disk or a busy database: the next round tries again, and the commits go on meanwhile.
            }
            lock.lock();
        }
    }

    SqliteConnection connection_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool due_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

int walPagesHook(void* checkpointer, sqlite3*, const char*, int pages) {
    static_cast<Checkpointer*>(checkpointer)->committed(pages);
    return SQLITE_OK;
}

// The writer thread: takes every change waiting, applies each in a savepoint of its own, commits them once.
class Writer {
public:
    using Work = std::function<void(sql::Connection&)>;

    explicit Writer(const std::string& file)
        : checkpointer_(file), connection_(file), thread_([this] { loop(); }) {
        // The checkpoints are the checkpointer's, never the commit's (this replaces SQLite's automatic ones).
        sqlite3_wal_hook(connection_.handle(), walPagesHook, &checkpointer_);
    }
    ~Writer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    // Runs `work` inside the next batch's transaction; returns once that transaction is committed, or throws
    // what failed (the batch's commit, or the work itself).
    void run(Work work) {
        Job job{std::move(work), {}};
        std::future<Outcome> done = job.done.get_future();
        {
            std::lock_guard lock(mutex_);
            waiting_.push_back(std::move(job));
        }
        wake_.notify_one();
        // A failure comes back as its kind and text, and is thrown here: no exception object is shared between
        // the writer's thread and this one.
        const Outcome outcome = done.get();
        if (outcome.failed) throw StoreError(outcome.kind, outcome.what);
    }

private:
    struct Outcome {
        bool failed = false;
        StoreError::Kind kind = StoreError::Kind::Internal;
        std::string what;
    };
    struct Job {
        Work work;
        std::promise<Outcome> done;
    };
    static Outcome failure(const std::exception_ptr& error) {
        Outcome o{true, StoreError::Kind::Internal, "the batch failed"};
        try {
            std::rethrow_exception(error);
        } catch (const StoreError& e) {
            o.kind = e.kind();
            o.what = e.what();
        } catch (const std::exception& e) {
            o.what = e.what();
        } catch (...) {
        }
        return o;
    }

    void loop() {
        for (;;) {
            std::deque<Job> batch;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
                if (waiting_.empty()) return;  // stopping, and nothing is left to write
                batch.swap(waiting_);
            }
            commit(batch);
        }
    }

    void commit(std::deque<Job>& batch) {
        std::vector<std::exception_ptr> failed(batch.size());
        try {
            connection_.execute("BEGIN IMMEDIATE");
            for (std::size_t i = 0; i < batch.size(); ++i) {
                connection_.execute("SAVEPOINT one");
                try {
                    batch[i].work(connection_);
                    connection_.execute("RELEASE one");
                } catch (const StoreError& e) {
                    // A failure of the store (a full disk) fails the whole batch; the rest stay one change each.
                    if (e.kind() != StoreError::Kind::Internal) throw;
                    failed[i] = std::current_exception();
                    connection_.execute("ROLLBACK TO one");
                    connection_.execute("RELEASE one");
                }
            }
            connection_.execute("COMMIT");
        } catch (...) {
            const Outcome whole = failure(std::current_exception());
            try {
                connection_.execute("ROLLBACK");
            } catch (...) {
                // Nothing was begun, or SQLite has rolled back already.
            }
            for (Job& job : batch) job.done.set_value(whole);
            return;
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            batch[i].done.set_value(failed[i] ? failure(failed[i]) : Outcome{});
        }
    }

    Checkpointer checkpointer_;
    SqliteConnection connection_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> waiting_;
    bool stopping_ = false;
    std::thread thread_;
};

class SqliteStore final : public Store {
public:
    explicit SqliteStore(const std::string& file)
        : file_(file), readers_([file] { return std::make_unique<SqliteConnection>(file); }, 64) {
        {
            SqliteConnection first(file);
            sql::migrate(first, sql::Dialect::Sqlite);
        }
        writer_ = std::make_unique<Writer>(file);
    }

    SubmitResult submit(const Submission& s) override {
        SubmitResult result;
        writer_->run([&](sql::Connection& c) { result = sql::applySubmit(c, s); });
        return result;
    }
    std::int64_t boardVersion(std::uint32_t date, bool extreme) override {
        return sql::readVersion(*readers_.acquire(), date, extreme);
    }
    BoardPage board(std::uint32_t date, bool extreme, std::int64_t offset, std::int64_t limit) override {
        auto c = readers_.acquire();
        // One read transaction: the count and the page from one state of the board.
        c->execute("BEGIN");
        try {
            BoardPage page = sql::readBoard(*c, date, extreme, offset, limit);
            c->execute("COMMIT");
            return page;
        } catch (...) {
            c->execute("ROLLBACK");
            throw;
        }
    }
    std::optional<std::int64_t> rankOf(std::uint32_t date, bool extreme, const std::string& name) override {
        return sql::readRank(*readers_.acquire(), date, extreme, name);
    }
    bool hide(const HideRequest& request) override {
        bool found = false;
        writer_->run([&](sql::Connection& c) { found = sql::applyHide(c, request); });
        return found;
    }
    void ping() override { readers_.acquire()->run(Stmt::Ping, {}); }
    std::string describe() const override { return "SQLite " + file_; }
    bool localReads() const override { return true; }

private:
    std::string file_;
    sql::Pool readers_;
    std::unique_ptr<Writer> writer_;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& file) { return std::make_unique<SqliteStore>(file); }

}  // namespace server
