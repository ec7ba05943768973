// The tick loop stepped by hand: pops, settling, level and game ends, hints, paint requests and timers.
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "game_rig.h"

namespace {

// A Classic game in play on a board without groups but for the given cells of colour 0.
void playClassic(Game& game, const std::set<std::pair<std::int32_t, std::int32_t>>& zeros, std::int32_t target = 200) {
    game.extremeMode = 0;
    // The game and its board each carry a rule-set flag, and both have to agree before the board
    // is loaded and tapped.
    game.board.extreme = 0;
    loadBoard(game, pictureOf([&](std::int32_t c, std::int32_t r) { return zeros.count({c, r}) ? 0 : noGroups(c, r); }));
    game.state = StateIdle;
    // -1 means nothing is selected. Several tests run many cases on one Game, so what the previous
    // case left selected must go.
    game.selCol = -1;
    game.selRow = -1;
    game.level = 1;
    game.levelTarget = target;
    game.levelPoints = 0;
    game.totalPoints = 0;
    // The score bar keeps a target of its own; setting levelTarget alone would leave it on the old
    // one.
    game.scoreBar.setTarget(target);
}

// Follows one pair from tap to score. The tap only starts the pop and notes its points as pending;
// they reach levelPoints, the score bar and a popup in the tick that ends the pop.
TEST(Tick, ClassicPopPlaysNineteenTicksThenScores) {
    withGame([](Game& game) {
        playClassic(game, {{0, 9}, {1, 9}});
        plat::clearSoundLog();
        game.onStylusDown(cellAt(0, 9));
        EXPECT_EQ(game.state, StatePopping);
        // The tap itself sets the counter to 1, before any tick has run.
        EXPECT_EQ(game.stateTick, 1);
        // A Classic group of n is worth n * (n - 1), here 2 * 1 = 2.
        EXPECT_EQ(game.pendingPoints, 2);
        EXPECT_EQ(cuesAsked(), std::vector<std::uint32_t>{SoundTap});

        EXPECT_EQ(tickUntil(game, [&] { return game.state != StatePopping; }), 19);
        // A finished pop does not go straight to settling: a repaint state comes between, and
        // nextState holds what follows it.
        EXPECT_EQ(game.state, StateRepaint);
        EXPECT_EQ(game.nextState, StateSettling);  // the columns above the pair drop
        EXPECT_EQ(game.levelPoints, 2);
        EXPECT_EQ(game.scoreBar.barPoints, 2);
        EXPECT_EQ(game.scoreBar.shownTotal, 2);
        EXPECT_EQ(game.popupCount, 1);
        EXPECT_EQ(game.selCol, -1);
        EXPECT_EQ(game.board.cellAt(0, 9), noGroups(0, 8));  // the columns closed down at once
        EXPECT_EQ(game.board.cellAt(0, 0), CellEmpty);      // and their top row slides left while settling
    });
}

// Two motions follow a pop: the columns have already dropped when it ends, and settling then
// slides the rows left. Each cell of the slide is 24 pixels, so 6 ticks of 4.
TEST(Tick, SettlingMovesFourPixelsATickAndACellEverySixTicks) {
    withGame([](Game& game) {
        playClassic(game, {{0, 9}, {1, 9}});
        game.onStylusDown(cellAt(0, 9));
        // Runs through the end of the pop and the repaint tick, stopping before the first settling
        // tick.
        tickUntil(game, [&] { return game.state == StateSettling; });
        // Row 0 lost its two left cells: it closes up by two cells.
        std::vector<std::int32_t> xs;
        // The predicate is asked before the first tick and again after each one, so 12 ticks give
        // 13 samples.
        const std::int32_t ticks = tickUntil(game, [&] {
            xs.push_back(game.animAt(2, 0).x);
            return game.state != StateSettling;
        });
        EXPECT_EQ(ticks, 12);
        // Column 2 rests at x = 2 * 24 = 48. After six ticks the cells shift one column on the
        // board and the offset starts over, so x jumps from 28 back to 48 instead of reaching 24.
        EXPECT_EQ(xs, (std::vector<std::int32_t>{48, 44, 40, 36, 32, 28, 48, 44, 40, 36, 32, 28, 48}));
        // Two shifts of one cell bring the colour from column 2 to column 0.
        EXPECT_EQ(game.board.cellAt(0, 0), noGroups(2, 0));
        EXPECT_EQ(game.state, StateRepaint);
        EXPECT_EQ(game.nextState, StateIdle);
        game.tick();
        EXPECT_EQ(game.state, StateIdle);
    });
}

// Classic points grow as n * (n - 1): 2 bubbles give 2, 3 give 6, 11 give 110. A lone bubble gives
// 1 * 0 = 0 and does not pop.
TEST(Tick, ClassicTapScoresBySize) {
    struct Case {
        const char* name;
        std::set<std::pair<std::int32_t, std::int32_t>> zeros;
        plat::LParam tap;
        std::int32_t points;  // 0: nothing pops
    };
    // Ten cells fill row 9 and (0, 8) sits on top of its left end, which makes one group of
    // eleven. The tap at its far right end has to reach them all.
    std::set<std::pair<std::int32_t, std::int32_t>> eleven{{0, 8}};
    for (std::int32_t c = 0; c < 10; ++c) {
        eleven.insert({c, 9});
    }
    // The score bar case taps at y 240, ten rows of 24 pixels down and so just past row 9, at the
    // middle of column 4. The pair right above it must stay.
    const Case cases[] = {
        {"pair", {{4, 4}, {5, 4}}, cellAt(4, 4), 2},
        {"three", {{4, 4}, {5, 4}, {5, 5}}, cellAt(5, 5), 6},
        {"eleven", eleven, cellAt(7, 9), 110},
        {"single bubble", {{4, 4}}, cellAt(4, 4), 0},
        {"score bar", {{4, 9}, {5, 9}}, at(4 * 24 + 12, 240), 0},
    };
    withGame([&](Game& game) {
        for (const Case& c : cases) {
            playClassic(game, c.zeros);
            plat::clearSoundLog();
            game.onStylusDown(c.tap);
            // Zero points also stands for the expected state: the game stays idle, and no cue is
            // asked for.
            EXPECT_EQ(game.state, c.points ? StatePopping : StateIdle) << c.name;
            if (c.points) {
                EXPECT_EQ(game.pendingPoints, c.points) << c.name;
                EXPECT_EQ(cuesAsked(), std::vector<std::uint32_t>{SoundTap}) << c.name;
            } else {
                EXPECT_TRUE(cuesAsked().empty()) << c.name;
            }
        }
        // An empty cell pops nothing either.
        playClassic(game, {});
        game.board.setCell(3, 3, CellEmpty);
        game.onStylusDown(cellAt(3, 3));
        EXPECT_EQ(game.state, StateIdle);
        // A Classic tap records the cell as selected even when nothing pops there.
        EXPECT_EQ(game.selCol, 3);
    });
}

// An Extreme game in play: colour 0 on the given cells, a bomb where asked, no other groups.
void playExtreme(Game& game, const std::set<std::pair<std::int32_t, std::int32_t>>& zeros,
                 std::pair<std::int32_t, std::int32_t> bomb = {-1, -1}) {
    game.extremeMode = 1;
    game.board.extreme = 1;
    // The bomb is looked at first, so it wins over a zero on the same cell. The default (-1, -1)
    // matches no cell and leaves the board without a bomb.
    loadBoard(game, pictureOf([&](std::int32_t c, std::int32_t r) {
        return std::pair{c, r} == bomb ? CellBomb : zeros.count({c, r}) ? 0 : noGroups(c, r);
    }));
    game.state = StateIdle;
    game.selCol = -1;
    game.selRow = -1;
    game.level = 1;
    game.levelTarget = 800;
}

// The points fit n * (n - 2): three bubbles give 3 * 1 = 3, while a pair gives 2 * 0 = 0 and
// stays. The bomb figures fit the 3 by 3 block around it, cut off at the board's edge: 9 * 7 = 63
// inside, 6 * 4 = 24 on an edge, 4 * 2 = 8 in a corner.
TEST(Tick, ExtremeSelectsFirstAndPopsOnTheSecondTap) {
    struct Case {
        const char* name;
        std::set<std::pair<std::int32_t, std::int32_t>> zeros;
        std::pair<std::int32_t, std::int32_t> bomb;
        std::pair<std::int32_t, std::int32_t> tap;
        std::int32_t points;
    };
    const Case cases[] = {
        {"three", {{4, 4}, {5, 4}, {6, 4}}, {-1, -1}, {5, 4}, 3},
        {"pair", {{4, 4}, {5, 4}}, {-1, -1}, {5, 4}, 0},
        {"bomb inside", {}, {4, 4}, {4, 4}, 63},
        {"bomb on an edge", {}, {0, 4}, {0, 4}, 24},
        {"bomb in a corner", {}, {9, 9}, {9, 9}, 8},
    };
    withGame([&](Game& game) {
        for (const Case& c : cases) {
            playExtreme(game, c.zeros, c.bomb);
            game.onStylusDown(cellAt(c.tap.first, c.tap.second));
            // The first tap only selects, even on a bomb or a group that could pop.
            EXPECT_EQ(game.state, StateIdle) << c.name;
            EXPECT_EQ(game.selCol, c.tap.first) << c.name;
            EXPECT_EQ(game.selRow, c.tap.second) << c.name;
            // Cleared between the two taps, so that the cue checked below can only come from the
            // second.
            plat::clearSoundLog();
            game.onStylusDown(cellAt(c.tap.first, c.tap.second));
            EXPECT_EQ(game.state, c.points ? StatePopping : StateIdle) << c.name;
            if (c.points) {
                EXPECT_EQ(game.pendingPoints, c.points) << c.name;
                EXPECT_EQ(cuesAsked(), std::vector<std::uint32_t>{SoundTap}) << c.name;
                EXPECT_EQ(game.selCol, c.tap.first) << "the selection stays until the pop ends";
            }
        }
    });
}

TEST(Tick, ExtremeTapMovesTheSelectionOrSwapsNeighbours) {
    withGame([](Game& game) {
        // 0 0 . 0 in row 5 with a 1 between: swapping (2,5) with (3,5) forms a group of three.
        playExtreme(game, {{0, 5}, {1, 5}, {3, 5}});
        // Colour 3 fills the gap in the row, so the swap can be read off the two cells: 0 and 3
        // change places.
        game.board.setCell(2, 5, 3);
        game.onStylusDown(cellAt(6, 6));
        EXPECT_EQ(game.selCol, 6);
        game.onStylusDown(cellAt(8, 6));  // two cells away: the selection moves
        EXPECT_EQ(game.selCol, 8);
        EXPECT_EQ(game.selRow, 6);
        // Not next to (8, 6), so this too just moves the selection, to the cell the swap starts
        // from.
        game.onStylusDown(cellAt(3, 5));
        plat::clearSoundLog();
        game.onStylusDown(cellAt(2, 5));  // a neighbour of another colour: the swap keeps
        EXPECT_EQ(cuesAsked(), std::vector<std::uint32_t>{SoundSwap});
        EXPECT_EQ(game.board.cellAt(2, 5), 0);
        EXPECT_EQ(game.board.cellAt(3, 5), 3);
        // A swap that keeps uses up the selection and starts no pop by itself, although a group of
        // three now lies in row 5.
        EXPECT_EQ(game.selCol, -1);
        EXPECT_EQ(game.state, StateIdle);
    });
}

// When a pop reaches the target and also leaves no move, the level screen must win over game over.
// Each pop here is worth 2 points, so a target of 2 is met exactly and one of 200 is not.
TEST(Tick, LevelTargetComesFirst) {
    struct Case {
        const char* name;
        std::set<std::pair<std::int32_t, std::int32_t>> zeros;
        std::pair<std::int32_t, std::int32_t> tap;
        std::int32_t target;
        bool settles;
        std::int32_t endState;
    };
    const Case cases[] = {
        // Nothing moves after a pop at the right end of the top row: the level screen follows at once, although
        // no move is left either.
        {"target, nothing moves", {{8, 0}, {9, 0}}, {8, 0}, 2, false, StateLevelUp},
        {"no target, no move left", {{8, 0}, {9, 0}}, {8, 0}, 200, false, StateGameOver},
        // The pair at the bottom leaves cells to move: settling first, then the level screen.
        {"target after settling", {{0, 9}, {1, 9}}, {0, 9}, 2, true, StateLevelUp},
    };
    withGame([&](Game& game) {
        for (const Case& c : cases) {
            playClassic(game, c.zeros, c.target);
            game.onStylusDown(cellAt(c.tap.first, c.tap.second));
            ASSERT_EQ(game.state, StatePopping) << c.name;
            bool settled = false;
            // Settling is over by the time the wait ends, so it has to be noted while the ticks
            // run.
            tickUntil(game, [&] {
                settled = settled || game.state == StateSettling;
                // Idle ends the wait as well, so a game that just goes on shows up as a wrong end
                // state.
                return game.state == StateLevelUp || game.state == StateGameOver || game.state == StateIdle;
            });
            EXPECT_EQ(game.state, c.endState) << c.name;
            EXPECT_EQ(settled, c.settles) << c.name;
            if (c.endState == StateLevelUp) {
                EXPECT_EQ(game.level, 2) << c.name;
                // The points of the finished level have been added to the total by the time the
                // level screen is up.
                EXPECT_EQ(game.totalPoints, 2) << c.name;
            }
        }
    });
}

TEST(Tick, BigPopCueFromOneHundredClassicOrThreeHundredExtremePoints) {
    const std::pair<std::uint8_t, std::int32_t> cases[] = {{0, 99}, {0, 100}, {1, 299}, {1, 300}};
    withGame([&](Game& game) {
        for (const auto& [extreme, points] : cases) {
            // The huge target rules out a level end, and the pair in column 4 leaves a move, so
            // the game does not end either.
            playClassic(game, {{4, 0}, {5, 0}, {4, 8}, {4, 9}}, 100000);
            game.onStylusDown(cellAt(4, 0));
            ASSERT_EQ(game.state, StatePopping);
            game.extremeMode = extreme;  // the rule set only decides the cue from here on
            // Set by hand because no group is worth exactly these numbers: Classic goes from 90
            // for ten bubbles to 110 for eleven.
            game.pendingPoints = points;
            plat::clearSoundLog();
            tickUntil(game, [&] { return game.state != StatePopping; });
            const std::int32_t big = extreme ? 300 : 100;
            ASSERT_FALSE(cuesAsked().empty());
            // The cue is chosen when the pop ends, from the pending points, and the limit itself
            // already counts as big.
            EXPECT_EQ(cuesAsked().front(), std::uint32_t(points >= big ? SoundBigPop : SoundPop))
                << int(extreme) << " " << points;
        }
    });
}

// The hint blinks one cell of the group after another, carrying its direction along. Starting at
// (3, 3) in a row of three, it goes right to (4, 3) and ends there: (2, 3) would mean turning
// back.
TEST(Tick, HintWalksOnAndNeverTurnsBack) {
    struct Case {
        const char* name;
        std::set<std::pair<std::int32_t, std::int32_t>> zeros;
        std::pair<std::int32_t, std::int32_t> start;
        std::vector<std::pair<std::int32_t, std::int32_t>> walk;
    };
    const Case cases[] = {
        {"right then down", {{2, 3}, {3, 3}, {4, 3}, {4, 4}, {4, 5}}, {2, 3}, {{2, 3}, {3, 3}, {4, 3}, {4, 4}, {4, 5}}},
        {"no step back left", {{2, 3}, {3, 3}, {4, 3}}, {3, 3}, {{3, 3}, {4, 3}}},
        {"left then up", {{5, 5}, {4, 5}, {4, 4}}, {5, 5}, {{5, 5}, {4, 5}, {4, 4}}},
    };
    withGame([&](Game& game) {
        for (const Case& c : cases) {
            playClassic(game, c.zeros);
            game.hintCol = c.start.first;
            game.hintRow = c.start.second;
            // A zero direction means no step has been taken yet, so the walk may leave the start
            // cell either way. Without this the last case's direction would carry over.
            game.hintDx = 0;
            game.hintDy = 0;
            game.stateTick = 0;
            game.state = StateHint;
            std::vector<std::pair<std::int32_t, std::int32_t>> walk;
            const std::int32_t ticks = tickUntil(game, [&] {
                // Notes a cell only when it changes, as the hint stays on each for 11 ticks. The
                // last call comes after the hint has ended, so this also relies on hintCol and
                // hintRow keeping the final cell.
                if (walk.empty() || walk.back() != std::pair{game.hintCol, game.hintRow}) {
                    walk.push_back({game.hintCol, game.hintRow});
                }
                return game.state != StateHint;
            });
            EXPECT_EQ(walk, c.walk) << c.name;
            EXPECT_EQ(ticks, 11 * std::int32_t(c.walk.size())) << c.name;
            EXPECT_EQ(game.state, StateIdle) << c.name;
        }
        // One blink squashes the cell through frames 0..5 and back.
        playClassic(game, {{2, 3}});
        game.hintCol = 2;
        game.hintRow = 3;
        game.stateTick = 0;
        game.state = StateHint;
        std::vector<std::int32_t> frames;
        for (int i = 0; i < 11; ++i) {
            game.tick();
            // Eleven frames make the blink: 0 to 5 is six, and 4 back to 0 is five.
            frames.push_back(game.animAt(2, 3).frame);
        }
        EXPECT_EQ(frames, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0}));
    });
}

