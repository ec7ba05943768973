// Keys as the direction pad and action button: the title's choice, the keyboard cursor's moves and edges, its
// brackets drawn and erased around the board's own drawing, and the stylus and board changes that hide it.
#include <vector>

#include <gtest/gtest.h>

#include "game_rig.h"
#include "platform/core/test_device.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

// Sends keys to a Game through onKeyDown and checks both its fields and the pixels on the screen.
// playOn and playQuiet bring the game to an idle board with a known picture, and the tests then
// place the cursor, or the spot where it will next appear, by writing the fields directly. Most
// drawing checks step the game with tick(), so the moment of each redraw is known; one test runs
// the real animation thread and must take gameLock around its set-up. The title tests need no
// board: they check which button is pressed and which mode starts.
constexpr std::int32_t ClientTop = 26;  // the game window's client area on the screen

// Puts the game on an idle board with nothing selected. The cursor fields are left as they are, so
// a test that calls this twice in one game must hide or place the cursor itself.
void playOn(Game& game, std::uint8_t extreme, const std::string& picture) {
    // The game and its board each hold a mode flag, and both must agree.
    game.extremeMode = extreme;
    game.board.extreme = extreme;
    loadBoard(game, picture);
    game.state = StateIdle;
    game.selCol = -1;
    game.selRow = -1;
    game.level = 1;
    // Well above the 6 points a pop earns in these tests, so a pop does not end the level.
    game.levelTarget = 200;
    game.levelPoints = 0;
}

void playQuiet(Game& game, std::uint8_t extreme = 0) { playOn(game, extreme, pictureOf(noGroups)); }

// The screen pixels of one cell's square.
std::vector<std::uint16_t> cellPixels(std::int32_t col, std::int32_t row) {
    const plat::Bitmap screen = plat::test::captureScreen();
    std::vector<std::uint16_t> out;
    for (std::int32_t y = 0; y < CellSize; ++y) {
        const std::uint16_t* line = screen.row(ClientTop + row * CellSize + y);
        out.insert(out.end(), line + col * CellSize, line + col * CellSize + CellSize);
    }
    return out;
}

std::uint16_t screenPixel(std::int32_t x, std::int32_t y) {
    // Captures the screen anew for each call, so two calls around a key or a tick see the state
    // before and after it.
    const plat::Bitmap screen = plat::test::captureScreen();
    return screen.row(ClientTop + y)[x];
}

constexpr std::uint16_t White565 = 0xFFFF;
// Red and green full, blue zero: 0xF800 | 0x07E0.
constexpr std::uint16_t Yellow565 = 0xFFE0;

// One key press: the cell the cursor starts on, the key, and the cell it must end on, which is the
// same cell at an edge.
struct Step {
    std::int32_t col, row;
    std::uint32_t key;
    std::int32_t toCol, toRow;
};

TEST(KeyboardCursor, ArrowsMoveOneCellAndStopAtTheEdges) {
    // The first four steps move from the middle of the board; the other eight push against an edge
    // or a corner and must stay put.
    const Step steps[] = {
        {4, 5, plat::KeyLeft, 3, 5},  {4, 5, plat::KeyRight, 5, 5}, {4, 5, plat::KeyUp, 4, 4},
        {4, 5, plat::KeyDown, 4, 6},  {0, 0, plat::KeyLeft, 0, 0},  {0, 0, plat::KeyUp, 0, 0},
        {9, 9, plat::KeyRight, 9, 9}, {9, 9, plat::KeyDown, 9, 9},  {9, 0, plat::KeyRight, 9, 0},
        {0, 9, plat::KeyDown, 0, 9},  {0, 4, plat::KeyLeft, 0, 4},  {5, 0, plat::KeyUp, 5, 0},
    };
    withGame([&](Game& game) {
        playQuiet(game);
        for (const Step& s : steps) {
            // Placing the cursor by hand makes it visible already, so the key moves it instead of
            // just showing it.
            game.cursorCol = s.col;
            game.cursorRow = s.row;
            // The key counts as handled even when an edge stops the move.
            EXPECT_TRUE(game.onKeyDown(s.key, false));
            EXPECT_EQ(game.cursorCol, s.toCol) << s.col << "," << s.row << " key " << s.key;
            EXPECT_EQ(game.cursorRow, s.toRow) << s.col << "," << s.row << " key " << s.key;
        }
    });
}

