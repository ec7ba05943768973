// The statements both stores run, the operations written once over them, the connection pool and the migrations.
#include "server/store/sql.h"

#include <charconv>

namespace server::sql {

namespace {

// The rank order everywhere: the higher score first, then the earlier game (the lower id).
const char* const Texts[] = {
    // FindGame: game_key -> id, score, hidden, day, extreme, name_id, name
    "SELECT g.id, g.score, g.hidden, g.day, g.extreme, g.name_id, n.name FROM games g JOIN names n ON n.id = g.name_id"
    " WHERE g.game_key = ?1",
    // FindName: name -> id, hidden, key_hash
    "SELECT n.id, n.hidden, p.key_hash FROM names n JOIN players p ON p.id = n.player_id WHERE n.name = ?1",
    // AddPlayer: key_hash, now
    "INSERT INTO players (key_hash, created_at) VALUES (?1, ?2) ON CONFLICT (key_hash) DO NOTHING",
    // FindPlayer: key_hash -> id
    "SELECT id FROM players WHERE key_hash = ?1",
    // AddName: name, player_id, now -> id (nothing when the name was taken meanwhile)
    "INSERT INTO names (name, player_id, hidden, created_at) VALUES (?1, ?2, 0, ?3) ON CONFLICT (name) DO NOTHING"
    " RETURNING id",
    // AddGame: game_key, day, extreme, score, levels, moves, code, name_id, now -> id
    "INSERT INTO games (game_key, day, extreme, score, levels, moves, code, name_id, hidden, accepted_at)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 0, ?9) ON CONFLICT (game_key) DO NOTHING RETURNING id",
    // PutEntry: day, extreme, name_id, game_id, score -> game_id when the entry changed
    "INSERT INTO entries (day, extreme, name_id, game_id, score) VALUES (?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT (day, extreme, name_id) DO UPDATE SET game_id = excluded.game_id, score = excluded.score"
    " WHERE excluded.score > entries.score RETURNING game_id",
    // BumpBoard: day, extreme
    "INSERT INTO boards (day, extreme, version) VALUES (?1, ?2, 1)"
    " ON CONFLICT (day, extreme) DO UPDATE SET version = boards.version + 1",
    // EntryOfNameId: day, extreme, name_id -> score, game_id
    "SELECT score, game_id FROM entries WHERE day = ?1 AND extreme = ?2 AND name_id = ?3",
    // CountBetter: day, extreme, score, game_id -> the entries ranked above
    "SELECT count(*) FROM entries WHERE day = ?1 AND extreme = ?2 AND (score > ?3 OR (score = ?3 AND game_id < ?4))",
    // BoardVersion: day, extreme -> version
    "SELECT version FROM boards WHERE day = ?1 AND extreme = ?2",
    // BoardPage: day, extreme, limit, offset -> name, score, levels, code, game_key, accepted_at
    "SELECT n.name, e.score, g.levels, g.code, g.game_key, g.accepted_at FROM entries e"
    " JOIN games g ON g.id = e.game_id JOIN names n ON n.id = e.name_id WHERE e.day = ?1 AND e.extreme = ?2"
    " ORDER BY e.score DESC, e.game_id ASC LIMIT ?3 OFFSET ?4",
    // BoardTotal: day, extreme -> count
    "SELECT count(*) FROM entries WHERE day = ?1 AND extreme = ?2",
    // EntryOfName: day, extreme, name -> score, game_id
    "SELECT e.score, e.game_id FROM entries e JOIN names n ON n.id = e.name_id"
    " WHERE e.day = ?1 AND e.extreme = ?2 AND n.name = ?3",
    // SetGameHidden: game_key, hidden -> name_id, day, extreme
    "UPDATE games SET hidden = ?2 WHERE game_key = ?1 RETURNING name_id, day, extreme",
    // SetNameHidden: name, hidden -> id
    "UPDATE names SET hidden = ?2 WHERE name = ?1 RETURNING id",
    // BestGame: name_id, day, extreme -> id, score of the name's best game still shown
    "SELECT id, score FROM games WHERE name_id = ?1 AND day = ?2 AND extreme = ?3 AND hidden = 0"
    " ORDER BY score DESC, id ASC LIMIT 1",
    // DeleteEntry: day, extreme, name_id
    "DELETE FROM entries WHERE day = ?1 AND extreme = ?2 AND name_id = ?3",
    // SetEntry: day, extreme, name_id, game_id, score
    "INSERT INTO entries (day, extreme, name_id, game_id, score) VALUES (?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT (day, extreme, name_id) DO UPDATE SET game_id = excluded.game_id, score = excluded.score",
    // BoardsOfName: name_id -> day, extreme of every board it has a game on
    "SELECT DISTINCT day, extreme FROM games WHERE name_id = ?1",
    // Ping
    "SELECT 1",
    // SchemaVersion -> the newest migration applied
    "SELECT max(version) FROM schema_migrations",
    // RecordMigration: version, now
    "INSERT INTO schema_migrations (version, applied_at) VALUES (?1, ?2)",
};
static_assert(sizeof(Texts) / sizeof(Texts[0]) == std::size_t(Stmt::Count_));

std::int64_t flag(bool b) { return b ? 1 : 0; }

// The name's entry on one board after a change: shown again from its best game still shown, or taken away.
void refreshEntry(Connection& c, std::int64_t nameId, std::int64_t day, std::int64_t extreme) {
    const Rows best = c.run(Stmt::BestGame, {nameId, day, extreme});
    if (best.empty()) {
        c.run(Stmt::DeleteEntry, {day, extreme, nameId});
    } else {
        c.run(Stmt::SetEntry, {day, extreme, nameId, integer(best[0][0]), integer(best[0][1])});
    }
    c.run(Stmt::BumpBoard, {day, extreme});
}

// The rank of a name's entry, and its score; rank 0 when the name has none on that board.
std::pair<std::int64_t, std::int32_t> entryRank(Connection& c, std::int64_t day, std::int64_t extreme,
                                                std::int64_t nameId) {
    const Rows entry = c.run(Stmt::EntryOfNameId, {day, extreme, nameId});
    if (entry.empty()) return {0, 0};
    const std::int64_t score = integer(entry[0][0]);
    const Rows better = c.run(Stmt::CountBetter, {day, extreme, score, integer(entry[0][1])});
    return {integer(better[0][0]) + 1, static_cast<std::int32_t>(score)};
}

SubmitResult alreadyThere(Connection& c, const Row& game) {
    SubmitResult r;
    r.status = SubmitResult::Status::AlreadyThere;
    r.score = static_cast<std::int32_t>(integer(game[1]));
    r.name = game[6];
    if (integer(game[2]) == 0) {
        std::tie(r.rank, r.entryScore) = entryRank(c, integer(game[3]), integer(game[4]), integer(game[5]));
    }
    return r;
}

}  // namespace

const char* statementText(Stmt stmt) { return Texts[std::size_t(stmt)]; }

std::int64_t integer(const std::string& field) {
    std::int64_t value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value;
}

Pool::Lease::~Lease() {
    if (pool_ != nullptr && c_ != nullptr) pool_->giveBack(std::move(c_));
}

Pool::Lease Pool::acquire() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return !idle_.empty() || out_ < most_; });
    if (!idle_.empty()) {
        std::unique_ptr<Connection> c = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(c));
    }
    ++out_;
    lock.unlock();
    try {
        return Lease(*this, factory_());
    } catch (...) {
        lock.lock();
        --out_;
        freed_.notify_one();
        throw;
    }
}