TEST(Tick, TapCancelsTheHint) {
    withGame([](Game& game) {
        playClassic(game, {{2, 3}, {3, 3}});
        game.hintCol = 2;
        game.hintRow = 3;
        game.stateTick = 0;
        game.state = StateHint;
        for (int i = 0; i < 4; ++i) {
            game.tick();
        }
        // The first hint tick shows frame 0, so the fourth shows frame 3 and the cell is squashed
        // when the tap comes.
        EXPECT_EQ(game.animAt(2, 3).frame, 3);
        game.onStylusDown(cellAt(7, 7));
        EXPECT_EQ(game.state, StateIdle);
        // The tap puts the frame back at once, with no tick in between; otherwise the cell would
        // stay squashed on an idle board.
        EXPECT_EQ(game.animAt(2, 3).frame, 0);
    });
}

// A paint request treats the states in three ways. The title and the score table start over at
// tick 0; game over, the level screen and a repaint under way stay as they are; the states that
// play on the board go through a repaint, with the interrupted one kept in nextState.
TEST(Tick, PaintRequestsByState) {
    struct Case {
        std::int32_t state;
        std::int32_t afterState;
        std::int32_t afterNext;
        std::int32_t afterTick;
    };
    // Before: stateTick 5, nextState StateIdle.
    const Case cases[] = {
        {StateTitle, StateTitle, StateIdle, 0},         {StateScoreTable, StateScoreTable, StateIdle, 0},
        {StateGameOver, StateGameOver, StateIdle, 5},   {StateLevelUp, StateLevelUp, StateIdle, 5},
        {StateRepaint, StateRepaint, StateIdle, 5},     {StateIdle, StateRepaint, StateIdle, 5},
        {StatePopping, StateRepaint, StatePopping, 5},  {StateSettling, StateRepaint, StateSettling, 5},
        {StateHint, StateRepaint, StateHint, 5},
    };
    withGame([&](Game& game) {
        playClassic(game, {});
        for (const Case& c : cases) {
            game.state = c.state;
            game.stateTick = 5;
            game.nextState = StateIdle;
            game.popupCount = 1;
            game.onPaint();
            EXPECT_EQ(game.state, c.afterState) << c.state;
            EXPECT_EQ(game.nextState, c.afterNext) << c.state;
            EXPECT_EQ(game.stateTick, c.afterTick) << c.state;
            // Game over drops its popups when painted; the other states keep theirs.
            EXPECT_EQ(game.popupCount, c.state == StateGameOver ? 0 : 1) << c.state;
        }
        // The repaint tick hands back to the state the paint interrupted.
        game.state = StatePopping;
        game.onPaint();
        // The second request finds StateRepaint as the current state. Saving that as the next one
        // would lose the pop that has to go on.
        game.onPaint();
        EXPECT_EQ(game.nextState, StatePopping);
    });
}