TEST(KeyboardCursor, TheFirstKeyOnlyShowsItOnTheSelectionOrWhereItWasLast) {
    withGame([](Game& game) {
        playQuiet(game);
        // With no selection, the remembered cell decides where the cursor appears. Down shows it
        // at (6, 2) and does not go on to (6, 3).
        game.cursorLastCol = 6;
        game.cursorLastRow = 2;
        EXPECT_TRUE(game.onKeyDown(plat::KeyDown, false));
        EXPECT_EQ(game.cursorCol, 6);
        EXPECT_EQ(game.cursorRow, 2);
        EXPECT_EQ(game.selCol, -1);  // nothing tapped

        playQuiet(game, 1);
        // playQuiet leaves the cursor where the first half put it, so it is hidden by hand to make
        // the next key a first key again.
        game.cursorCol = -1;
        game.cursorRow = -1;
        game.selCol = 3;
        game.selRow = 7;
        EXPECT_TRUE(game.onKeyDown(plat::KeyReturn, false));  // the action key shows it too, and taps nothing
        // The selection at (3, 7) wins over the remembered cell (6, 2).
        EXPECT_EQ(game.cursorCol, 3);
        EXPECT_EQ(game.cursorRow, 7);
        EXPECT_EQ(game.state, StateIdle);
        EXPECT_EQ(game.selCol, 3);
    });
}

TEST(KeyboardCursor, StylusTapsAndTheBoardGoingAwayHideIt) {
    withGame([](Game& game) {
        playQuiet(game);
        game.onKeyDown(plat::KeyRight, false);
        // A new Game remembers column 0, so the first key shows the cursor there without moving it
        // right.
        ASSERT_EQ(game.cursorCol, 0);
        game.onStylusDown(cellAt(5, 5));
        EXPECT_EQ(game.cursorCol, -1);
        EXPECT_EQ(game.cursorRow, -1);
        game.onKeyDown(plat::KeyRight, false);  // back where it was
        // The tap at (5, 5) hid the cursor but did not change the cell it comes back to.
        EXPECT_EQ(game.cursorCol, 0);

        game.commandNewGame();
        EXPECT_EQ(game.state, StateTitle);
        EXPECT_EQ(game.cursorCol, -1);

        playQuiet(game);
        game.onKeyDown(plat::KeyRight, false);
        game.levelComplete();
        EXPECT_EQ(game.state, StateLevelUp);
        EXPECT_EQ(game.cursorCol, -1);
        EXPECT_TRUE(game.onKeyDown(plat::KeyRight, false));  // taken, but there is no board to point at
        EXPECT_EQ(game.cursorCol, -1);
    });
}

TEST(KeyboardCursor, TheActionKeyTapsTheCursorsCell) {
    withGame([](Game& game) {
        // noGroups gives 1 to 4, so the three cells of colour 0 at the start of row 3 form a group
        // that nothing around them can join.
        playOn(game, 0, pictureOf([](std::int32_t c, std::int32_t r) { return r == 3 && c < 3 ? 0 : noGroups(c, r); }));
        game.cursorCol = 2;
        game.cursorRow = 3;
        EXPECT_TRUE(game.onKeyDown(plat::KeySpace, false));
        EXPECT_EQ(game.state, StatePopping);
        EXPECT_EQ(game.pendingPoints, 6);
        EXPECT_EQ(game.selCol, 2);
        EXPECT_EQ(game.cursorCol, 2);  // a key is no stylus: the cursor stays
    });
}

