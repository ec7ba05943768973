// The API's calls, their refusals and their answers.
#include "server/api.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "replay/sha256.h"
#include "server/names.h"

namespace server {

namespace {

using nlohmann::json;

// Answers the score server's HTTP calls: submitted scores, board pages, info, health, metrics and
// the site. handle passes a request to route, which picks the call by path and method, and turns
// escaping exceptions into responses. answerLater is the asynchronous way in: for a plain board
// page it asks for the board's version, answers from cache_ if the page kept has that version, and
// otherwise gives the work to a worker. submit puts a score through its checks before the store
// sees it. Board pages are cached under a version read before the page, on both ways in.
constexpr std::int64_t DefaultPage = 20;
// The refusal text in boardAsk spells this limit out, so the two change together; info publishes
// the constant itself.
constexpr std::int64_t MostPage = 100;
constexpr std::int64_t MostOffset = 1000000000;
constexpr int MostDepth = 16;

const char* boardName(bool extreme) { return extreme ? "extreme" : "classic"; }

Response jsonResponse(int status, const json& body, Route route) {
    Response r;
    r.status = status;
    r.route = route;
    r.contentType = "application/json; charset=utf-8";
    // With the `replace` handler, text that is not valid UTF-8 gets replacement characters; the
    // default handler would throw while the answer is being built.
    r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    r.body += '\n';
    r.headers.emplace_back("Cache-Control", "no-store");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return r;
}

// A refusal: what the player reads, and the stable name that tools and the counters use.
Response refusal(int status, const std::string& reason, const std::string& text, Route route) {
    return jsonResponse(status, json{{"error", text}, {"refusal", reason}}, route);
}

// Deeper nesting than any request of ours needs is refused before parsing.
bool shallow(std::string_view text) {
    // Counts open brackets outside strings: 16 levels pass, and a 17th ends the scan. Brackets
    // inside a string, such as a name "[[[", do not count. Whether the text is JSON at all is left
    // to the parser that runs afterwards.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > MostDepth) return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding of a query's name or value ('+' is a space); false for a broken escape.
bool decodeComponent(std::string_view in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '+') {
            out += ' ';
        } else if (in[i] == '%') {
            if (i + 2 >= in.size()) return false;
            const int hi = hexValue(in[i + 1]);
            const int lo = hexValue(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += in[i];
        }
    }
    return true;
}

// The value of `name` in the query, decoded; nothing when absent. False in `ok` for a broken escape.
std::optional<std::string> queryValue(std::string_view query, std::string_view name, bool& ok) {
    // Returns the first item with the name, so "limit=5&limit=7" gives 5, and what follows the
    // match is not decoded. An item without '=' has an empty value. `ok` is set to false here but
    // not to true, so the caller starts it as true and can test it after several calls.
    std::size_t at = 0;
    while (at <= query.size() && !query.empty()) {
        std::size_t end = query.find('&', at);
        if (end == std::string_view::npos) end = query.size();
        const std::string_view item = query.substr(at, end - at);
        const std::size_t eq = item.find('=');
        std::string key;
        std::string value;
        if (!decodeComponent(item.substr(0, eq), key) ||
            (eq != std::string_view::npos && !decodeComponent(item.substr(eq + 1), value))) {
            ok = false;
            return std::nullopt;
        }
        if (key == name) return value;
        at = end + 1;
    }
    return std::nullopt;
}

// An absent value counts as success and leaves `out` at the default the caller put there. A
// present one must be a number from end to end: "20" is read, while "", "20x" and " 20" are
// refused, as is a number outside `least` to `most`.
bool parseCount(const std::optional<std::string>& text, std::int64_t least, std::int64_t most, std::int64_t& out) {
    if (!text) return true;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size() || value < least || value > most) return false;
    out = value;
    return true;
}

// The canonical text of an IPv4 or IPv6 address, or empty when it is neither.
std::string canonicalAddress(std::string_view text) {
    std::string s(text);
    s.erase(0, s.find_first_not_of(" \t"));
    s.erase(s.find_last_not_of(" \t") + 1);
    if (s.size() > 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
    unsigned char bytes[16];
    char out[INET6_ADDRSTRLEN];
    if (inet_pton(AF_INET, s.c_str(), bytes) == 1) return inet_ntop(AF_INET, bytes, out, sizeof out);
    if (inet_pton(AF_INET6, s.c_str(), bytes) == 1) {
        // An IPv4 client of a server listening on IPv6 arrives as ::ffff:a.b.c.d: it is counted as a.b.c.d.
        const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        if (std::equal(mapped, mapped + 12, bytes)) return inet_ntop(AF_INET, bytes + 12, out, sizeof out);
        return inet_ntop(AF_INET6, bytes, out, sizeof out);
    }
    return {};
}

// 503 busy: more requests wait for the workers than they take.
Response busy(Route route) {
    Response r = refusal(503, "busy", "the server is busy: try again in a moment", route);
    r.headers.emplace_back("Retry-After", "1");
    return r;
}

// Takes the page by shared pointer, so the cache and several answers can use one string without
// copying it here; `const` keeps it unchanged while they do. `no-cache` lets a browser store the
// page but makes it ask again before using it.
Response boardAnswer(std::shared_ptr<const std::string> body) {
    Response r;
    r.route = Route::Board;
    r.contentType = "application/json; charset=utf-8";
    r.sharedBody = std::move(body);
    r.headers.emplace_back("Cache-Control", "no-cache");
    r.headers.emplace_back("Access-Control-Allow-Origin", "*");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return r;
}

Response internalError(const char* what, Route route = Route::Other) {
    std::fprintf(stderr, "quorble-server: internal error: %s\n", what);
    return refusal(500, "internal", "internal error", route);
}

// quick spells the same prefix out for itself, so a change of path has to be made in both.
constexpr std::string_view BoardsPath = "/api/v1/boards/";

// A target's path and query.
std::pair<std::string_view, std::string_view> splitTarget(std::string_view target) {
    const std::size_t question = target.find('?');
    return {target.substr(0, question),
            question == std::string_view::npos ? std::string_view() : target.substr(question + 1)};
}

json entryJson(const Entry& e) {
    return json{{"rank", e.rank},   {"name", e.name}, {"score", e.score},           {"levels", e.levels},
                {"code", e.code},   {"game", e.gameKey}, {"when", isoTime(e.acceptedAtMs)}};
}

}  // namespace

// `options` is moved into options_, so the limiter reads its settings from the member. That needs
// options_ to be declared before limiter_ in the class, as members are initialised in the order of
// declaration.
Api::Api(Store& store, const Clock& clock, Metrics& metrics, ApiOptions options, Verifier verify)
    : store_(store),
      clock_(clock),
      metrics_(metrics),
      options_(std::move(options)),
      verify_(std::move(verify)),
      limiter_(options_.submitsPerMinute, options_.submitBurst) {
    // The proxies are brought to the form clientAddress gives its addresses, because the two are
    // compared as text.
    for (std::string& proxy : options_.trustedProxies) proxy = canonicalAddress(proxy);
    if (!options_.site.empty()) site_.emplace(options_.site);
}

Response Api::handle(const Request& request) {
    try {
        return route(request);
    } catch (const StoreError& e) {
        return storeFailure(e, Route::Other);
    } catch (const std::exception& e) {
        return internalError(e.what());
    } catch (...) {
        return internalError("an unknown exception");
    }
}

// True for info and metrics, and for boards while localReads() holds. health is left out, and it
// does ping the store. Prefixes are compared, so a query after the path makes no difference.
bool Api::quick(const Request& request) const {
    if (request.method != "GET" && request.method != "HEAD") return false;
    const std::string_view target = request.target;
    if (target.rfind("/api/v1/info", 0) == 0 || target.rfind("/metrics", 0) == 0) return true;
    return store_.localReads() && target.rfind("/api/v1/boards/", 0) == 0;
}

// Finds the address the rate limit counts by walking the forwarded list from its right end, where
// the nearest proxy appends. Take P and Q as listed proxies, P as the peer and the list "A, B, Q":
// P is listed, so Q is taken; Q is listed, so B is taken; B is not, so B is the client. A is just
// what B sent and is ignored. When the peer is no listed proxy, the list is not looked at.
std::string Api::clientAddress(const Request& request) const {
    std::string client = canonicalAddress(request.peer);
    if (client.empty()) client = request.peer;
    const auto trusted = [&](const std::string& a) {
        return std::find(options_.trustedProxies.begin(), options_.trustedProxies.end(), a) !=
               options_.trustedProxies.end();
    };
    std::string_view rest = request.forwardedFor;
    while (trusted(client) && !rest.empty()) {
        const std::size_t comma = rest.rfind(',');
        const std::string_view last = comma == std::string_view::npos ? rest : rest.substr(comma + 1);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
        const std::string named = canonicalAddress(last);
        if (named.empty()) break;  // not an address: the proxy itself stands for the client
        client = named;
    }
    return client;
}

// The response comes through `answer`, perhaps after this function has returned. The general way
// captures `request` by reference, so the request must live until it is answered. Board reads
// without `around` go a shorter way: the version is asked for first, and no worker is needed when
// the cached page has it.
void Api::answerLater(const Request& request, const Lent& lent, std::function<void(Response)> answer) {
    const auto [path, query] = splitTarget(request.target);
    std::optional<BoardAsk> ask;
    if (lent.versions != nullptr && (request.method == "GET" || request.method == "HEAD") &&
        path.substr(0, BoardsPath.size()) == BoardsPath) {
        const std::string_view rest = path.substr(BoardsPath.size());
        const std::size_t slash = rest.find('/');
        if (slash != std::string_view::npos) {
            auto asked = boardAsk(rest.substr(0, slash), rest.substr(slash + 1), query);
            // A read with `around` needs the store to find a rank first, so it goes the general
            // way. So does a request that boardAsk refused: its Response is dropped here and built
            // again by handle.
            if (BoardAsk* a = std::get_if<BoardAsk>(&asked); a != nullptr && !a->around) ask = std::move(*a);
        }
    }
    if (!ask) {
        // Everything else, refusals of board reads included, is answered as handle() answers it.
        if (!lent.onWorker([this, &request, answer] { answer(handle(request)); })) answer(busy(Route::Other));
        return;
    }
    const BoardCache::Key key = ask->key;
    lent.versions->read(key.date, key.extreme, [this, key, onWorker = lent.onWorker, answer = std::move(answer)](
                                                   std::int64_t version, const StoreError* failure) {
        Response r;
        try {
            if (failure != nullptr) {
                r = storeFailure(*failure, Route::Board);
            } else if (std::shared_ptr<const std::string> body = cache_.find(key, version)) {
                // The version was read after this request came, and before the page that is kept under it.
                r = boardAnswer(std::move(body));
            } else if (onWorker([this, key, version, answer] {
                           Response page;
                           // An exception has to become an answer here, or the request would get
                           // none. Failures of the store's page read are already turned into
                           // answers inside boardPage.
                           try {
                               page = boardPage(key, version);
                           } catch (const std::exception& e) {
                               page = internalError(e.what(), Route::Board);
                           }
                           answer(std::move(page));
                       })) {
                // The worker has taken over the duty to answer; going on would answer twice.
                return;
            } else {
                // onWorker did not take the job. Its lambda was given a copy of `answer`, so the
                // one called below is still usable.
                r = busy(Route::Board);
            }
        } catch (const std::exception& e) {
            r = internalError(e.what(), Route::Board);
        }
        answer(std::move(r));
    });
}

Response Api::route(const Request& request) {
    const auto [path, query] = splitTarget(request.target);
    const bool get = request.method == "GET" || request.method == "HEAD";
    const auto only = [&](const char* allowed, Route route) {
        Response r = refusal(405, "method", std::string("this call takes ") + allowed + " only", route);
        r.headers.emplace_back("Allow", allowed);
        return r;
    };

    if (path == "/api/v1/scores") {
        return request.method == "POST" ? submit(request) : only("POST", Route::Submit);
    }
    if (path.substr(0, BoardsPath.size()) == BoardsPath) {
        const std::string_view rest = path.substr(BoardsPath.size());
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) {
            return refusal(404, "no-such-call", "a board is /api/v1/boards/YYYY-MM-DD/classic or extreme",
                           Route::Board);
        }
        if (!get) return only("GET", Route::Board);
        auto ask = boardAsk(rest.substr(0, slash), rest.substr(slash + 1), query);
        if (Response* refused = std::get_if<Response>(&ask)) return std::move(*refused);
        return board(std::get<BoardAsk>(std::move(ask)));
    }
    if (path == "/api/v1/info") return get ? info() : only("GET", Route::Info);
    if (path == "/health") return get ? health() : only("GET", Route::Health);
    if (path == "/metrics") {
        if (!get) return only("GET", Route::Metrics);
        Response r;
        r.route = Route::Metrics;
        r.contentType = "text/plain; version=0.0.4; charset=utf-8";
        r.body = metrics_.text();
        return r;
    }
    // Comes after the known calls and before the site, so a mistyped API call gets a JSON refusal
    // instead of a page.
    if (path.substr(0, 5) == "/api/" || path == "/api") {
        return refusal(404, "no-such-call", "there is no such call (see /api/v1/info)", Route::Other);
    }
    if (site_) return site_->serve(request, std::string(path));
    Response r;
    r.status = 404;
    r.contentType = "text/plain; charset=utf-8";
    r.body = "Not found\n";
    return r;
}