TEST(Tick, TimersOnlyActInTheirStates) {
    withGame([](Game& game) {
        // Every state used in these tests but StateIdle, the only one in which the hint timer may
        // act.
        const std::int32_t busy[] = {StatePopping, StateSettling, StateHint, StateRepaint, StateGameOver,
                                     StateLevelUp, StateScoreTable, StateTitle};
        for (std::int32_t state : busy) {
            // The board has a group of three to point at, so a hint that fails to start is due to
            // the state.
            playClassic(game, {{2, 3}, {3, 3}, {4, 3}});
            game.state = state;
            game.onTimer(HintTimer);
            EXPECT_EQ(game.state, state) << "hint timer in state " << state;
        }
        // The title and the score table are left out, because there the timer does switch screens.
        for (std::int32_t state : {StateIdle, StatePopping, StateSettling, StateHint, StateRepaint, StateGameOver,
                                   StateLevelUp}) {
            game.state = state;
            game.extremeMode = 0;
            game.onTimer(ScreenCycleTimer);
            EXPECT_EQ(game.state, state) << "screen cycle in state " << state;
            EXPECT_EQ(game.extremeMode, 0);
        }
        game.state = StateIdle;
        // A timer id the game does not know changes nothing.
        game.onTimer(99);
        EXPECT_EQ(game.state, StateIdle);

        // Idle with groups everywhere: the hint starts.
        playClassic(game, {});
        loadBoard(game, pictureOf([](std::int32_t, std::int32_t) { return 0; }));
        game.onTimer(HintTimer);
        EXPECT_EQ(game.state, StateHint);
        EXPECT_EQ(game.board.cellAt(game.hintCol, game.hintRow), 0);
        EXPECT_EQ(game.stateTick, 0);

        // The title and the score tables alternate, flipping the rule set on the way to a table.
        game.state = StateTitle;
        // Set to 1 so that the reset to 0 can be seen: each new screen has to start from its first
        // tick.
        game.stateTick = 1;
        game.onTimer(ScreenCycleTimer);
        EXPECT_EQ(game.state, StateScoreTable);
        EXPECT_EQ(game.extremeMode, 1);
        EXPECT_EQ(game.stateTick, 0);
        game.stateTick = 1;
        game.onTimer(ScreenCycleTimer);
        EXPECT_EQ(game.state, StateTitle);
        // The way back to the title leaves the rule set alone, so two timer calls flip it once and
        // each visit to the table shows the other set.
        EXPECT_EQ(game.extremeMode, 1);
        EXPECT_EQ(game.stateTick, 0);
    });
}