TEST(KeyboardCursor, ShiftArrowDragsTheSelectedBubbleOnlyInExtreme) {
    // Row 0: 1 1 2 1 ...: swapping (2, 0) with (3, 0) makes 1 1 1 2.
    const std::string picture = pictureOf([](std::int32_t c, std::int32_t r) {
        // Row 0 reads 1 1 2 1 3 4 3 4 3 4, with no three alike side by side until the swap.
        if (r == 0 && c < 4) {
            return c == 2 ? 2 : 1;
        }
        return r == 0 ? 3 + c % 2 : noGroups(c, r + 1);
    });
    withGame([&](Game& game) {
        playOn(game, 1, picture);
        game.cursorCol = 2;
        game.cursorRow = 0;
        // The drag needs a selected bubble with the cursor standing on it, and this key press
        // gives both.
        game.onKeyDown(plat::KeyReturn, false);  // selects (2, 0)
        ASSERT_EQ(game.selCol, 2);
        EXPECT_TRUE(game.onKeyDown(plat::KeyRight, true));
        // The swap is in the board as soon as the key returns, with no tick between: columns 0 to
        // 2 now read 1 1 1, and the 2 has moved to column 3.
        EXPECT_EQ(game.board.cellAt(2, 0), 1);
        EXPECT_EQ(game.board.cellAt(3, 0), 2);
        EXPECT_EQ(game.selCol, -1);
        EXPECT_EQ(game.cursorCol, 3);  // the cursor followed the drag

        // Shift+arrow away from the selection, or in Classic, is a plain move.
        playOn(game, 1, picture);
        game.selCol = 2;
        game.selRow = 0;
        game.cursorCol = 5;
        game.cursorRow = 0;
        // The cursor is at column 5 and the selection at column 2, so Shift makes no difference
        // and the cursor steps to 4.
        game.onKeyDown(plat::KeyLeft, true);
        EXPECT_EQ(game.board.cellAt(2, 0), 2);
        EXPECT_EQ(game.cursorCol, 4);
        // Here the cursor does stand on the selection, so it is the Classic mode that keeps Shift
        // from dragging.
        playOn(game, 0, picture);
        game.selCol = 2;
        game.selRow = 0;
        game.cursorCol = 2;
        game.cursorRow = 0;
        game.onKeyDown(plat::KeyRight, true);
        EXPECT_EQ(game.board.cellAt(2, 0), 2);
        EXPECT_EQ(game.cursorCol, 3);
    });
}

TEST(KeyboardCursor, TheBracketsComeAndGoWithoutTouchingTheCellOrItsSelectionRing) {
    withGame([](Game& game) {
        playQuiet(game, 1);
        game.markAllCellsDirty();
        // With all cells marked dirty, one tick in the repaint state draws the whole board and
        // goes on to nextState. The pixels taken after it are the reference for a cell without
        // brackets.
        game.state = StateRepaint;
        game.nextState = StateIdle;
        game.tick();
        const std::vector<std::uint16_t> plain = cellPixels(4, 4);

        game.cursorLastCol = 4;
        game.cursorLastRow = 4;
        // A first key, so the brackets appear on (4, 4) itself and not on the cell above.
        game.onKeyDown(plat::KeyUp, false);
        // The brackets' corners lie at pixels 1 and 22 of the 24, one in from the cell's edge. The
        // selection ring uses pixel 0, which is how both can show at once.
        EXPECT_EQ(screenPixel(4 * 24 + 1, 4 * 24 + 1), White565);  // a corner of the brackets
        EXPECT_EQ(screenPixel(4 * 24 + 22, 4 * 24 + 22), White565);
        EXPECT_NE(cellPixels(4, 4), plain);
        game.onKeyDown(plat::KeyRight, false);
        // No tick has run since the key: on an idle board the key itself erases the old brackets
        // and draws the new ones.
        EXPECT_EQ(cellPixels(4, 4), plain);
        EXPECT_EQ(screenPixel(5 * 24 + 1, 4 * 24 + 1), White565);

        // On the selected cell both show, and leaving it keeps the yellow ring.
        game.onKeyDown(plat::KeyLeft, false);
        game.onKeyDown(plat::KeyReturn, false);
        ASSERT_EQ(game.selCol, 4);
        EXPECT_EQ(screenPixel(4 * 24, 4 * 24), Yellow565);
        EXPECT_EQ(screenPixel(4 * 24 + 1, 4 * 24 + 1), White565);
        // Moves to (4, 5). The ring pixel at 0 must survive while the bracket pixel at 1 goes, so
        // erasing cannot simply put back an unselected cell.
        game.onKeyDown(plat::KeyDown, false);
        EXPECT_EQ(screenPixel(4 * 24, 4 * 24), Yellow565);
        EXPECT_NE(screenPixel(4 * 24 + 1, 4 * 24 + 1), White565);
        EXPECT_EQ(screenPixel(4 * 24 + 1, 5 * 24 + 1), White565);
    });
}

TEST(KeyboardCursor, ARepaintDrawsTheBracketsAgainOverTheRedrawnBoard) {
    withGame([](Game& game) {
        playQuiet(game);
        game.cursorLastCol = 7;
        game.cursorLastRow = 1;
        game.onKeyDown(plat::KeyLeft, false);
        // Just asks for a repaint by changing the state; the drawing is done by the next tick,
        // which must put the brackets on top again.
        game.onPaint();
        ASSERT_EQ(game.state, StateRepaint);
        game.tick();
        EXPECT_EQ(game.state, StateIdle);
        EXPECT_EQ(screenPixel(7 * 24 + 1, 1 * 24 + 1), White565);
        EXPECT_EQ(screenPixel(7 * 24 + 22, 1 * 24 + 22), White565);
    });
}