// The first check that fails gives the answer: the limiter, the JSON, key and name, the replay,
// then the date, which is known only from the replay. A refused body still uses up one of its
// address's submits, because the limiter comes first. The score, level, date and mode kept come
// from the verdict, so the body has no way to state them.
Response Api::submit(const Request& request) {
    const auto refuse = [&](int status, const std::string& reason, const std::string& text) {
        metrics_.refused(reason);
        return refusal(status, reason, text, Route::Submit);
    };
    std::int32_t retryAfter = 0;
    if (!limiter_.allow(clientAddress(request), RateLimiter::Clock::now(), retryAfter)) {
        Response r = refuse(429, "rate-limited", "too many scores from this address: try again in " +
                                                    std::to_string(retryAfter) + " s");
        r.headers.emplace_back("Retry-After", std::to_string(retryAfter));
        return r;
    }
    // Parsing runs without exceptions: malformed text gives a discarded value, as does text nested
    // too deeply, and both end in the same 400.
    const json body =
        shallow(request.body) ? json::parse(request.body, nullptr, false) : json(json::value_t::discarded);
    if (body.is_discarded() || !body.is_object()) {
        return refuse(400, "bad-json", "the body must be a JSON object: {\"code\": ..., \"name\": ..., \"key\": ...}");
    }
    // After this loop the three fields are known to be strings, which the lookups and get_ref
    // calls below need.
    for (const char* field : {"code", "name", "key"}) {
        const auto it = body.find(field);
        if (it == body.end() || !it->is_string()) {
            return refuse(400, "bad-request", std::string("the body has no text \"") + field + "\"");
        }
    }
    const std::string& code = body["code"].get_ref<const std::string&>();
    const std::string& name = body["name"].get_ref<const std::string&>();
    const std::string& key = body["key"].get_ref<const std::string&>();
    if (const std::string problem = keyProblem(key); !problem.empty()) return refuse(422, "bad-key", problem);
    if (const std::string problem = nameProblem(name); !problem.empty()) return refuse(422, "bad-name", problem);

    // Read once, so the verifier and the date window below judge by the same day even when
    // midnight passes in between.
    const std::uint32_t today = clock_.today();
    const replay::Verdict verdict = verify_(code, today);
    if (!verdict.boardOk) {
        const std::string reason = verdict.refusal == replay::Refusal::None ? "unreadable"
                                                                            : replay::refusalName(verdict.refusal);
        return refuse(422, reason,
                      verdict.reason.empty() ? "this game may not stand on the daily board" : verdict.reason);
    }
    const std::uint32_t yesterday = previousDate(today);
    // With a grace of 7200 seconds, yesterday's game is taken at 01:59:59 (7199 seconds) and
    // refused from 02:00:00 on, which the message below shows as 2:00. Its division drops a part
    // of an hour, so the text suits whole hours.
    const bool late = verdict.date == yesterday && clock_.secondsIntoDay() < options_.yesterdayGraceSeconds;
    if (verdict.date != today && !late) {
        return refuse(422, "closed",
                      "the board of " + dateText(verdict.date) + " is closed: the server takes the games of " +
                          dateText(today) + ", and those of the day before until " +
                          std::to_string(options_.yesterdayGraceSeconds / 3600) + ":00 UTC");
    }

    Submission s;
    s.gameKey = verdict.gameKey;
    s.date = verdict.date;
    s.extreme = verdict.extreme;
    s.score = verdict.score;
    s.levels = verdict.level;
    s.moves = static_cast<std::int64_t>(verdict.moves);
    s.code = code;
    s.name = name;
    // The store is given the hash and not the key; equal keys give equal hashes, so the same key
    // can be recognised again.
    s.keyHash = replay::sha256Hex(key);
    s.acceptedAtMs = Clock::nowMs();
    SubmitResult result;
    try {
        result = store_.submit(s);
    } catch (const StoreError& e) {
        return storeFailure(e, Route::Submit);
    }
    using Status = SubmitResult::Status;
    if (result.status == Status::NameTaken) {
        return refuse(409, "name-taken", "the name \"" + name + "\" belongs to another player: choose another name");
    }
    if (result.status == Status::NameHidden) {
        return refuse(403, "name-hidden", "the name \"" + name + "\" has been taken off the boards");
    }
    // A result that added nothing but was not refused is still a success, told apart by 200
    // instead of 201 and by the field `added`.
    const bool added = result.status == Status::Added;
    metrics_.accepted(s.extreme, added);
    json answer{{"score", result.score},
                {"entryScore", result.entryScore},
                {"name", result.name},
                {"date", dateText(s.date)},
                {"board", boardName(s.extreme)},
                {"game", s.gameKey},
                {"added", added}};
    answer["rank"] = result.rank > 0 ? json(result.rank) : json(nullptr);
    return jsonResponse(added ? 201 : 200, answer, Route::Submit);
}

