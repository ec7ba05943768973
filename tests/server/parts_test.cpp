// The server's small parts: names and keys, dates, the address limiter, SHA-256, the site's paths, the options.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/clock.h"
#include "server/names.h"
#include "server/options.h"
#include "server/rate_limit.h"
#include "server/static_site.h"

namespace server {
namespace {

TEST(Names, TheRulesOfANameAndAKey) {
    // The verdict is on the bytes of a UTF-8 name. Length counts UTF-16 units, of which 31 are
    // allowed, so a character outside the basic plane costs two: 30 letters and an emoji make 32
    // and are refused, 29 and an emoji make 31 and pass.
    struct Case {
        const char* name;
        bool taken;
    };
    // Some literals are split before a "b" because a hexadecimal escape swallows every hex digit
    // after it: "\xAEb" would be read as one escape, too large for a char.
    const Case cases[] = {
        {"Alice", true},
        {"Dana \xC3\x96", true},                                // Ö
        {"\xE6\xB3\xA1\xE6\xB3\xA1", true},                      // CJK
        {"1234567890123456789012345678901", true},               // 31
        {"12345678901234567890123456789012", false},             // 32
        {"123456789012345678901234567890\xF0\x9F\x98\x80", false},  // 30 + an emoji of two units
        {"12345678901234567890123456789\xF0\x9F\x98\x80", true},    // 29 + 2
        {"", false},
        {"   ", false},
        {"a\tb", false},
        {"a\nb", false},
        {"a\x7f", false},
        {"a\xC2\x85", false},         // NEL, a C1 control
        {"a\xE2\x80\xAE" "b", false},  // RIGHT-TO-LEFT OVERRIDE
        {"a\xE2\x81\xA6" "b", false},  // LEFT-TO-RIGHT ISOLATE
        {"a\xE2\x80\x8F", false},      // RIGHT-TO-LEFT MARK
        {"a\xE2\x80\xA8", false},      // LINE SEPARATOR
        {"\xC0\xAF", false},           // an overlong '/'
        {"\xED\xA0\x80", false},       // a surrogate
        {"\xFF", false},
        {"<script>alert(1)</script>", true},  // stored as given; the page escapes it
        {"Robert'); DROP TABLE names;--", true},
    };
    for (const Case& c : cases) EXPECT_EQ(nameProblem(c.name).empty(), c.taken) << c.name;
    // At six bits a character, 22 characters carry 132 bits and 21 only 126. Too long a key is
    // refused as well.
    EXPECT_TRUE(keyProblem("abcdefghijklmnopqrstuv").empty());
    EXPECT_FALSE(keyProblem("abcdefghijklmnopqrstu").empty());             // 21: under 128 bits
    EXPECT_FALSE(keyProblem(std::string(129, 'a')).empty());
    // This one has 22 characters, enough in length, so it is the '=' that is refused.
    EXPECT_FALSE(keyProblem("abcdefghijklmnopqrstu=").empty());
}

TEST(Dates, CalendarDatesOnly) {
    // 2024 is a leap year and 2023 is not, so the same day and month pass once and fail once.
    EXPECT_EQ(parseDate("2024-02-29"), 20240229u);
    EXPECT_EQ(parseDate("2023-02-29"), std::nullopt);
    EXPECT_EQ(parseDate("2024-13-01"), std::nullopt);
    // The fields have fixed widths, and the dashes are required.
    EXPECT_EQ(parseDate("2024-1-01"), std::nullopt);
    EXPECT_EQ(parseDate("20240101"), std::nullopt);
    // Subtracting one from the number would give 20240300, which is no date, so the step has to
    // know the months, leap years and the turn of the year.
    EXPECT_EQ(previousDate(20240301), 20240229u);
    EXPECT_EQ(previousDate(20240101), 20231231u);
    EXPECT_EQ(dateText(20240105), "2024-01-05");
    // The input is milliseconds since 1970 in UTC; its last three digits become the fraction.
    EXPECT_EQ(isoTime(1704067200123), "2024-01-01T00:00:00.123Z");
    Clock clock;
    EXPECT_TRUE(clock.fix("2024-01-02T03:04"));
    EXPECT_EQ(clock.today(), 20240102u);
    EXPECT_EQ(clock.secondsIntoDay(), 3 * 3600 + 4 * 60);
    // Hours end at 23, and the date and time must be joined by a 'T'. A refused text is reported
    // by the return value.
    EXPECT_FALSE(clock.fix("2024-01-02T24:00"));
    EXPECT_FALSE(clock.fix("2024-01-02 03:04"));
}

TEST(RateLimiter, ABurstThenTheRate) {
    RateLimiter limiter(60, 3);  // one a second after three
    // Time is passed in, so the test moves it by hand and needs no waiting.
    const auto t0 = RateLimiter::Clock::now();
    std::int32_t retry = 0;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("10.0.0.1", t0, retry));
    EXPECT_FALSE(limiter.allow("10.0.0.1", t0, retry));
    // The wait is in seconds: the bucket is empty and gains one token a second.
    EXPECT_EQ(retry, 1);
    EXPECT_TRUE(limiter.allow("10.0.0.2", t0, retry)) << "each address has its own bucket";
    // One second gives back exactly one token. This call takes it, so the next at the same moment
    // is refused.
    EXPECT_TRUE(limiter.allow("10.0.0.1", t0 + std::chrono::milliseconds(1000), retry));
    EXPECT_FALSE(limiter.allow("10.0.0.1", t0 + std::chrono::milliseconds(1000), retry));
    // A rate of zero means no limit, not that nothing is allowed.
    RateLimiter off(0, 0);
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(off.allow("10.0.0.1", t0, retry));
}

TEST(RateLimiter, TooManyAddressesForgetTheIdleOnes) {
    // The third argument caps the buckets kept, here at two.
    RateLimiter limiter(60, 1, 2);
    const auto t0 = RateLimiter::Clock::now();
    std::int32_t retry = 0;
    EXPECT_TRUE(limiter.allow("a", t0, retry));
    EXPECT_TRUE(limiter.allow("b", t0, retry));
    // Both buckets spent their only token at t0. Dropping one would hand its address a fresh
    // burst, so the newcomer is refused instead.
    EXPECT_FALSE(limiter.allow("c", t0, retry)) << "no bucket is full again yet";
    // After two seconds both buckets are full again. A full bucket is no different from a new one,
    // so it can be forgotten to make room.
    EXPECT_TRUE(limiter.allow("c", t0 + std::chrono::seconds(2), retry));
}

// Lays out a small site with a secret file beside it, outside the root that is served. The answers
// name a file rather than hold its bytes, so the cases compare paths.
class Site : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("quorble-site-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "site" / "icons");
        write(root / "site" / "index.html", "<!DOCTYPE html>");
        write(root / "site" / "quorble.wasm", "wasm");
        write(root / "site" / "quorble.wasm.br", "brotli");
        write(root / "site" / "icons" / "q.png", "png");
        write(root / "secret.txt", "secret");
        // A link inside the site that leads out of it: its path looks harmless, and only where it
        // points gives it away.
        std::filesystem::create_symlink(root / "secret.txt", root / "site" / "link.txt");
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    static void write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }
    Response get(const std::string& path, const std::string& encoding = "") {
        Request r;
        r.method = "GET";
        r.acceptEncoding = encoding;
        return StaticSite(root / "site").serve(r, path);
    }
    std::filesystem::path root;
};