// tick returns the pause to make before the next one. The score table has none of its own and
// repeats the last one, so the order of the steps below matters.
TEST(Tick, PausesByState) {
    withGame([](Game& game) {
        game.state = StateTitle;
        EXPECT_EQ(game.tick(), 50);
        EXPECT_EQ(game.stateTick, 1);
        game.state = StateScoreTable;
        game.stateTick = 0;
        EXPECT_EQ(game.tick(), 50) << "a table after the title keeps the title's pause";
        game.state = StateGameOver;
        game.popupCount = 3;
        EXPECT_EQ(game.tick(), 10);
        // A tick of the game-over state clears the popups, as a paint request does.
        EXPECT_EQ(game.popupCount, 0);
        game.state = StateScoreTable;
        game.stateTick = 0;
        EXPECT_EQ(game.tick(), 10) << "a table after a game's end keeps its pause";
        game.state = StatePopping;
        EXPECT_EQ(game.tick(), 0);
        game.state = StateScoreTable;  // New Game in mid-pop, then a tap on the title before its first tick
        game.stateTick = 0;
        // The pop before it left a pause of 0, which the table must not repeat; it falls back to
        // the title's 50.
        EXPECT_EQ(game.tick(), 50) << "a table never redraws without a pause";
        playClassic(game, {});
        EXPECT_EQ(game.tick(), 10);
    });
}

