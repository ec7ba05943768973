// Boards' versions from PostgreSQL without a thread waiting for them: one connection in pipeline mode and
// nonblocking, its socket watched by Asio on the server's I/O threads (a strand of its own). A query takes the
// reads of its board waiting when it is sent, and answers those only, so that no read is told a version read
// before it came (a page older than a change acknowledged before it asked); the reads asked for together share
// one query. The connection is made on a worker (a host name's lookup blocks) when a read finds none, and dropped
// when it fails or stops answering: the reads waiting on it fail (503), and the next read connects again.
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "server/store/libpq.h"
#include "server/store/stores.h"

namespace server {

namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
using Done = VersionReader::Done;

// Longer than the statement timeout the database keeps for us: a query unanswered this long has lost its server.
constexpr auto MostWait = std::chrono::seconds(15);
// Queries of one board under way at once: the reads that come meanwhile wait for one of them to answer.
constexpr int MostUnderWay = 4;

// A connection ready for the version queries: the statement prepared, nonblocking, in pipeline mode.
pg::Conn versionConnection(const std::string& url) {
    pg::Conn c = pg::connect(url);
    const sql::Stmt stmt = sql::Stmt::BoardVersion;
    PGresult* r = PQprepare(c.get(), pg::statementName(stmt).c_str(), pg::statementText(stmt).c_str(), 0, nullptr);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        bool broken = false;
        const StoreError e = pg::failure(c.get(), r, "cannot prepare the version query", broken);
        PQclear(r);
        throw e;
    }
    PQclear(r);
    if (PQsetnonblocking(c.get(), 1) != 0 || PQenterPipelineMode(c.get()) != 1) {
        throw StoreError(StoreError::Kind::Internal,
                         std::string("cannot enter pipeline mode: ") + PQerrorMessage(c.get()));
    }
    return c;
}

class PostgresVersions final : public VersionReader, public std::enable_shared_from_this<PostgresVersions> {
public:
    PostgresVersions(std::string url, asio::io_context& io, Blocking blocking)
        : url_(std::move(url)),
          blocking_(std::move(blocking)),
          strand_(asio::make_strand(io)),
          socket_(strand_),
          watchdog_(strand_) {}
    ~PostgresVersions() override {
        // The socket is libpq's to close.
        if (socket_.is_open()) socket_.release();
    }

    void read(std::uint32_t date, bool extreme, Done done) override {
        // The reads that come while the strand is busy are taken in together: the requests read from the network
        // in one pass share their query, instead of the first going alone and the rest waiting for the next.
        bool post = false;
        {
            std::lock_guard lock(intakeMutex_);
            intake_.push_back(Asked{Board(date) << 1 | (extreme ? 1 : 0), std::move(done)});
            post = !intakePosted_;
            intakePosted_ = true;
        }
        if (post) asio::post(strand_, [self = shared_from_this()] { self->takeIn(); });
    }

private:
    using Board = std::uint64_t;  // date << 1 | extreme
    struct Asked {
        Board board;
        Done done;
    };
    // The reads of one board that wait for a query not yet sent, and how many of its queries are under way.
    struct Waiting {
        std::vector<Done> reads;
        int underWay = 0;
    };
    // A query sent, in the pipeline's order: the reads it answers, and what its results said so far.
    struct Sent {
        Board board;
        Clock::time_point at;
        std::vector<Done> reads;
        std::int64_t version = 0;
        std::optional<StoreError> failure;
    };

    void takeIn() {
        {
            std::lock_guard lock(intakeMutex_);
            taking_.swap(intake_);
            intakePosted_ = false;
        }
        std::vector<Board> boards;
        for (Asked& a : taking_) {
            std::vector<Done>& reads = waiting_[a.board].reads;
            if (reads.empty()) boards.push_back(a.board);
            reads.push_back(std::move(a.done));
        }
        taking_.clear();
        if (!conn_) {
            if (!boards.empty()) connect();
            return;
        }
        for (const Board board : boards) {
            if (conn_ && waiting_[board].underWay < MostUnderWay) send(board);
        }
    }

