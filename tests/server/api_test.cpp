// The handler with a verifier whose verdicts the test chooses: which days are taken, the client's address behind a
// proxy, the board cache across processes, board reads answered after an asynchronous version read, and the
// answers when the store fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "server/api.h"

namespace server {
namespace {

using nlohmann::json;

// Verdicts by code: "daily:DATE:SCORE" is a finished daily game of that date and score, anything else is unreadable.
replay::Verdict fakeVerify(std::string_view code, std::uint32_t today) {
    // The verdict starts with the defaults of its type, and an unreadable code returns with only
    // its reason filled in. The fields set further down thus mark how far a code came.
    replay::Verdict v;
    unsigned date = 0;
    int score = 0;
    // The view is copied into a string because sscanf needs a terminating null, which a
    // string_view does not promise. Both numbers must convert: "daily:20240102" gives 1 and is
    // unreadable, "daily:20240102:10" gives 2.
    if (std::sscanf(std::string(code).c_str(), "daily:%u:%d", &date, &score) != 2) {
        v.reason = "not a share code";
        return v;
    }
    v.replays = true;
    v.version = 2;
    v.date = date;
    v.score = score;
    v.level = 1;
    v.ended = true;
    // The whole code serves as the game's key, so posting the same text twice is the same game to
    // the store, and another score makes another game.
    v.gameKey = std::string(code);
    // Dates are numbers of the form YYYYMMDD, so comparing them compares days: 20240103 > 20240102
    // is tomorrow. Such a game does replay, but it returns before boardOk is set.
    if (date > today) {
        v.refusal = replay::Refusal::FutureDate;
        v.reason = "its date lies after today";
        return v;
    }
    v.boardOk = true;
    v.refusal = replay::Refusal::None;
    return v;
}

// A store that fails as the database would when it is gone.
class GoneStore final : public Store {
public:
    // The calls that would touch the data throw, and only describe() returns, so a request that
    // gets past the handler's own checks to the store meets the failure.
    SubmitResult submit(const Submission&) override { throw gone(); }
    std::int64_t boardVersion(std::uint32_t, bool) override { throw gone(); }
    BoardPage board(std::uint32_t, bool, std::int64_t, std::int64_t) override { throw gone(); }
    std::optional<std::int64_t> rankOf(std::uint32_t, bool, const std::string&) override { throw gone(); }
    bool hide(const HideRequest&) override { throw gone(); }
    void ping() override { throw gone(); }
    std::string describe() const override { return "gone"; }

private:
    static StoreError gone() {
        // The message carries a path with the word "secret", which the tests look for in the
        // answers to learn whether the store's own text reached the client.
        return StoreError(StoreError::Kind::Unavailable, "connection to server on socket /secret/path failed");
    }
};

// Holds what an Api works on: a store on disk, a clock and the metrics. An Api borrows them, so a
// test may move the clock or read the metrics after building one, and two of them can share one
// store. The fixture must therefore outlive its Apis.
class ApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart. Cases within one process
        // use the same path one after another, so the directory is emptied before use.
        dir = std::filesystem::temp_directory_path() / ("quorble-api-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        store = openStore((dir / "scores.db").string());
        // Pins the day to 20240102 at 01:00. The dates in the cases are chosen around this moment,
        // and a case stops here if the clock refuses the text.
        ASSERT_TRUE(clock.fix("2024-01-02T01:00"));
    }
    void TearDown() override {
        // The store is closed before its files are deleted.
        store.reset();
        std::filesystem::remove_all(dir);
    }
    Api api(ApiOptions options = {}) {
        options.submitsPerMinute = 0;
        return Api(*store, clock, metrics, options, fakeVerify);
    }
    static Request post(const std::string& code, const std::string& name = "Alice",
                        const std::string& key = "aaaaaaaaaaaaaaaaaaaaaaaaaa") {
        Request r;
        r.method = "POST";
        r.target = "/api/v1/scores";
        r.peer = "127.0.0.1";
        r.body = json{{"code", code}, {"name", name}, {"key", key}}.dump();
        return r;
    }
    static Request get(const std::string& target) {
        Request r;
        r.method = "GET";
        r.target = target;
        r.peer = "127.0.0.1";
        return r;
    }
    // Parsing throws on text that is not JSON, which fails the case that asked.
    static json body(const Response& r) { return json::parse(r.text()); }