std::variant<Api::BoardAsk, Response> Api::boardAsk(std::string_view date, std::string_view mode,
                                                   std::string_view query) const {
    const std::optional<std::uint32_t> day = parseDate(date);
    if (!day) return refusal(400, "bad-date", "the date must be a calendar date as YYYY-MM-DD", Route::Board);
    if (mode != "classic" && mode != "extreme") {
        return refusal(404, "no-such-board", "the boards are classic and extreme", Route::Board);
    }
    bool ok = true;
    std::int64_t limit = DefaultPage;
    std::int64_t offset = 0;
    std::optional<std::string> around = queryValue(query, "around", ok);
    // queryValue reports a broken escape through `ok` and returns nothing, which parseCount takes
    // for an absent value; that is why `ok` is tested again at the end. "limit=0" fails the range,
    // while a missing limit keeps 20.
    if (!ok || !parseCount(queryValue(query, "limit", ok), 1, MostPage, limit) ||
        !parseCount(queryValue(query, "offset", ok), 0, MostOffset, offset) || !ok) {
        return refusal(400, "bad-query", "limit is 1 to 100 and offset 0 or more", Route::Board);
    }
    return BoardAsk{BoardCache::Key{*day, mode == "extreme", offset, limit}, std::move(around)};
}

Response Api::board(BoardAsk ask) {
    BoardCache::Key& key = ask.key;
    try {
        if (ask.around) {
            const std::optional<std::int64_t> rank = store_.rankOf(key.date, key.extreme, *ask.around);
            if (!rank) return refusal(404, "not-on-board", "that name has no entry on this board", Route::Board);
            // Puts the name near the middle of its page and replaces an offset that was asked for.
            // Rank 50 with limit 20 gives 50 - 1 - 10 = 39, a page of places 40 to 59; rank 3
            // would give -8 and is held at 0.
            key.offset = std::max<std::int64_t>(0, *rank - 1 - key.limit / 2);
        }
        // A store across the network is asked once for all the reads of one board waiting at that moment.
        const auto read = [&] { return store_.boardVersion(key.date, key.extreme); };
        const std::int64_t version = store_.localReads() ? read() : cache_.freshVersion(key.date, key.extreme, read);
        return boardPage(key, version);
    } catch (const StoreError& e) {
        return storeFailure(e, Route::Board);
    }
}