void Pool::giveBack(std::unique_ptr<Connection> c) {
    std::lock_guard lock(mutex_);
    if (c->usable()) {
        idle_.push_back(std::move(c));
    } else {
        --out_;  // dropped: the next acquire connects anew
    }
    freed_.notify_one();
}

SubmitResult applySubmit(Connection& c, const Submission& s) {
    const std::int64_t day = s.date;
    const std::int64_t extreme = flag(s.extreme);
    // The same game sent again, by anyone, is the entry that is there.
    Rows game = c.run(Stmt::FindGame, {s.gameKey});
    if (!game.empty()) return alreadyThere(c, game[0]);

    SubmitResult r;
    r.name = s.name;
    r.score = s.score;
    std::int64_t nameId = 0;
    for (int attempt = 0; nameId == 0; ++attempt) {
        const Rows owner = c.run(Stmt::FindName, {s.name});
        if (!owner.empty()) {
            if (owner[0][2] != s.keyHash) {
                r.status = SubmitResult::Status::NameTaken;
                return r;
            }
            if (integer(owner[0][1]) != 0) {
                r.status = SubmitResult::Status::NameHidden;
                return r;
            }
            nameId = integer(owner[0][0]);
            break;
        }
        // A new name goes to this key; another transaction may take it first, and then it is looked up again.
        if (attempt > 0) throw StoreError(StoreError::Kind::Internal, "a new name was neither added nor found");
        c.run(Stmt::AddPlayer, {s.keyHash, s.acceptedAtMs});
        const Rows player = c.run(Stmt::FindPlayer, {s.keyHash});
        if (player.empty()) throw StoreError(StoreError::Kind::Internal, "a new player was not added");
        const Rows added = c.run(Stmt::AddName, {s.name, integer(player[0][0]), s.acceptedAtMs});
        if (!added.empty()) nameId = integer(added[0][0]);
    }

    const Rows added = c.run(Stmt::AddGame, {s.gameKey, day, extreme, std::int64_t(s.score), std::int64_t(s.levels),
                                             s.moves, s.code, nameId, s.acceptedAtMs});
    if (added.empty()) {
        // Sent at the same moment by another transaction, which committed first.
        game = c.run(Stmt::FindGame, {s.gameKey});
        if (game.empty()) throw StoreError(StoreError::Kind::Internal, "a new game was neither added nor found");
        return alreadyThere(c, game[0]);
    }
    const std::int64_t gameId = integer(added[0][0]);
    if (!c.run(Stmt::PutEntry, {day, extreme, nameId, gameId, std::int64_t(s.score)}).empty()) {
        c.run(Stmt::BumpBoard, {day, extreme});
    }
    std::tie(r.rank, r.entryScore) = entryRank(c, day, extreme, nameId);
    return r;
}