    std::filesystem::path dir;
    std::unique_ptr<Store> store;
    Clock clock;
    Metrics metrics;
};

TEST_F(ApiTest, TodaysGamesAndYesterdaysForAFewHours) {
    Api a = api();
    EXPECT_EQ(a.handle(post("daily:20240102:10")).status, 201);
    EXPECT_EQ(a.handle(post("daily:20240101:10")).status, 201) << "01:00 is within the grace of yesterday's board";
    // Two days back, over the turn of the year: this board is closed even at 01:00, when
    // yesterday's still takes games.
    const Response old = a.handle(post("daily:20231231:10"));
    EXPECT_EQ(old.status, 422);
    EXPECT_EQ(body(old)["refusal"], "closed");
    // The same Api sees the new time. At 05:00 the grace for yesterday has run out, so it ends
    // somewhere after 01:00 and no later than this.
    ASSERT_TRUE(clock.fix("2024-01-02T05:00"));
    // A score not sent before makes this a new game, so the refusal is about the day and not about
    // a repeated code.
    EXPECT_EQ(body(a.handle(post("daily:20240101:20")))["refusal"], "closed");
    EXPECT_EQ(body(a.handle(post("daily:20240103:20")))["refusal"], "future-date");
}

TEST_F(ApiTest, TheBoardAnswersWithRanksPagesAndThePlaceOfAName) {
    Api a = api();
    // Scores rise from 100 to 1200, so each game goes straight to rank 1 and pushes the others
    // down. At the end P12 leads and player n stands at rank 13 - n.
    for (int i = 1; i <= 12; ++i) {
        const std::string name = "P" + std::to_string(i);
        const Response r = a.handle(post("daily:20240102:" + std::to_string(100 * i), name,
                                         "key-of-player-number-" + std::to_string(i)));
        ASSERT_EQ(r.status, 201) << r.body;
        EXPECT_EQ(body(r)["rank"], 1);
    }
    // The offset counts rows from zero: 2 skips P12 and P11, so the page opens with rank 3, P10
    // with 1000 points. The total counts the whole board, not the page.
    json page = body(a.handle(get("/api/v1/boards/2024-01-02/classic?limit=3&offset=2")));
    EXPECT_EQ(page["total"], 12);
    ASSERT_EQ(page["entries"].size(), 3u);
    EXPECT_EQ(page["entries"][0]["rank"], 3);
    EXPECT_EQ(page["entries"][0]["name"], "P10");
    EXPECT_EQ(page["entries"][0]["score"], 1000);
    EXPECT_EQ(page["entries"][0]["code"], "daily:20240102:1000");
    // The name is put in the middle of the page: rank 11 is row 10 from zero, less the two rows
    // before it gives offset 8. The board ends at 12, and the window is not moved up to fill the
    // page.
    page = body(a.handle(get("/api/v1/boards/2024-01-02/classic?around=P2&limit=5")));
    EXPECT_EQ(page["offset"], 8) << "P2 is 11th: the rows 9 to 13";
    EXPECT_EQ(page["entries"][2]["name"], "P2");
    // One broken rule in each: a day the calendar lacks, a limit below 1 and above 100, a negative
    // offset, a letter after the digits, and a percent escape that is not hexadecimal. Those
    // starting with '?' are joined to a valid board.
    for (const char* bad : {"/api/v1/boards/2024-02-30/classic", "?limit=0", "?limit=101", "?offset=-1", "?limit=1x",
                            "?around=%zz"}) {
        const std::string target = bad[0] == '?' ? "/api/v1/boards/2024-01-02/classic" + std::string(bad) : bad;
        EXPECT_EQ(a.handle(get(target)).status, 400) << target;
    }
    // A malformed date is a bad request, but a rule set or a name that does not exist is not
    // found.
    EXPECT_EQ(a.handle(get("/api/v1/boards/2024-01-02/puzzle")).status, 404);
    EXPECT_EQ(a.handle(get("/api/v1/boards/2024-01-02/classic?around=Nobody")).status, 404);
    EXPECT_EQ(a.handle(get("/api/v1/boards/2023-05-05/extreme")).status, 200) << "a day without games is empty";
}

TEST_F(ApiTest, TwoProcessesOnOneStoreServeOneBoard) {
    // Each Api keeps its own cache, as two processes would; a change through one shows at once in the other.
    Api first = api();
    Api second = api();
    const std::string board = "/api/v1/boards/2024-01-02/classic";
    first.handle(post("daily:20240102:100", "Alice"));
    // From here the second Api has served a page with one entry, which the changes below make
    // stale.
    EXPECT_EQ(body(second.handle(get(board)))["total"], 1);
    second.handle(post("daily:20240102:300", "Bob", "bbbbbbbbbbbbbbbbbbbbbbbbbbbb"));
    const json seen = body(first.handle(get(board)));
    EXPECT_EQ(seen["total"], 2);
    EXPECT_EQ(seen["entries"][0]["name"], "Bob");
    // This goes to the store past both Apis, so nothing tells them directly. The board's version
    // in the store, which hiding raises, is how they can notice.
    store->hide({HideRequest::What::Name, "Bob", true});  // the operator's command, a third process
    EXPECT_EQ(body(first.handle(get(board)))["entries"][0]["name"], "Alice");
    EXPECT_EQ(body(second.handle(get(board)))["entries"][0]["name"], "Alice");
}

TEST_F(ApiTest, ABoardReadAnswersAfterItsVersionFromTheCacheOrAWorker) {
    // A reader of versions whose reads the test answers, and workers that run when the test says.
    struct HeldReader final : VersionReader {
        // Callbacks pile up unanswered until the test calls one. The list is never emptied, so its
        // size also counts the version reads so far.
        std::vector<Done> asked;
        void read(std::uint32_t, bool, Done done) override { asked.push_back(std::move(done)); }
    } reader;
    std::vector<std::function<void()>> jobs;
    bool workersFree = true;
    // Returns whether the job was taken. A refused job is not kept, so the caller has to answer
    // the request itself. The flag is captured by reference, so the test can switch it midway.
    const Lent lent{[&](std::function<void()> job) {
                        if (workersFree) jobs.push_back(std::move(job));
                        return workersFree;
                    },
                    &reader};
    const auto runJobs = [&] {
        // Jobs run in the order they were queued, which fixes the order of the answers checked at
        // the end.
        for (std::size_t i = 0; i < jobs.size(); ++i) jobs[i]();
        jobs.clear();
    };
    Api a = api();
    ASSERT_EQ(a.handle(post("daily:20240102:100", "Alice")).status, 201);
    const std::int64_t version = store->boardVersion(20240102, false);
    std::vector<Response> answers;
    const Request read = get("/api/v1/boards/2024-01-02/classic");
    const auto ask = [&](const Request& r) {
        // Answers are appended as they arrive, so an index into the list is the order of
        // completion.
        a.answerLater(r, lent, [&](Response answer) { answers.push_back(std::move(answer)); });
    };

    ask(read);
    ASSERT_EQ(reader.asked.size(), 1u);
    EXPECT_TRUE(answers.empty() && jobs.empty()) << "answered before its version";
    // A null error means that the version was read.
    reader.asked.back()(version, nullptr);
    EXPECT_EQ(jobs.size(), 1u) << "a page the cache lacks is read on a worker";
    runJobs();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(body(answers[0])["entries"][0]["name"], "Alice");

    ask(read);
    reader.asked.back()(version, nullptr);
    ASSERT_EQ(answers.size(), 2u) << "the same version is the kept page, at once";
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(answers[1].sharedBody, answers[0].sharedBody);

    // Another process changed the board: the next version the reader finds is another page.
    ASSERT_EQ(a.handle(post("daily:20240102:300", "Bob", "bbbbbbbbbbbbbbbbbbbbbbbbbbbb")).status, 201);
    ask(read);
    // The version is read again after Bob's game. Handing over the earlier one would stand for a
    // board that had not changed.
    reader.asked.back()(store->boardVersion(20240102, false), nullptr);
    runJobs();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(body(answers[2])["entries"][0]["name"], "Bob");

    const StoreError gone(StoreError::Kind::Unavailable, "connection to server on socket /secret/path failed");
    ask(read);
    // The error comes as a pointer and the version beside it means nothing. The answer follows at
    // once, without a job.
    reader.asked.back()(0, &gone);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[3].status, 503);
    EXPECT_EQ(answers[3].text().find("secret"), std::string::npos);

