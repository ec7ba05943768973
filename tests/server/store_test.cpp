// The store's behaviour, the same in both implementations: every case runs against SQLite (a file of its own) and
// PostgreSQL (a database of its own on the server QUORBLE_TEST_POSTGRES names; tests/server/with_postgres.py
// starts one for the test command).
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "server/store/sql.h"
#include "server/store/store.h"

namespace server {
namespace {

using Status = SubmitResult::Status;
// The number after it, 20240102, is a valid date as well, so Day + 1 can stand for the next day.
constexpr std::uint32_t Day = 20240101;

std::string postgresBase() {
    const char* url = std::getenv("QUORBLE_TEST_POSTGRES");
    // An unset variable becomes an empty string, since building a string from a null pointer is
    // undefined.
    return url != nullptr ? url : "";
}

// A database of its own on the test server, made anew: "postgresql:///NAME?host=..." from the base URL.
std::string freshPostgres(const std::string& name) {
    const std::string base = postgresBase();
    PGconn* c = PQconnectdb(base.c_str());
    EXPECT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
    // Removes what an earlier run left. The two statements are sent apart because PostgreSQL runs
    // several in one PQexec as a single transaction, in which databases can be neither dropped nor
    // created. The name goes in unquoted, so it must be a plain lower-case identifier.
    PQclear(PQexec(c, ("DROP DATABASE IF EXISTS " + name).c_str()));
    PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
    // The base names a database after the last '/' and before any '?'.
    const std::size_t slash = base.find('/', std::string("postgresql://").size());
    const std::size_t query = base.find('?');
    return base.substr(0, slash + 1) + name + (query == std::string::npos ? "" : base.substr(query));
}

// Runs its cases once for each kind of store, on a database made for that case alone, so no case
// sees another's games. The cases use only the Store interface, apart from the one that writes a
// newer schema version by hand.
class StoreTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::string id;
        // Turns "ManyThreadsAtOnce/sqlite" into "manythreadsatonce_sqlite", which fits both a
        // directory and an unquoted PostgreSQL name. The cast is needed because isalnum is
        // undefined for negative values.
        for (const char c : name) id += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : '_';
        if (GetParam() == "postgres") {
            // Skipping leaves SetUp at once and the case's body does not run. TearDown still does,
            // with no store and an empty dir.
            if (postgresBase().empty()) GTEST_SKIP() << "QUORBLE_TEST_POSTGRES names no PostgreSQL server";
            where = freshPostgres("store_" + id);
        } else {
            dir = std::filesystem::temp_directory_path() / ("quorble-store-" + id + "-" + std::to_string(::getpid()));
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            where = (dir / "scores.db").string();
        }
        store = openStore(where);
    }
    void TearDown() override {
        // The store is closed before its directory goes. dir is set for SQLite only; a PostgreSQL
        // database stays until the next run drops it.
        store.reset();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    static Submission game(const std::string& key, const std::string& name, std::int32_t score, bool extreme = false,
                           std::uint32_t date = Day) {
        Submission s;
        s.gameKey = key;
        s.date = date;
        s.extreme = extreme;
        s.score = score;
        // Derived from the score so that a test can foretell it: 700 points give 1 + 1 = 2 levels.
        s.levels = 1 + score / 500;
        s.moves = 42;
        s.code = "CODE-" + key;
        s.name = name;
        s.keyHash = "hash-of-" + name.substr(0, 1);  // names starting alike share a key in these cases
        // The same moment for all games, so it cannot decide between equal scores.
        s.acceptedAtMs = 1704067200000;
        return s;
    }
    std::vector<std::pair<std::string, std::int32_t>> names(std::uint32_t date = Day, bool extreme = false) {
        std::vector<std::pair<std::string, std::int32_t>> out;
        // Reads at most 100 rows and keeps the board's order, so comparing with a Board checks the
        // ranking too.
        for (const Entry& e : store->board(date, extreme, 0, 100).entries) out.emplace_back(e.name, e.score);
        return out;
    }

    std::filesystem::path dir;
    // Kept so that a case can open the same store again or connect to its database directly.
    std::string where;
    std::unique_ptr<Store> store;
};

using Board = std::vector<std::pair<std::string, std::int32_t>>;

TEST_P(StoreTest, BestFirstWithTheRankOfEachNewGame) {
    SubmitResult r = store->submit(game("g1", "Alice", 500));
    EXPECT_EQ(r.status, Status::Added);
    EXPECT_EQ(r.rank, 1);
    // The rank is the one at the moment of sending. Bob's better game is first, and Alice's
    // earlier answer of 1 is out of date from here on.
    r = store->submit(game("g2", "Bob", 900));
    EXPECT_EQ(r.rank, 1);
    r = store->submit(game("g3", "Carol", 700));
    EXPECT_EQ(r.rank, 2);
    EXPECT_EQ(names(), (Board{{"Bob", 900}, {"Carol", 700}, {"Alice", 500}}));
    // Skips one row and takes one. The total still counts the whole board, and the rank is the
    // place on the board, not on the page.
    const BoardPage page = store->board(Day, false, 1, 1);
    EXPECT_EQ(page.total, 3);
    ASSERT_EQ(page.entries.size(), 1u);
    EXPECT_EQ(page.entries[0].rank, 2);
    EXPECT_EQ(page.entries[0].code, "CODE-g3");
    EXPECT_EQ(page.entries[0].levels, 2);
    EXPECT_EQ(store->rankOf(Day, false, "Alice"), 3);
    EXPECT_EQ(store->rankOf(Day, false, "Nobody"), std::nullopt);
}

TEST_P(StoreTest, TheSameGameIsOneEntryOwnedByItsFirstSender) {
    store->submit(game("g1", "Alice", 500));
    const std::int64_t version = store->boardVersion(Day, false);
    // Bob has a key of his own, but the game is already Alice's. The answer names her and her
    // rank, and the version must stay, as a rise would make caches drop a page that is still
    // right.
    Submission again = game("g1", "Bob", 500);
    const SubmitResult r = store->submit(again);
    EXPECT_EQ(r.status, Status::AlreadyThere);
    EXPECT_EQ(r.name, "Alice");
    EXPECT_EQ(r.rank, 1);
    EXPECT_EQ(names(), (Board{{"Alice", 500}}));
    EXPECT_EQ(store->boardVersion(Day, false), version);
}

TEST_P(StoreTest, ANameBelongsToTheKeyThatFirstUsedIt) {
    store->submit(game("g1", "Alice", 500));
    // The game is new and better, so only the foreign key can be what refuses it. Nothing of it
    // reaches the board.
    Submission other = game("g2", "Alice", 900);
    other.keyHash = "another key";
    EXPECT_EQ(store->submit(other).status, Status::NameTaken);
    EXPECT_EQ(names(), (Board{{"Alice", 500}}));
    // One key may hold several names.
    EXPECT_EQ(store->submit(game("g3", "Anna", 300)).status, Status::Added);
}

TEST_P(StoreTest, OneEntryPerNameAndDayItsBestGame) {
    store->submit(game("g1", "Alice", 500));
    std::int64_t version = store->boardVersion(Day, false);
    // The lesser game is still added. The answer gives its own score next to the one that stands
    // on the board, here 400 and 500.
    SubmitResult r = store->submit(game("g2", "Alice", 400));
    EXPECT_EQ(r.status, Status::Added);
    EXPECT_EQ(r.score, 400);
    EXPECT_EQ(r.entryScore, 500);
    EXPECT_EQ(store->boardVersion(Day, false), version) << "a lesser game changes no board";
    EXPECT_EQ(names(), (Board{{"Alice", 500}}));
    r = store->submit(game("g3", "Alice", 800));
    EXPECT_EQ(r.entryScore, 800);
    // A better game replaces the entry, and the version must rise so that caches read the board
    // again.
    EXPECT_GT(store->boardVersion(Day, false), version);
    EXPECT_EQ(names(), (Board{{"Alice", 800}}));
    // Another day and the other rule set are boards of their own.
    store->submit(game("g4", "Alice", 100, true));
    store->submit(game("g5", "Alice", 200, false, Day + 1));
    EXPECT_EQ(names(Day, true), (Board{{"Alice", 100}}));
    EXPECT_EQ(names(Day + 1, false), (Board{{"Alice", 200}}));
    EXPECT_EQ(names(), (Board{{"Alice", 800}}));
}

TEST_P(StoreTest, EqualScoresRankTheEarlierGameFirst) {
    store->submit(game("g1", "Alice", 500));
    // Both games carry the same acceptance time, so the order of sending has to decide.
    const SubmitResult r = store->submit(game("g2", "Bob", 500));
    EXPECT_EQ(r.rank, 2);
    EXPECT_EQ(names(), (Board{{"Alice", 500}, {"Bob", 500}}));
}

TEST_P(StoreTest, TheOperatorHidesAGameOrAName) {
    store->submit(game("g1", "Alice", 500));
    store->submit(game("g2", "Alice", 900));
    store->submit(game("g3", "Bob", 700));
    const std::int64_t version = store->boardVersion(Day, false);
    // Alice's 900 goes and her 500 takes its place, which puts her below Bob's 700. This works
    // because lesser games are kept.
    EXPECT_TRUE(store->hide({HideRequest::What::Game, "g2", true}));
    EXPECT_GT(store->boardVersion(Day, false), version);
    EXPECT_EQ(names(), (Board{{"Bob", 700}, {"Alice", 500}})) << "the name's next best game stands instead";
    // Rank 0 stands for a game that is not on the board; real ranks start at 1.
    EXPECT_EQ(store->submit(game("g2", "Alice", 900)).rank, 0) << "a hidden game sent again shows nowhere";
    EXPECT_TRUE(store->hide({HideRequest::What::Game, "g2", false}));
    EXPECT_EQ(names(), (Board{{"Alice", 900}, {"Bob", 700}}));

    EXPECT_TRUE(store->hide({HideRequest::What::Name, "Alice", true}));
    EXPECT_EQ(names(), (Board{{"Bob", 700}}));
    // A hidden name is refused outright, before its better game could bring it back.
    EXPECT_EQ(store->submit(game("g4", "Alice", 1000)).status, Status::NameHidden);
    // A game and its name are hidden separately. Showing the name again below does not need this
    // game, as g2 with 900 is Alice's best.
    EXPECT_TRUE(store->hide({HideRequest::What::Game, "g1", true})) << "a game under a hidden name stays hidden";
    EXPECT_EQ(names(), (Board{{"Bob", 700}}));
    EXPECT_TRUE(store->hide({HideRequest::What::Name, "Alice", false}));
    EXPECT_EQ(names(), (Board{{"Alice", 900}, {"Bob", 700}}));
    // The result says whether there was such a name or game to hide.
    EXPECT_FALSE(store->hide({HideRequest::What::Name, "Nobody", true}));
    EXPECT_FALSE(store->hide({HideRequest::What::Game, "nothing", true}));
}

TEST_P(StoreTest, HostileTextIsStoredAsGiven) {
    // Quotes, markup and placeholders of both databases, and text beyond ASCII. Had any been
    // pasted into a statement or altered, the comparison at the end would fail.
    const std::string names[] = {"Robert'); DROP TABLE games;--", "<img src=x onerror=alert(1)>", "$1 ?1 %s",
                                 "\xE6\xB3\xA1 Dana \xC3\x96"};
    std::int32_t score = 100;
    for (const std::string& name : names) {
        Submission s = game("g" + std::to_string(score), name, score);
        s.keyHash = "key of " + name;
        EXPECT_EQ(store->submit(s).status, Status::Added) << name;
        score += 100;
    }
    const BoardPage page = store->board(Day, false, 0, 10);
    ASSERT_EQ(page.entries.size(), 4u);
    // Scores rise from 100 to 400 along the list, so the board shows the names in reverse.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(page.entries[i].name, names[3 - i]);
}

TEST_P(StoreTest, ReopeningKeepsEverythingAndTheSchemaIsMigratedOnce) {
    store->submit(game("g1", "Alice", 500));
    // The first store is closed before the same place is opened again.
    store.reset();
    store = openStore(where);
    EXPECT_EQ(names(), (Board{{"Alice", 500}}));
    // The game's key has to survive as well as the board, or the repeat would be added a second
    // time.
    EXPECT_EQ(store->submit(game("g1", "Alice", 500)).status, Status::AlreadyThere);
}

TEST_P(StoreTest, ManyThreadsAtOnce) {
    constexpr int Threads = 8;
    constexpr int Each = 25;
    std::atomic<int> added{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // The thread number is copied, since the loop changes it while the threads run. The rest
        // is shared by reference and lasts until the threads are joined.
        threads.emplace_back([&, t] {
            for (int i = 0; i < Each; ++i) {
                // Every thread also sends a game that another thread sends: one of them adds it.
                Submission s = game("t" + std::to_string(t) + "-" + std::to_string(i), "P" + std::to_string(t),
                                    100 * t + i);
                // A key for each thread, where game() would have given all the P names the same
                // one.
                s.keyHash = "key " + std::to_string(t);
                if (store->submit(s).status == Status::Added) ++added;
                // The game key is the same in all threads but the name is not, so one thread adds
                // it and the others are told it is already there.
                Submission shared = game("shared-" + std::to_string(i), "S" + std::to_string(t), 1);
                shared.keyHash = "key s" + std::to_string(t);
                if (store->submit(shared).status == Status::Added) ++added;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    // 8 * 25 own games and 25 shared ones make 225. More would mean that a shared game was added
    // twice, fewer that one was lost.
    EXPECT_EQ(added.load(), Threads * Each + Each);
    const BoardPage page = store->board(Day, false, 0, 100);
    const auto players = std::count_if(page.entries.begin(), page.entries.end(),
                                       [](const Entry& e) { return e.name[0] == 'P'; });
    EXPECT_EQ(players, Threads);
    // Between one and eight S names get an entry, depending on who was first, so the total is 9 to
    // 16 and the page of 100 holds them all.
    EXPECT_GT(page.total, Threads) << "the shared games stand under the names that sent them first";
    for (int t = 0; t < Threads; ++t) {
        // Thread t's best game has 100 * t + 24 points, so P7 leads with 724 and P0 is eighth with
        // 24. The shared games have 1 point and rank below them all.
        EXPECT_EQ(store->rankOf(Day, false, "P" + std::to_string(t)), Threads - t);
    }
}

TEST_P(StoreTest, ADatabaseNewerThanTheServerIsRefused) {
    // Closed first, so that the row is written while no store has the database open.
    store.reset();
    // A later server's migration, recorded beside this one's.
    const char* newer = "INSERT INTO schema_migrations VALUES (999, 0)";
    if (GetParam() == "postgres") {
        PGconn* c = PQconnectdb(where.c_str());
        PGresult* r = PQexec(c, newer);
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK);
        PQclear(r);
        PQfinish(c);
    } else {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(where.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, newer, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Opening has to throw a StoreError whose text says why. Returning normally is recorded as a
    // failure, and an exception of another type is not caught here and fails the case as well.
    try {
        openStore(where);
        ADD_FAILURE() << "a newer schema was opened";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
}

// The parameter itself becomes the suffix of the case's name instead of an index. SetUp builds its
// database name from it, so the two kinds never share one.
INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& param) { return param.param; });

}  // namespace
}  // namespace server
