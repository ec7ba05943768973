// The game's side of its replays: tells the recorder where boards are seeded, moves made and games resumed,
// saved or finished, and keeps the records in their files. The rules and transitions know nothing of it.
#include "game/game.h"

#include "platform/system.h"
#include "replay/daily.h"
#include "store/replay_files.h"

std::uint64_t Game::boardSeedTime() {
    std::uint64_t time = plat::fileTimeNow();
    if (!queuedSeeds.empty()) {
        time = queuedSeeds.front();
        queuedSeeds.erase(queuedSeeds.begin());
    } else if (dailyDate != 0) {
        // The fill comes before the level count goes up: this board is the next level's.
        time = replay::dailyBoardSeed(dailyDate, level + 1);
    }
    // The board keeps the low 32 bits of the time as its seed.
    recorder.boardSeeded(static_cast<std::uint32_t>(time), plat::deviceMs());
    return time;
}

void Game::recordMove(replay::MoveKind kind, std::int32_t col, std::int32_t row) {
    recorder.move(kind, col, row, plat::deviceMs());
}

bool Game::findHintRecorded(std::int32_t& col, std::int32_t& row) {
    if (dailyDate != 0) {
        return board.findHint(effects, col, row);  // the board's generator never sees it
    }
    // How long the player waits decides how often this runs: the record keeps what it drew.
    const std::uint32_t before = random.draws();
    const bool found = board.findHint(col, row);
    recorder.hintSearched(random.draws() - before);
    return found;
}

void Game::recordResume() {
    if (watching) return;
    replay::Snapshot snapshot;
    snapshot.level = level;
    snapshot.totalPoints = totalPoints;
    snapshot.levelPoints = levelPoints;
    for (std::int32_t i = 0; i < BoardCells; ++i) {
        snapshot.cells[std::size_t(i)] = static_cast<std::int8_t>(board.cellAt(i / 10, i % 10));
    }
    replay::Replay earlier;
    const bool haveEarlier = readLastReplay(earlier);
    // A fair daily game goes on exactly where its record says it stood; a saved game without a record that leads
    // to it is an ordinary one from here on.
    const replay::Resumption resumption = recorder.resumed(extremeMode != 0, snapshot, random.state(),
                                                           board.dropCounter, plat::deviceMs(),
                                                           haveEarlier ? &earlier : nullptr);
    dailyDate = resumption.fairDailyDate;
    if (dailyDate != 0) {
        random.seed(resumption.generatorState);
        board.dropCounter = resumption.dropCounter;
        effects.seed(static_cast<std::uint32_t>(plat::fileTimeNow()));
    }
}

void Game::keepRecording() {
    if (watching || !recorder.active()) return;
    constexpr std::int32_t screens = StateTitle | StateScoreTable;
    if ((state & screens) == 0) {
        // A pop under way is saved undone: the board still holds the group and the points are not counted.
        if (state == StatePopping) recorder.dropLastMove();
        recorder.standing(pointsSum(totalPoints, levelPoints), level, state == StateGameOver);
    }
    writeLastReplay(recorder.replay());
}

void Game::keepScoreReplay(std::int32_t place) {
    if (watching || !recorder.active() || place < 0) return;
    fileScoreReplay(extremeMode != 0, place, totalPoints, recorder.replay());
}