    workersFree = false;
    // A limit not asked for before makes this a page the cache lacks, so a worker is needed and
    // none is free. The client gets a refusal instead of waiting.
    const Request other = get("/api/v1/boards/2024-01-02/classic?limit=5");
    ask(other);
    reader.asked.back()(store->boardVersion(20240102, false), nullptr);
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_EQ(body(answers[4])["refusal"], "busy");
    workersFree = true;

    // A name's place needs its rank, and the rest is not a board's page: handle() on a worker, without the reader.
    const std::size_t reads = reader.asked.size();
    const Request around = get("/api/v1/boards/2024-01-02/classic?around=Alice");
    const Request refused = get("/api/v1/boards/2024-02-30/classic");
    const Request submit = post("daily:20240102:500", "Carol", "cccccccccccccccccccccccccccc");
    // The three requests are named variables that outlive the jobs run below.
    for (const Request* r : {&around, &refused, &submit}) ask(*r);
    EXPECT_EQ(reader.asked.size(), reads);
    runJobs();
    ASSERT_EQ(answers.size(), 8u);
    // Bob has 300 and Alice 100, so she is second. The jobs run in order, so this page is read
    // before Carol's 500 points are stored; afterwards Alice would be third.
    EXPECT_EQ(body(answers[5])["entries"][1]["name"], "Alice");
    EXPECT_EQ(answers[6].status, 400);
    EXPECT_EQ(answers[7].status, 201);
}