// `version` must have been read before this call. If a score arrives between that read and the
// page's, the newer page is kept under the older version, and a later reader that sees the new
// version reads again. The other way round, an old page could be kept under the new version and be
// served until the next change.
Response Api::boardPage(const BoardCache::Key& key, std::int64_t version) {
    std::shared_ptr<const std::string> body = cache_.find(key, version);
    if (body) return boardAnswer(std::move(body));
    try {
        const BoardPage page = store_.board(key.date, key.extreme, key.offset, key.limit);
        json entries = json::array();
        for (const Entry& e : page.entries) entries.push_back(entryJson(e));
        const json answer{{"date", dateText(key.date)}, {"board", boardName(key.extreme)},
                          {"total", page.total},        {"offset", key.offset},
                          {"limit", key.limit},         {"entries", std::move(entries)}};
        body = std::make_shared<const std::string>(answer.dump(-1, ' ', false, json::error_handler_t::replace) + '\n');
        cache_.keep(key, version, body);
        return boardAnswer(std::move(body));
    } catch (const StoreError& e) {
        return storeFailure(e, Route::Board);
    }
}

Response Api::info() const {
    // The page limit and the submit rate are the same values the checks use, so a client reads
    // what is really enforced.
    const json answer{{"api", 1},
                      {"server", "quorble-server"},
                      {"version", QUORBLE_SERVER_VERSION},
                      {"today", dateText(clock_.today())},
                      {"boards", {"classic", "extreme"}},
                      {"limits",
                       {{"bodyBytes", MaxBodyBytes},
                        {"nameLength", MaxNameUnits},
                        {"boardPage", MostPage},
                        {"submitsPerMinute", options_.submitsPerMinute}}}};
    Response r = jsonResponse(200, answer, Route::Info);
    r.headers.emplace_back("Access-Control-Allow-Origin", "*");
    return r;
}