TEST(KeyboardCursor, MovedWhileTheBoardIsBusyTheTickRedrawsTheOldCell) {
    withGame([](Game& game) {
        // The pair of colour 0 at the left of row 9 is there to be popped, which makes the board
        // busy.
        playOn(game, 0, pictureOf([](std::int32_t c, std::int32_t r) { return r == 9 && c < 2 ? 0 : noGroups(c, r); }));
        game.markAllCellsDirty();
        game.state = StateRepaint;
        game.nextState = StateIdle;
        game.tick();
        // Taken before the cursor is shown, as the look that (6, 2) must return to.
        const std::vector<std::uint16_t> plain = cellPixels(6, 2);
        game.cursorLastCol = 6;
        game.cursorLastRow = 2;
        game.onKeyDown(plat::KeyDown, false);
        game.onStylusDown(cellAt(0, 9));  // hides the cursor
        ASSERT_EQ(game.state, StatePopping);
        game.onKeyDown(plat::KeyDown, false);  // shows it again, now drawn by the ticks
        // While bubbles pop, the key changes the cursor's cell but draws nothing itself, so the
        // screen stays plain until the tick.
        EXPECT_EQ(cellPixels(6, 2), plain);
        game.tick();
        EXPECT_EQ(screenPixel(6 * 24 + 1, 2 * 24 + 1), White565);
        game.onKeyDown(plat::KeyDown, false);  // and moves it: (6, 2) is left for the tick to redraw
        // The redraw flag passes the work to the tick: the key sets it on the cell being left, the
        // old brackets stay on the screen meanwhile, and the tick redraws the cell and clears the
        // flag.
        EXPECT_EQ(game.animAt(6, 2).redraw, 1);
        EXPECT_NE(cellPixels(6, 2), plain);
        game.tick();
        EXPECT_EQ(cellPixels(6, 2), plain);
        EXPECT_EQ(screenPixel(6 * 24 + 1, 3 * 24 + 1), White565);
        EXPECT_EQ(game.animAt(6, 2).redraw, 0);
    });
}

TEST(KeyboardCursor, TheHintBlinkingUnderItKeepsTheBrackets) {
    withGame([](Game& game) {
        // Colour 0 at (0, 4) and (1, 4) makes the pair that the hint points at.
        playOn(game, 0, pictureOf([](std::int32_t c, std::int32_t r) { return r == 4 && c < 2 ? 0 : noGroups(c, r); }));
        game.cursorLastCol = 0;
        game.cursorLastRow = 4;
        game.onKeyDown(plat::KeyUp, false);
        // The hint as the timer starts it, on the pair's left cell.
        game.hintCol = 0;
        game.hintRow = 4;
        game.hintDx = 0;
        game.hintDy = 0;
        game.stateTick = 0;
        game.state = StateHint;
        for (std::int32_t i = 0; i < 4; ++i) {
            game.tick();  // each blinks the cell it stands on
            // The blink draws over the very cell the cursor stands on, so the brackets must be
            // there again after each of the four ticks, whichever phase the blink is in.
            EXPECT_EQ(screenPixel(1, 4 * 24 + 1), White565);
        }
    });
}