    void connect() {
        if (connecting_) return;
        connecting_ = true;
        const bool taken = blocking_([self = shared_from_this()] {
            // A failure crosses to the strand as its kind and text: no exception object is shared by two threads.
            pg::Conn c;
            StoreError::Kind kind = StoreError::Kind::Internal;
            std::string failure;
            try {
                c = versionConnection(self->url_);
            } catch (const StoreError& e) {
                kind = e.kind();
                failure = e.what();
            } catch (const std::exception& e) {
                failure = std::string("cannot connect to PostgreSQL: ") + e.what();
            }
            asio::post(self->strand_, [self, c = std::move(c), kind, failure]() mutable {
                self->connected(std::move(c), kind, failure);
            });
        });
        if (!taken) connected(nullptr, StoreError::Kind::Unavailable, "no worker was free to connect to PostgreSQL");
    }

    void connected(pg::Conn c, StoreError::Kind kind, std::string failure) {
        connecting_ = false;
        boost::system::error_code ec;
        if (c) socket_.assign(PQsocket(c.get()), ec);
        if (ec) failure = "cannot watch PostgreSQL's socket: " + ec.message();
        if (!c || ec) {
            const StoreError e(c ? StoreError::Kind::Unavailable : kind, failure);
            std::unordered_map<Board, Waiting> failed;
            failed.swap(waiting_);
            for (auto& [board, w] : failed) {
                for (Done& d : w.reads) d(0, &e);
            }
            return;
        }
        conn_ = std::move(c);
        ++generation_;
        waitToRead();
        std::vector<Board> boards;
        for (const auto& [board, w] : waiting_) boards.push_back(board);
        for (const Board board : boards) {
            if (conn_) send(board);
        }
    }

    void send(Board board) {
        Waiting& w = waiting_[board];
        ++w.underWay;
        sent_.push_back(Sent{board, Clock::now(), std::move(w.reads), 0, std::nullopt});
        w.reads.clear();
        const std::string date = std::to_string(board >> 1);
        const char* values[] = {date.c_str(), (board & 1) != 0 ? "1" : "0"};
        static const std::string name = pg::statementName(sql::Stmt::BoardVersion);
        // Each query is followed by a synchronization point of its own: its own transaction, failing alone.
        if (PQsendQueryPrepared(conn_.get(), name.c_str(), 2, values, nullptr, nullptr, 0) != 1 ||
            PQpipelineSync(conn_.get()) != 1) {
            lose(std::string("cannot send the version query: ") + PQerrorMessage(conn_.get()));
            return;
        }
        flush();
        watch();
    }

    // Sends what libpq holds; waits for the socket to take the rest when it does not at once.
    void flush() {
        const int left = PQflush(conn_.get());
        if (left < 0) {
            lose(std::string("cannot send to PostgreSQL: ") + PQerrorMessage(conn_.get()));
        } else if (left > 0 && !writing_) {
            writing_ = true;
            socket_.async_wait(asio::posix::stream_descriptor::wait_write,
                               [self = shared_from_this(), generation = generation_](boost::system::error_code ec) {
                                   if (generation != self->generation_) return;
                                   self->writing_ = false;
                                   if (ec) {
                                       self->lose("cannot send to PostgreSQL: " + ec.message());
                                   } else {
                                       self->flush();
                                   }
                               });
        }
    }

    // Always waiting to read while connected, so that a connection the database closes is noticed (and dropped)
    // before a query is sent on it.
    void waitToRead() {
        socket_.async_wait(asio::posix::stream_descriptor::wait_read,
                           [self = shared_from_this(), generation = generation_](boost::system::error_code ec) {
                               if (generation != self->generation_) return;
                               if (ec) {
                                   self->lose("cannot read from PostgreSQL: " + ec.message());
                               } else {
                                   self->readable();
                               }
                           });
    }