Response Api::health() {
    try {
        // Reaches through to the store, so the call gives 503 when the ping throws a StoreError;
        // its cause is logged and not sent.
        store_.ping();
        return jsonResponse(200, json{{"status", "ok"}}, Route::Health);
    } catch (const StoreError& e) {
        std::fprintf(stderr, "quorble-server: health: %s\n", e.what());
        return jsonResponse(503, json{{"status", "unavailable"}}, Route::Health);
    }
}

// Logs the cause, counts it by kind and picks the answer: 503 where trying again later may help,
// 500 for the rest. The Internal case leaves the switch for the common end, which also takes a
// value outside the enumeration.
Response Api::storeFailure(const StoreError& e, Route route) {
    std::fprintf(stderr, "quorble-server: store: %s\n", e.what());
    switch (e.kind()) {
    case StoreError::Kind::Full:
        metrics_.storeError("full");
        return refusal(503, "store-full", "the score board cannot keep scores now (its storage is full); nothing was "
                                         "kept: try again later", route);
    case StoreError::Kind::Unavailable:
        metrics_.storeError("unavailable");
        return refusal(503, "unavailable", "the score board is not available now; nothing was kept: try again later",
                       route);
    case StoreError::Kind::Internal:
        break;
    }
    metrics_.storeError("internal");
    return refusal(500, "internal", "internal error", route);
}

}  // namespace server
