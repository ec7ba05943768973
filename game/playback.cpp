// Watching a replay and starting the daily board: both drive the game through the player's own paths (new game,
// taps, drags, resuming), only with the seeds and moves taken from elsewhere.
#include "game/game.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/system.h"
#include "platform/window.h"
#include "replay/board_replay.h"
#include "replay/daily.h"
#include "store/data_files.h"

struct Playback {
    replay::Replay replay;
    std::uint32_t speed = 1;
    std::size_t segment = 0;
    std::size_t move = 0;
    std::uint64_t lastMs = 0;
    bool skip = false;  // the watcher asked for the end
};

namespace {

// A pause longer than this is cut short: nobody watches a player think for minutes.
constexpr std::uint64_t LongestWaitMs = 10000;
// The watcher's fastest pace, as --speed takes it.
constexpr std::uint32_t FastestSpeed = 64;

plat::Point middleOf(std::int32_t col, std::int32_t row) {
    return {col * CellSize + CellSize / 2, row * CellSize + CellSize / 2};
}

}  // namespace

void Game::startDailyGame(bool extreme) {
    if (checkpointing && !watching) {
        unreadSavedGame = savedGameBytes();  // the daily game's checkpoints replace it only while it is under way
    }
    dailyDateOfNextGame = replay::utcDate(plat::fileTimeNow());
    effects.seed(static_cast<std::uint32_t>(plat::fileTimeNow()));
    queuedSeeds.clear();
    extremeMode = extreme ? 1 : 0;
    newGame();
}

void Game::resumeSnapshot(const replay::Segment& segment) {
    const replay::Snapshot& s = segment.snapshot;
    level = s.level;
    totalPoints = s.totalPoints;
    levelPoints = s.levelPoints;
    for (std::int32_t i = 0; i < BoardCells; ++i) {
        board.setCell(i / 10, i % 10, s.cells[std::size_t(i)]);
    }
    random.seed(segment.seed);
    board.dropCounter = segment.dropCounter;
    resumeGame();
}

void Game::startPlayback(const replay::Replay& recorded, std::uint32_t speed) {
    watching = true;
    playback = std::make_shared<Playback>();
    playback->replay = recorded;
    playback->speed = std::max<std::uint32_t>(speed, 1);
    playback->lastMs = plat::deviceMs();
    extremeMode = recorded.extreme ? 1 : 0;
    // A fair daily game's rules: its hint search and effects draw from a generator of their own.
    dailyDateOfNextGame = recorded.fairDaily() ? recorded.dailyDate : 0;
    dailyDate = dailyDateOfNextGame;
    // Every new board the game makes takes the next recorded seed, whenever its level is reached.
    queuedSeeds.clear();
    for (const replay::Segment& segment : recorded.segments) {
        if (!segment.resumed) queuedSeeds.push_back(segment.seed);
    }
    if (!recorded.segments.empty()) {
        if (recorded.segments.front().resumed) {
            resumeSnapshot(recorded.segments.front());
        } else {
            newGame();
        }
    }
    plat::setTimer(hwndGame, PlaybackTimer, PlaybackTimerMs);
}

std::size_t Game::playbackMovesDone() const {
    if (!playback) {
        return 0;
    }
    std::size_t done = playback->move;
    for (std::size_t i = 0; i < playback->segment && i < playback->replay.segments.size(); ++i) {
        done += playback->replay.segments[i].moves.size();
    }
    return done;
}

std::uint32_t Game::playbackSpeed() const { return playback ? playback->speed : 1; }

bool Game::playbackFinished() const { return playback && playbackMovesDone() >= playback->replay.moveCount(); }

std::uint32_t Game::playbackDailyDate() const { return playback ? playback->replay.dailyDate : 0; }

void Game::changePlaybackSpeed(bool faster) {
    if (!playback) return;
    std::uint32_t& speed = playback->speed;
    speed = faster ? std::min(speed * 2, FastestSpeed) : std::max<std::uint32_t>(speed / 2, 1);
}

void Game::skipPlayback() {
    if (playback) playback->skip = true;
}

namespace {

// The rest of a replay at once: the game its moves make on a bare board (the verifier's), put in place as a resumed
// game is, so that a finished one ends under the game-over picture. False when the end cannot be shown so: a replay
// whose last move finished a level leaves the next board to the game.
bool showEnd(Game& game, Playback& p) {
    replay::Outcome outcome;
    std::string error;
    std::optional<replay::BoardGame> bare;
    if (p.replay.segments.empty() || !replay::replayOnBoard(p.replay, outcome, error, {}, false, &bare) || !bare ||
        bare->levelDone()) {
        return false;
    }
    p.segment = p.replay.segments.size() - 1;
    p.move = p.replay.segments.back().moves.size();
    game.level = bare->level();
    game.totalPoints = bare->totalPoints();
    game.levelPoints = bare->levelPoints();
    game.board.cells = bare->board().cells;
    game.board.dropCounter = bare->dropCounter();
    game.random.seed(bare->generatorState());
    game.selCol = -1;
    game.selRow = -1;
    game.resumeGame();
    return true;
}

}  // namespace

void Game::playbackStep(std::unique_lock<std::mutex>& lock) {
    if (!playback || state != StateIdle) {
        return;  // a pop, a level screen or the end of the game under way; or nothing to play
    }
    Playback& p = *playback;
    if (p.skip) {
        p.skip = false;
        if (showEnd(*this, p)) return;
        p.speed = FastestSpeed;  // the next board is the game's to make: the rest at the fastest pace
    }
    const auto& segments = p.replay.segments;
    while (p.segment < segments.size() && p.move >= segments[p.segment].moves.size()) {
        if (p.segment + 1 >= segments.size()) {
            return;  // played to the end: the last position stays until the watcher leaves
        }
        ++p.segment;
        p.move = 0;
        // A new board began when its level was reached; a resumed game starts here.
        if (segments[p.segment].resumed) {
            resumeSnapshot(segments[p.segment]);
            p.lastMs = plat::deviceMs();
            return;
        }
    }
    if (p.segment >= segments.size()) {
        return;
    }
    const replay::Segment& segment = segments[p.segment];
    const replay::Move& move = segment.moves[p.move];
    const std::uint64_t now = plat::deviceMs();
    const std::uint64_t wait = std::min<std::uint64_t>(std::uint64_t{move.waitTenths} * 100, LongestWaitMs) / p.speed;
    if (now - p.lastMs < wait) {
        return;
    }
    ++p.move;
    p.lastMs = now;
    // The generator where it stood when the move was made: no hint runs while watching, so what the hint search
    // drew while the player waited is drawn here (a fair daily game's hint search never drew from it).
    if (dailyDate == 0) {
        random.skip(move.idleDraws);
    }
    const plat::Point point = middleOf(move.col, move.row);
    if (move.kind == replay::MoveKind::Drag) {
        stylusDrag(point);
    } else {
        stylusPress(lock, point);
    }
}