    void readable() {
        PGconn* c = conn_.get();
        if (PQconsumeInput(c) != 1) {
            lose(std::string("cannot read from PostgreSQL: ") + PQerrorMessage(c));
            return;
        }
        // Each query's results, then a null, then its synchronization point; the next query's follow at once.
        bool ended = false;
        while (conn_ && !sent_.empty() && PQisBusy(c) == 0) {
            PGresult* r = PQgetResult(c);
            if (r == nullptr) {
                if (ended) break;  // nothing more has come
                ended = true;
                continue;
            }
            ended = false;
            Sent& head = sent_.front();
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_PIPELINE_SYNC) {
                PQclear(r);
                answer();
                continue;
            }
            if (status == PGRES_TUPLES_OK) {
                head.version = PQntuples(r) > 0 ? sql::integer(PQgetvalue(r, 0, 0)) : 0;
            } else {
                bool broken = false;
                head.failure = pg::failure(c, r, "cannot read a board's version", broken);
                if (broken) {
                    PQclear(r);
                    lose(head.failure->what());
                    return;
                }
            }
            PQclear(r);
        }
        if (!conn_) return;
        if (PQstatus(c) != CONNECTION_OK) {
            lose(std::string("the connection to PostgreSQL failed: ") + PQerrorMessage(c));
            return;
        }
        if (!writing_) flush();  // input that was waiting may have held the output back
        if (conn_) waitToRead();
    }

    // The oldest query is answered: so are the reads it took, and the board's waiting reads get a query.
    void answer() {
        Sent done = std::move(sent_.front());
        sent_.pop_front();
        const auto it = waiting_.find(done.board);
        if (it != waiting_.end()) {
            --it->second.underWay;
            if (!it->second.reads.empty()) {
                send(done.board);
            } else if (it->second.underWay == 0) {
                waiting_.erase(it);  // a board nobody reads any more is forgotten
            }
        }
        for (Done& d : done.reads) d(done.version, done.failure ? &*done.failure : nullptr);
    }

    // The connection is dropped: the reads of the queries under way fail, and the reads not yet sent get a new one.
    void lose(const std::string& why) {
        ++generation_;  // what waits on the socket finds it another's
        if (socket_.is_open()) socket_.release();
        conn_.reset();
        writing_ = false;
        std::deque<Sent> failed;
        failed.swap(sent_);
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            it->second.underWay = 0;
            it = it->second.reads.empty() ? waiting_.erase(it) : std::next(it);
        }
        if (!waiting_.empty()) connect();
        const StoreError e(StoreError::Kind::Unavailable, why);
        for (Sent& s : failed) {
            for (Done& d : s.reads) d(0, &e);
        }
    }

    // Once a second while queries are under way: the oldest must have been answered within MostWait.
    void watch() {
        if (watching_) return;
        watching_ = true;
        watchdog_.expires_after(std::chrono::seconds(1));
        watchdog_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
            self->watching_ = false;
            if (ec || self->sent_.empty()) return;
            if (Clock::now() - self->sent_.front().at > MostWait) {
                self->lose("PostgreSQL did not answer a version query within 15 s");
            } else {
                self->watch();
            }
        });
    }

    const std::string url_;
    const Blocking blocking_;
    asio::strand<asio::io_context::executor_type> strand_;
    asio::posix::stream_descriptor socket_;
    asio::steady_timer watchdog_;
    // Everything below but the intake is the strand's.
    pg::Conn conn_;
    std::uint64_t generation_ = 0;  // of the connection: grows with each one, and when one is dropped
    bool connecting_ = false;
    bool writing_ = false;
    bool watching_ = false;
    std::unordered_map<Board, Waiting> waiting_;
    std::deque<Sent> sent_;
    std::vector<Asked> taking_;
    std::mutex intakeMutex_;
    std::vector<Asked> intake_;  // under intakeMutex_, from any thread
    bool intakePosted_ = false;  // under intakeMutex_: takeIn() is on its way
};

}  // namespace

std::shared_ptr<VersionReader> openPostgresVersions(const std::string& url, asio::io_context& io, Blocking blocking) {
    return std::make_shared<PostgresVersions>(url, io, std::move(blocking));
}

}  // namespace server
