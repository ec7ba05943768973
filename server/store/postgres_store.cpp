// The store for more than one machine: PostgreSQL through libpq. Each thread borrows a connection of the pool,
// whose statements are prepared when it connects; a connection that fails is dropped and the next borrower
// connects again, so the server comes back by itself when the database does.
#include <string>

#include "server/store/libpq.h"
#include "server/store/stores.h"

namespace server {

namespace {

using sql::Stmt;

class PostgresConnection final : public sql::Connection {
public:
    explicit PostgresConnection(const std::string& url) : conn_(pg::connect(url)) {}

    void execute(const std::string& text) override {
        PGresult* r = PQexec(conn_.get(), text.c_str());
        check(r, "statement failed");
        PQclear(r);
    }

    // Numbers too are sent as text, and the server infers each parameter's type. A statement that
    // returns no rows gives an empty list.
    sql::Rows run(Stmt stmt, const sql::Params& params) override {
        std::vector<std::string> texts;
        texts.reserve(params.size());
        for (const sql::Param& p : params) {
            if (const auto* n = std::get_if<std::int64_t>(&p)) {
                texts.push_back(std::to_string(*n));
            } else {
                texts.push_back(std::get<std::string>(p));
            }
        }
        std::vector<const char*> values;
        values.reserve(texts.size());
        // Pointers are taken only once `texts` is complete: a string added later could move the
        // others and leave these dangling.
        for (const std::string& t : texts) values.push_back(t.c_str());
        const std::string name = pg::statementName(stmt);
        // Prepared at first use: the first connection runs the migrations before the tables exist.
        if (!prepared_[std::size_t(stmt)]) {
            PGresult* r = PQprepare(conn_.get(), name.c_str(), pg::statementText(stmt).c_str(), 0, nullptr);
            check(r, "cannot prepare a statement");
            PQclear(r);
            // Set only after the check, so a statement that failed to prepare is prepared again at
            // its next use.
            prepared_[std::size_t(stmt)] = true;
        }
        PGresult* r = PQexecPrepared(conn_.get(), name.c_str(), static_cast<int>(values.size()), values.data(),
                                     nullptr, nullptr, 0);
        check(r, "statement failed");
        sql::Rows rows;
        const int n = PQntuples(r);
        const int columns = PQnfields(r);
        rows.reserve(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            sql::Row& row = rows.emplace_back();
            row.reserve(std::size_t(columns));
            for (int col = 0; col < columns; ++col) {
                // Read by length while the result still holds the bytes. A database NULL arrives
                // as an empty text.
                row.emplace_back(PQgetvalue(r, i, col), std::size_t(PQgetlength(r, i, col)));
            }
        }
        PQclear(r);
        return rows;
    }

    // Both tests are needed: a statement timeout (57014) sets broken_ while libpq can still report
    // the connection as good.
    bool usable() const override { return PQstatus(conn_.get()) == CONNECTION_OK && !broken_; }

private:
    // Throws for a failed result, and frees it.
    void check(PGresult* r, const char* doing) {
        const ExecStatusType status = r != nullptr ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        // The failure is built before the result is freed because it reads the result's text and
        // code; it may set broken_, which nothing here clears.
        const StoreError e = pg::failure(conn_.get(), r, doing, broken_);
        PQclear(r);
        throw e;
    }

    pg::Conn conn_;
    bool broken_ = false;
    // One flag for each statement, kept per connection because a prepared statement belongs to its
    // session.
    bool prepared_[std::size_t(Stmt::Count_)] = {};
};

class PostgresStore final : public Store {
public:
    explicit PostgresStore(const std::string& url)
        : url_(url),
          pool_([url] { return std::make_unique<PostgresConnection>(url); }, 32) {
        // Migrates before the store is handed out, so opening fails when the database cannot be
        // reached or its schema is too new.
        sql::migrate(*pool_.acquire(), sql::Dialect::Postgres);
    }

    SubmitResult submit(const Submission& s) override {
        SubmitResult result;
        // The work may run again after a failure, so it assigns the whole result and a retry
        // overwrites it.
        transaction([&](sql::Connection& c) { result = sql::applySubmit(c, s); });
        return result;
    }
    std::int64_t boardVersion(std::uint32_t date, bool extreme) override {
        return sql::readVersion(*pool_.acquire(), date, extreme);
    }
    BoardPage board(std::uint32_t date, bool extreme, std::int64_t offset, std::int64_t limit) override {
        BoardPage page;
        // The page's queries all read one snapshot, so a submit committed in between cannot make
        // its parts disagree.
        transaction([&](sql::Connection& c) { page = sql::readBoard(c, date, extreme, offset, limit); },
                    "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        return page;
    }
    std::optional<std::int64_t> rankOf(std::uint32_t date, bool extreme, const std::string& name) override {
        return sql::readRank(*pool_.acquire(), date, extreme, name);
    }
    bool hide(const HideRequest& request) override {
        bool found = false;
        transaction([&](sql::Connection& c) { found = sql::applyHide(c, request); });
        return found;
    }
    void ping() override { pool_.acquire()->run(Stmt::Ping, {}); }
    std::string describe() const override { return "PostgreSQL"; }
    std::shared_ptr<VersionReader> versionReader(boost::asio::io_context& io, Blocking blocking) override {
        return openPostgresVersions(url_, io, std::move(blocking));
    }

private:
    // One transaction on a borrowed connection, committed before it returns; a deadlock or serialization
    // failure is tried again a few times.
    template <class Work>
    void transaction(Work&& work, const char* begin = "BEGIN") {
        // Left by the return or by a throw: attempts 1 and 2 may be repeated, the third failure
        // goes to the caller.
        for (int attempt = 1;; ++attempt) {
            auto c = pool_.acquire();
            try {
                c->execute(begin);
                work(*c);
                c->execute("COMMIT");
                return;
            } catch (const StoreError& e) {
                // A broken connection is not asked to roll back. A failed ROLLBACK is swallowed so
                // that the first error is the one reported.
                if (c->usable()) {
                    try {
                        c->execute("ROLLBACK");
                    } catch (const StoreError&) {
                    }
                }
                // Checked after the rollback, which may itself break the connection. A deadlock
                // (40P01) is Unavailable on a usable connection and is tried again; a timeout
                // (57014) is Unavailable too but marks the connection broken, so it goes to the
                // caller at once.
                const bool retry = e.kind() == StoreError::Kind::Unavailable && c->usable() && attempt < 3;
                if (!retry) throw;
            }
        }
    }

    std::string url_;
    sql::Pool pool_;
};

}  // namespace

std::unique_ptr<Store> openPostgresStore(const std::string& url) { return std::make_unique<PostgresStore>(url); }

}  // namespace server