TEST(Tick, LevelScreenRunsSevenTicksThenWipesIn) {
    withGame([](Game& game) {
        game.extremeMode = 0;
        // newGame goes straight to the level screen with the counter already at 1.
        game.newGame();
        std::vector<std::int32_t> ticks;
        for (int i = 0; i < 7; ++i) {
            // Read before each tick, so the list holds the counter each tick starts with: 1 to 7.
            ticks.push_back(game.stateTick);
            EXPECT_EQ(game.state, StateLevelUp);
            EXPECT_EQ(game.tick(), 200);
        }
        EXPECT_EQ(ticks, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(game.state, StateRepaint);
        EXPECT_EQ(game.nextState, StateIdle);
        // The seventh tick also lets go of the level picture, which nothing needs once the board
        // is coming in.
        EXPECT_EQ(game.hbmLevelPicture, nullptr);
        game.tick();
        EXPECT_EQ(game.state, StateIdle);
    });
}

TEST(Tick, TapDuringTheLevelScreenIsLost) {
    withGame([](Game& game) {
        game.newGame();
        game.onStylusDown(cellAt(3, 3));
        EXPECT_EQ(game.state, StateLevelUp);
        // The level screen takes no selection from a tap, so none is waiting on the board when
        // play begins.
        EXPECT_EQ(game.selCol, -1);
    });
}

TEST(Tick, PopupsRiseAndGoAfterSixteenTicks) {
    withGame([](Game& game) {
        // The pair in column 9 leaves a move after the pop, so the game goes on while the popup
        // rises. Game over would clear it early.
        playClassic(game, {{4, 0}, {5, 0}, {9, 9}, {9, 8}});
        game.onStylusDown(cellAt(4, 0));
        tickUntil(game, [&] { return game.state != StatePopping; });
        ASSERT_EQ(game.popupCount, 1);
        // The tick that ends the pop adds the popup and already counts as its first, so 15 more
        // make up the sixteen.
        EXPECT_EQ(game.popups[0].age, 1);
        EXPECT_EQ(game.popups[0].points, 2);
        EXPECT_EQ(tickUntil(game, [&] { return game.popupCount == 0; }), 15);
    });
}

}  // namespace