TEST(KeyboardCursor, WithTheRealTickLoopNoBracketsAreLeftBehind) {
    RigOptions options;
    options.startThread = true;
    withGame(
        [](Game& game) {
            {
                // The animation thread is already ticking, so the board and state are changed
                // under its lock. The lock is released before the keys are sent.
                std::lock_guard lock(game.gameLock);
                playOn(game, 0, pictureOf([](std::int32_t c, std::int32_t r) {
                           // The group to pop, and a pair that keeps the game going after it.
                           return (r == 0 && c >= 7) || (c == 0 && (r == 5 || r == 6)) ? 0 : noGroups(c, r);
                       }));
                game.cursorLastCol = 8;
                game.cursorLastRow = 0;
            }
            // Shows the cursor at (8, 0), inside the group of three at columns 7 to 9, and the
            // Return after it pops that group.
            game.onKeyDown(plat::KeyDown, false);
            game.onKeyDown(plat::KeyReturn, false);
            // Moved while the bubbles pop, fall and settle, and while their popup rises.
            for (std::uint32_t key : {plat::KeyLeft, plat::KeyDown, plat::KeyLeft, plat::KeyDown}) {
                // From (8, 0) the four keys lead through (7, 0), (7, 1) and (6, 1) to (6, 2),
                // which is the cell checked at the end.
                game.onKeyDown(key, false);
                plat::sleepMs(60);
            }
            // Long enough for the pop and its popup to finish, so the capture shows a board at
            // rest. A bracket left behind would still be on it.
            plat::sleepMs(2000);
            const plat::Bitmap settled = plat::test::captureScreen();
            game.onPaint();  // a full redraw of the board shows what a clean board looks like
            plat::sleepMs(200);
            const plat::Bitmap repainted = plat::test::captureScreen();
            std::lock_guard lock(game.gameLock);
            EXPECT_EQ(game.state, StateIdle);
            EXPECT_EQ(game.levelPoints, 6);
            EXPECT_EQ(game.cursorCol, 6);
            EXPECT_EQ(game.cursorRow, 2);
            // The brackets belong in both captures at (6, 2); without this check, two pictures
            // that both lacked them would also match.
            EXPECT_EQ(repainted.row(ClientTop + 2 * 24 + 1)[6 * 24 + 1], White565);
            for (std::int32_t y = ClientTop; y < ClientTop + 240; ++y) {
                for (std::int32_t x = 0; x < 240; ++x) {
                    // Compares the 240 by 240 board area and stops at the first pixel that
                    // differs, reported in board coordinates.
                    ASSERT_EQ(settled.row(y)[x], repainted.row(y)[x]) << "at " << x << "," << y - ClientTop;
                }
            }
        },
        options);
}

TEST(TitleKeys, LeftAndRightChooseAndTheActionKeyStarts) {
    // A run of keys pressed on the title, and the buttons, state and mode expected after the last
    // of them.
    struct Case {
        std::vector<std::uint32_t> keys;
        std::uint8_t left, right;  // the buttons shown pressed after the keys
        std::int32_t state;
        std::uint8_t extreme;
    };
    // Choosing and starting are separate steps. An arrow presses a button and leaves extremeMode
    // at 0; the action key then releases it and starts that mode. With nothing chosen, the action
    // key presses the Classic button and does not start yet.
    const Case cases[] = {
        {{plat::KeyLeft}, 1, 0, StateTitle, 0},
        {{plat::KeyRight}, 0, 1, StateTitle, 0},
        {{plat::KeyRight, plat::KeyLeft}, 1, 0, StateTitle, 0},
        {{plat::KeyReturn}, 1, 0, StateTitle, 0},  // nothing chosen yet: Classic is
        {{plat::KeyLeft, plat::KeyReturn}, 0, 0, StateLevelUp, 0},
        {{plat::KeyRight, plat::KeySpace}, 0, 0, StateLevelUp, 1},
        {{plat::KeyUp, plat::KeyDown}, 0, 0, StateTitle, 0},
    };
    for (const Case& c : cases) {
        // A fresh Game for each case, so a button chosen in one does not carry over to the next.
        withGame([&](Game& game) {
            game.state = StateTitle;
            for (std::uint32_t key : c.keys) {
                game.onKeyDown(key, false);
            }
            EXPECT_EQ(game.leftButtonDown, c.left) << c.keys.size() << " keys, first " << c.keys[0];
            EXPECT_EQ(game.rightButtonDown, c.right) << c.keys.size() << " keys, first " << c.keys[0];
            EXPECT_EQ(game.state, c.state) << c.keys.size() << " keys, first " << c.keys[0];
            EXPECT_EQ(game.extremeMode, c.extreme) << c.keys.size() << " keys, first " << c.keys[0];
        });
    }
}

TEST(TitleKeys, TheActionKeyOnAScoreTableShowsTheTitleAndOtherKeysAreLeftAlone) {
    withGame([](Game& game) {
        game.state = StateScoreTable;
        // False tells the caller that the game had no use for the key; the state must then be
        // unchanged.
        EXPECT_FALSE(game.onKeyDown(plat::KeyLeft, false));
        EXPECT_EQ(game.state, StateScoreTable);
        EXPECT_TRUE(game.onKeyDown(plat::KeyReturn, false));
        EXPECT_EQ(game.state, StateTitle);
        EXPECT_FALSE(game.onKeyDown(plat::KeyEscape, false));
        playQuiet(game);
        // A letter is not taken on the board either, though arrows and the action key are.
        EXPECT_FALSE(game.onKeyDown('N', false));
    });
}

}  // namespace