bool applyHide(Connection& c, const HideRequest& request) {
    const std::int64_t hidden = flag(request.hidden);
    if (request.what == HideRequest::What::Game) {
        const Rows game = c.run(Stmt::SetGameHidden, {request.value, hidden});
        if (game.empty()) return false;
        // A game under a hidden name stays off the boards whatever becomes of it.
        const std::int64_t nameId = integer(game[0][0]);
        const Rows games = c.run(Stmt::FindGame, {request.value});
        const Rows owner = c.run(Stmt::FindName, {games[0][6]});
        if (integer(owner[0][1]) == 0) refreshEntry(c, nameId, integer(game[0][1]), integer(game[0][2]));
        return true;
    }
    const Rows name = c.run(Stmt::SetNameHidden, {request.value, hidden});
    if (name.empty()) return false;
    const std::int64_t nameId = integer(name[0][0]);
    for (const Row& board : c.run(Stmt::BoardsOfName, {nameId})) {
        const std::int64_t day = integer(board[0]);
        const std::int64_t extreme = integer(board[1]);
        if (request.hidden) {
            c.run(Stmt::DeleteEntry, {day, extreme, nameId});
            c.run(Stmt::BumpBoard, {day, extreme});
        } else {
            refreshEntry(c, nameId, day, extreme);
        }
    }
    return true;
}

std::int64_t readVersion(Connection& c, std::uint32_t date, bool extreme) {
    const Rows rows = c.run(Stmt::BoardVersion, {std::int64_t(date), flag(extreme)});
    return rows.empty() ? 0 : integer(rows[0][0]);
}

BoardPage readBoard(Connection& c, std::uint32_t date, bool extreme, std::int64_t offset, std::int64_t limit) {
    BoardPage page;
    const Rows total = c.run(Stmt::BoardTotal, {std::int64_t(date), flag(extreme)});
    page.total = integer(total[0][0]);
    const Rows rows = c.run(Stmt::BoardPage, {std::int64_t(date), flag(extreme), limit, offset});
    page.entries.reserve(rows.size());
    std::int64_t rank = offset;
    for (const Row& row : rows) {
        Entry e;
        e.rank = ++rank;
        e.name = row[0];
        e.score = static_cast<std::int32_t>(integer(row[1]));
        e.levels = static_cast<std::int32_t>(integer(row[2]));
        e.code = row[3];
        e.gameKey = row[4];
        e.acceptedAtMs = integer(row[5]);
        page.entries.push_back(std::move(e));
    }
    return page;
}

std::optional<std::int64_t> readRank(Connection& c, std::uint32_t date, bool extreme, const std::string& name) {
    const Rows entry = c.run(Stmt::EntryOfName, {std::int64_t(date), flag(extreme), name});
    if (entry.empty()) return std::nullopt;
    const Rows better = c.run(Stmt::CountBetter, {std::int64_t(date), flag(extreme), integer(entry[0][0]),
                                                  integer(entry[0][1])});
    return integer(better[0][0]) + 1;
}

}  // namespace server::sql