TEST_F(Site, ServesItsFilesWithTheIsolationHeaders) {
    const Response index = get("/");
    EXPECT_EQ(index.status, 200);
    EXPECT_EQ(index.contentType, "text/html; charset=utf-8");
    EXPECT_EQ(std::filesystem::path(index.file).filename(), "index.html");
    const auto has = [](const Response& r, const std::string& name, const std::string& value) {
        return std::find(r.headers.begin(), r.headers.end(), std::pair{name, value}) != r.headers.end();
    };
    // Browsers need both headers together before they isolate a page, which shared memory, and so
    // WebAssembly threads, depends on.
    EXPECT_TRUE(has(index, "Cross-Origin-Opener-Policy", "same-origin"));
    EXPECT_TRUE(has(index, "Cross-Origin-Embedder-Policy", "require-corp"));
    EXPECT_EQ(get("/icons/q.png").status, 200);
}

TEST_F(Site, SendsTheCompressedFormToABrowserThatTakesIt) {
    // Only a Brotli form lies beside the file, so a browser that offers gzip alone gets the plain
    // one.
    const Response plain = get("/quorble.wasm", "gzip");
    EXPECT_EQ(std::filesystem::path(plain.file).filename(), "quorble.wasm");
    const Response brotli = get("/quorble.wasm", "gzip, deflate, br");
    EXPECT_EQ(std::filesystem::path(brotli.file).filename(), "quorble.wasm.br");
    // The type is that of the file asked for, not of its compressed form.
    EXPECT_EQ(brotli.contentType, "application/wasm");
    // A quality of zero means that the client does not accept the encoding, so finding "br" in the
    // header is not enough.
    EXPECT_EQ(get("/quorble.wasm", "br;q=0").file, plain.file);
}

TEST_F(Site, NothingOutsideTheRoot) {
    // The secret, the link and the icons directory do exist on disk, so their 404 comes from a
    // rule and not from a missing file. The answer is the same as for a file that is not there.
    for (const char* path : {"/../secret.txt", "/icons/../../secret.txt", "/%2e%2e/secret.txt", "/link.txt",
                             "/.hidden", "/icons/", "/missing.html", "/a\\b", "//etc/passwd"}) {
        EXPECT_EQ(get(path).status, 404) << path;
    }
}

TEST(Options, TheCommandLine) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
    };
    // A listening address needs a port of at most 65535, and 0 is accepted. An IPv6 host stands in
    // brackets, a database is required, and hide takes a name but no "player". The hide command
    // does without --listen.
    const Case cases[] = {
        {{"--listen", "127.0.0.1:0", "--db", "x.db"}, true},
        {{"--listen", "[::1]:8080", "--db", "postgresql:///q"}, true},
        {{"--listen", "127.0.0.1", "--db", "x.db"}, false},
        {{"--listen", "127.0.0.1:70000", "--db", "x.db"}, false},
        {{"--listen", "127.0.0.1:80"}, false},
        {{"--db", "x.db", "hide", "name", "Bob"}, true},
        {{"--db", "x.db", "hide", "player", "Bob"}, false},
        {{"--db", "x.db", "--threads", "0"}, false},
        {{"--db", "x.db", "--bogus"}, false},
    };
    for (const Case& c : cases) {
        // The program's name comes first, as in a real argv, so that the arguments start at index
        // 1.
        std::vector<const char*> argv{"quorble-server"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Options o;
        std::string error;
        EXPECT_EQ(parseOptions(int(argv.size()), argv.data(), o, error), c.ok) << c.args[0] << ' ' << error;
    }
    Options o;
    std::string error;
    const char* argv[] = {"quorble-server", "--listen", "[::1]:8080", "--db", "x.db"};
    ASSERT_TRUE(parseOptions(5, argv, o, error));
    // The brackets only separate the IPv6 address from its port and are not part of the host.
    EXPECT_EQ(o.host, "::1");
    EXPECT_EQ(o.port, 8080);
}

}  // namespace
}  // namespace server