TEST_F(ApiTest, TheClientBehindATrustedProxy) {
    ApiOptions options;
    options.trustedProxies = {"127.0.0.1", "::1"};
    Api a = api(options);
    Request r = get("/");
    // The list is read from its right end, where the nearest proxy adds what it saw. Entries
    // further left may have been written by the client, so the first address that is not a trusted
    // proxy is taken.
    r.forwardedFor = "203.0.113.7, 198.51.100.2";
    EXPECT_EQ(a.clientAddress(r), "198.51.100.2") << "the address the proxy itself saw";
    // The last entry is itself a trusted proxy, so the search goes one further left.
    r.forwardedFor = "203.0.113.7, ::1";
    EXPECT_EQ(a.clientAddress(r), "203.0.113.7") << "proxies in a row";
    // The mapped form is reduced to plain IPv4, so one client has one address however it
    // connected.
    r.forwardedFor = "::ffff:203.0.113.9";
    EXPECT_EQ(a.clientAddress(r), "203.0.113.9") << "an IPv4 client through IPv6";
    // With nothing readable in the header the peer's own address stands.
    r.forwardedFor = "not an address";
    EXPECT_EQ(a.clientAddress(r), "127.0.0.1");
    r.peer = "192.0.2.1";
    r.forwardedFor = "203.0.113.7";
    EXPECT_EQ(a.clientAddress(r), "192.0.2.1") << "an untrusted peer's header is not believed";
    // The default options name no proxies, so even a loopback peer's header is ignored.
    Api untrusting = api();
    r.peer = "127.0.0.1";
    EXPECT_EQ(untrusting.clientAddress(r), "127.0.0.1");
}

TEST_F(ApiTest, SubmitsPerAddress) {
    ApiOptions options;
    options.submitsPerMinute = 1;
    options.submitBurst = 2;
    // Built directly, because api() would set the limit to zero. The burst of 2 lets two games
    // through, and the next token is a minute away, so the third is refused.
    Api a(*store, clock, metrics, options, fakeVerify);
    EXPECT_EQ(a.handle(post("daily:20240102:1")).status, 201);
    EXPECT_EQ(a.handle(post("daily:20240102:2")).status, 201);
    const Response limited = a.handle(post("daily:20240102:3"));
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(body(limited)["refusal"], "rate-limited");
    Request other = post("daily:20240102:4", "Bob", "bbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    other.peer = "127.0.0.2";
    EXPECT_EQ(a.handle(other).status, 201);
    EXPECT_NE(metrics.text().find("quorble_scores_refused_total{reason=\"rate-limited\"} 1"), std::string::npos);
}

TEST_F(ApiTest, AFailingStoreIs503AndSaysNothingOfTheInside) {
    GoneStore gone;
    ApiOptions options;
    options.submitsPerMinute = 0;
    Api a(gone, clock, metrics, options, fakeVerify);
    // A submission, a board read and the health check each have to reach the store to be answered.
    // If /health did not ask it, it would report 200 here.
    for (const Request& r : {post("daily:20240102:1"), get("/api/v1/boards/2024-01-02/classic"), get("/health")}) {
        const Response answer = a.handle(r);
        EXPECT_EQ(answer.status, 503) << r.target;
        EXPECT_EQ(answer.text().find("secret"), std::string::npos) << answer.text();
    }
}

TEST_F(ApiTest, CallsAndMethods) {
    Api a = api();
    // A known path with the wrong method is 405, while a path outside the API is 404.
    EXPECT_EQ(a.handle(get("/api/v1/scores")).status, 405);
    Request put = get("/api/v1/boards/2024-01-02/classic");
    put.method = "DELETE";
    EXPECT_EQ(a.handle(put).status, 405);
    EXPECT_EQ(a.handle(get("/api/v2/scores")).status, 404);
    EXPECT_EQ(a.handle(get("/index.html")).status, 404) << "no site was given";
    const json info = body(a.handle(get("/api/v1/info")));
    EXPECT_EQ(info["api"], 1);
    // The day comes from the fixed clock, not from the machine.
    EXPECT_EQ(info["today"], "2024-01-02");
    EXPECT_EQ(a.handle(get("/health")).status, 200);
    EXPECT_NE(a.handle(get("/metrics")).body.find("quorble_requests_total"), std::string::npos);
}

}  // namespace
}  // namespace server
