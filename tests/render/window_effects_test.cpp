// The effects and screens that draw on the game window, in a headless device with the program's pictures.
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "platform/sound.h"
#include "platform/system.h"
#include "render/screens.h"
#include "window_fixture.h"

namespace render_test {
namespace {

// The ids of the cues started or dropped since the log was cleared, and the stops as 0.
std::vector<std::uint32_t> cues() {
    // The log is emptied by withWindow before the body runs, so this list holds what one test
    // caused, in the order it was logged.
    std::vector<std::uint32_t> ids;
    for (const plat::SoundLogEntry& entry : plat::soundLog()) {
        ids.push_back(entry.kind == plat::SoundLogEntry::Kind::Stopped ? 0 : entry.id);
    }
    return ids;
}

// Neighbours never match: going down one row adds 1 and going right one column adds 3, both modulo
// 5. Cell (3, 5) gets 14 % 5 = 4 and cell (4, 5) gets 17 % 5 = 2. Values stay in 0..4, so they can
// index the sprites directly.
void fillBoard(Game& game) {
    for (std::int32_t col = 0; col < 10; ++col) {
        for (std::int32_t row = 0; row < 10; ++row) {
            game.board.setCell(col, row, (col * 3 + row) % 5);
        }
    }
    // Done after the cells are set, so that the drawing state starts out from this board. Tests
    // that change single cells afterwards change only the value.
    game.resetCellAnims();
}

// True when the resting bubble of `value` (or black for an empty cell) stands at (x, y) of the capture.
bool restingBubbleAt(const Game& game, const plat::Bitmap& shown, std::int32_t value, std::int32_t x,
                     std::int32_t y) {
    // A negative value has no sprite and must not reach the index below. The new bitmap is never
    // painted and serves as the black square.
    if (value < 0) {
        plat::Bitmap black(24, 24);
        return sameAs(shown, x, y, black, 0, 0, 24, 24);
    }
    // Frame 0 is the top 24 rows of the strip, so source (0, 0) is the resting picture. A bubble
    // that stopped one animation frame late would fail here.
    return sameAs(shown, x, y, *game.sprites[value].hbmStrip, 0, 0, 24, 24);
}

// One outcome of a swap: the result code handed to animateSwap, the single cue it should log and
// the least device time it should take. Result 2 keeps the swap; the other result used here plays
// it back.
struct SwapCase {
    std::int32_t result;
    std::uint32_t cue;
    std::uint64_t minimumMs;  // 5 ms a frame
};

class AnimateSwap : public ::testing::TestWithParam<SwapCase> {};

// Checks the board, the selection, the cue, the time taken and the final picture after one call.
// The lambda captures by reference because it reads c, which withWindow does not pass on.
TEST_P(AnimateSwap, KeepsOrPlaysBackAndClearsTheSelection) {
    const SwapCase c = GetParam();
    EXPECT_EQ(withWindow([&](WindowRig& rig) {
                  Game& game = rig.game;
                  fillBoard(game);
                  // Two known and different values replace the filled ones, 4 and 2, so that a
                  // kept swap can be told from one that was played back.
                  game.board.setCell(3, 5, 0);
                  game.board.setCell(4, 5, 2);
                  // The second square starts out selected. Without this the later checks for -1
                  // could not show that the call cleared the selection.
                  game.selCol = 4;
                  game.selRow = 5;
                  const std::uint64_t before = plat::deviceMs();
                  {
                      // The lock is held just for the call and released at the end of the inner
                      // block, before the window is captured.
                      std::lock_guard lock(game.gameLock);
                      game.animateSwap(c.result, 3, 5, 4, 5);
                  }
                  // Device time is virtual, so the difference comes from the waits of the
                  // animation and not from the speed of the machine. It is a lower bound only.
                  EXPECT_GE(plat::deviceMs() - before, c.minimumMs);
                  // Comparing the whole list also rules out a second cue and any stop entry, which
                  // would show as 0.
                  EXPECT_EQ(cues(), (std::vector<std::uint32_t>{c.cue}));
                  EXPECT_EQ(game.selCol, -1);
                  EXPECT_EQ(game.selRow, -1);

                  // The board held 0 and 2 before the call. With result 2 it must now read 2 and
                  // 0, so animateSwap itself commits the swap; with result 1 both cells must read
                  // as before.
                  const bool kept = c.result == 2;
                  EXPECT_EQ(game.board.cellAt(3, 5), kept ? 2 : 0);
                  EXPECT_EQ(game.board.cellAt(4, 5), kept ? 0 : 2);
                  // The last frame shows the board as it now is, in the union of the two squares only.
                  const plat::Bitmap shown = rig.capture();
                  // Window positions are cell indexes times 24: column 3 starts at x 72, column 4
                  // at x 96, and row 5 at y 120.
                  EXPECT_TRUE(restingBubbleAt(game, shown, game.board.cellAt(3, 5), 72, 120));
                  EXPECT_TRUE(restingBubbleAt(game, shown, game.board.cellAt(4, 5), 96, 120));
                  // The filled board was never drawn on the window, so anything painted outside
                  // the two squares shows against black. The strips compared are the rows above y
                  // 120 and the part of row 5 from x 120 on.
                  plat::Bitmap black(240, 268);
                  EXPECT_TRUE(sameAs(shown, 0, 0, black, 0, 0, 240, 120));
                  EXPECT_TRUE(sameAs(shown, 120, 120, black, 0, 0, 120, 24));
              }),
              0);
}

// 25 frames of 5 ms make 125 ms for a kept swap. Playing back takes 51 frames, 255 ms, since the
// bubbles go out and return.
INSTANTIATE_TEST_SUITE_P(Results, AnimateSwap,
                         ::testing::Values(SwapCase{2, SoundSwap, 25 * 5}, SwapCase{1, SoundSwapBack, 51 * 5}));

// The wipe is judged by its end state, its running time and its use of the random generator; the
// frames in between are not compared.
TEST(LevelStartWipe, DrawsTheBoardInAtRestWithTwoDrawsOfTheGenerator) {
    EXPECT_EQ(withWindow([](WindowRig& rig) {
                  Game& game = rig.game;
                  fillBoard(game);
                  // One cell of each special value goes among the ordinary ones, so that the final
                  // comparison covers them too.
                  game.board.setCell(6, 2, CellEmpty);
                  game.board.setCell(1, 9, CellBlack);
                  game.board.setCell(8, 8, CellBomb);
                  game.random.seed(4242);
                  // A copy of the generator is moved on by two draws and its state compared after
                  // the wipe. One draw more or less would shift every later number that comes from
                  // the same seed.
                  Random expected = game.random;
                  expected.next();
                  expected.next();
                  // Something on the score bar, to see it blacked.
                  plat::Dc* dc = plat::getWindowDc(game.hwndGame);
                  // The bar is drawn straight on the window and the context given back before the
                  // wipe starts, so the wipe finds real pixels to cover.
                  game.scoreBar.draw(dc);
                  plat::releaseDc(game.hwndGame, dc);

                  const std::uint64_t before = plat::deviceMs();
                  {
                      std::lock_guard lock(game.gameLock);
                      game.levelStartWipe();
                  }
                  // 39 steps of 10 ms, so at least 390 ms of virtual time.
                  EXPECT_GE(plat::deviceMs() - before, 39u * 10u);
                  EXPECT_EQ(game.random.state(), expected.state());

                  const plat::Bitmap shown = rig.capture();
                  for (std::int32_t col = 0; col < 10; ++col) {
                      for (std::int32_t row = 0; row < 10; ++row) {
                          EXPECT_TRUE(restingBubbleAt(game, shown, game.board.cellAt(col, row), col * 24, row * 24))
                              << col << "," << row;
                      }
                  }
                  // Ten rows of 24 end at y 240, which leaves the 28 rows of the score bar in the
                  // 268 high window.
                  plat::Bitmap black(240, 28);
                  EXPECT_TRUE(sameAs(shown, 0, 240, black, 0, 0, 240, 28));
              }),
              0);
}

// Builds the expected picture layer by layer from the game's own parts and compares the whole
// window with it. The game is first put in the middle of an animation, so that the redraw has
// something to bring to rest.
TEST(GameOverOverlay, ShowsTheRestingBoardThroughTheMagentaAndTheBarBelow) {
    EXPECT_EQ(withWindow([](WindowRig& rig) {
                  Game& game = rig.game;
                  fillBoard(game);
                  game.board.setCell(0, 0, CellEmpty);
                  // A pop left cells mid-way and a popup alive.
                  game.animAt(5, 5) = {12, 120, 131, 0, 6};
                  game.animAt(2, 7) = {0, 40, 168, 1, 0};
                  game.selCol = 5;
                  game.selRow = 5;
                  game.pushPopup(42);
                  game.scoreBar.target = 200;
                  game.scoreBar.barPoints = 120;
                  game.scoreBar.shownTotal = 1234;

                  // This one call must drop the popup, reset the cell animations and paint the
                  // window. The order matters for the test as well: the expected picture uses
                  // drawCell, which is at rest only after this reset.
                  game.redrawAllWithOverlay();
                  EXPECT_EQ(game.popupCount, 0);
                  for (std::int32_t col = 0; col < 10; ++col) {
                      for (std::int32_t row = 0; row < 10; ++row) {
                          const CellAnim& anim = game.animAt(col, row);
                          EXPECT_EQ(anim.frame, 0);
                          EXPECT_EQ(anim.x, col * 24);
                          EXPECT_EQ(anim.y, row * 24);
                          EXPECT_EQ(anim.crop, 0);
                      }
                  }

                  // What should be seen: the board at rest, the picture where it is not magenta, then the bar.
                  plat::Bitmap expected(240, 268);
                  // The expected picture is painted through a memory context, so the game's own
                  // drawing calls can be used on a plain bitmap.
                  plat::Dc* dc = plat::createMemoryDc(nullptr);
                  plat::selectBitmap(dc, &expected);
                  for (std::int32_t col = 0; col < 10; ++col) {
                      for (std::int32_t row = 0; row < 10; ++row) {
                          game.drawCell(dc, col, row);
                      }
                  }
                  plat::Bitmap* overlay = decodeResourceImage(127);
                  // A failed ASSERT returns from the lambda, not from the test. withWindow then
                  // goes on to destroy the window and finish the device run.
                  ASSERT_NE(overlay, nullptr);
                  std::int32_t transparent = 0;
                  for (std::int32_t y = 0; y < 268; ++y) {
                      for (std::int32_t x = 0; x < 240; ++x) {
                          const std::uint16_t p = overlay->row(y)[x];
                          // The key colour is converted first, because the bitmap holds 16-bit
                          // pixels and the 24-bit value would never equal one.
                          if (p == plat::toRgb565(0xFE00FF)) {
                              ++transparent;
                          } else {
                              expected.row(y)[x] = p;
                          }
                      }
                  }
                  // Guards against a picture without transparent pixels, with which the board
                  // below would not be tested at all. The bound is 24000 of the 64320 pixels.
                  EXPECT_GT(transparent, 240 * 100);  // most of the board shows through
                  // The bar goes on last, over the overlay; drawn earlier, it would be hidden
                  // wherever the picture is not transparent.
                  game.scoreBar.draw(dc);
                  // The bitmap is taken out before the context is deleted, because it is a local
                  // object that is still compared below.
                  plat::selectBitmap(dc, nullptr);
                  plat::deleteDc(dc);
                  plat::deleteBitmap(overlay);
                  EXPECT_TRUE(sameAs(rig.capture(), 0, 0, expected, 0, 0, 240, 268));
              }),
              0);
}

// Copies a rectangle of pixels with the same argument order as sameAs. Nothing is clipped, so both
// rectangles must lie inside their bitmaps.
void paste(plat::Bitmap& to, std::int32_t x, std::int32_t y, const plat::Bitmap& from, std::int32_t sx,
           std::int32_t sy, std::int32_t width, std::int32_t height) {
    for (std::int32_t row = 0; row < height; ++row) {
        for (std::int32_t col = 0; col < width; ++col) {
            to.row(y + row)[x + col] = from.row(sy + row)[sx + col];
        }
    }
}

// What one level should show and play. The picture is an input, loaded by the test itself, while
// the cues and the last mouth tick are expected results. In the cue list 0 stands for a stop.
struct LevelCase {
    std::int32_t level;
    std::uint32_t picture;
    std::vector<std::uint32_t> cuesOnTickOne;
    std::int32_t lastMouthTick;
};

class LevelScreen : public ::testing::TestWithParam<LevelCase> {};

// Follows the level screen over seven ticks, building the expected window anew for each and
// comparing all of it.
TEST_P(LevelScreen, PictureSoundMouthAndNumber) {
    const LevelCase c = GetParam();
    EXPECT_EQ(withWindow([&](WindowRig& rig) {
                  Game& game = rig.game;
                  game.level = c.level;
                  game.hbmLevelPicture = decodeResourceImage(c.picture);
                  ASSERT_NE(game.hbmLevelPicture, nullptr);
                  const plat::Bitmap& picture = *game.hbmLevelPicture;
                  const LevelMouth mouth = levelMouth(c.level);
                  EXPECT_EQ(mouth.lastTick, c.lastMouthTick);
                  // The second mouth is a bitmap resource of its own, numbered from 166 by k. Its
                  // size must equal the mouth area, because paste copies that many pixels from it.
                  plat::Bitmap* second = plat::loadBitmap(appInstance, 166 + static_cast<std::uint32_t>(mouth.k));
                  ASSERT_NE(second, nullptr);
                  EXPECT_EQ(second->width, mouth.area.width());
                  EXPECT_EQ(second->height, mouth.area.height());
                  const plat::Rect& area = mouth.area;
                  const plat::Bitmap* big = digitFonts().hbmBigDigits;

                  game.popupCount = 3;
                  // Kept across ticks, because the mouth stays as it was last drawn once the limit
                  // is passed. With limit 3 it is closed on ticks 1 and 2 and open from 3 to 7;
                  // with limit 5 it opens on 3, closes on 4 and is open from 5 on.
                  bool secondShown = false;
                  // The game's own tick is the loop counter, since drawLevelScreen reads it. Seven
                  // ticks go past the largest limit in the table, 5, so the final state is seen
                  // for a while.
                  for (game.stateTick = 1; game.stateTick <= 7; ++game.stateTick) {
                      game.drawLevelScreen();
                      EXPECT_EQ(game.popupCount, 0);
                      if (game.stateTick == 1) {
                          EXPECT_EQ(cues(), c.cuesOnTickOne);
                      }
                      // Odd ticks up to the limit open the second mouth, even ones close it; then it stays.
                      const std::int32_t t = game.stateTick;
                      if (t >= 2 && t <= c.lastMouthTick) {
                          secondShown = t % 2 != 0;
                      }
                      // The picture, its mouth, and the number just right of the word Level ("1".."9": glyph 0..8).
                      plat::Bitmap expected = picture;
                      if (secondShown) {
                          paste(expected, area.left, area.top, *second, 0, 0, area.width(), area.height());
                      }
                      // Glyphs are 19 pixels wide and start with the digit 1, so level 3 reads
                      // from x 38. This formula holds for one digit; the layout test below covers
                      // two.
                      paste(expected, 148, 187, *big, (c.level - 1) * 19, 0, 19, 25);
                      EXPECT_TRUE(sameAs(rig.capture(), 0, 0, expected, 0, 0, 240, 268)) << "tick " << t;
                  }
                  // Only the first tick asks for a sound.
                  EXPECT_EQ(cues(), c.cuesOnTickOne);
                  plat::deleteBitmap(second);
              }),
              0);
}

// Levels 1 and 4 share a picture but not their cues or limits, so those must come from the level
// number and not from the picture.
INSTANTIATE_TEST_SUITE_P(Levels, LevelScreen,
                         ::testing::Values(LevelCase{1, 143, {}, 3},            // a new game plays its own cue
                                           LevelCase{2, 144, {0, 139}, 3},
                                           LevelCase{3, 145, {0, 140}, 5},
                                           LevelCase{4, 143, {0, 138}, 5}));

// Level 12 needs glyph 0 at x 148 and glyph 1, which starts at x 19 of the strip, at x 168. With
// glyphs 19 wide, a step of 20 leaves one free column between the digits.
TEST(LevelScreenLayout, TwoDigitLevelsAre20PixelsApart) {
    EXPECT_EQ(withWindow([](WindowRig& rig) {
                  Game& game = rig.game;
                  game.level = 12;
                  game.hbmLevelPicture = decodeResourceImage(145);
                  game.stateTick = 2;
                  game.drawLevelScreen();
                  const plat::Bitmap shown = rig.capture();
                  const plat::Bitmap& big = *digitFonts().hbmBigDigits;
                  EXPECT_TRUE(sameAs(shown, 148, 187, big, 0, 0, 19, 25));
                  EXPECT_TRUE(sameAs(shown, 168, 187, big, 19, 0, 19, 25));
              }),
              0);
}

// The pixels of the capture that differ from the background picture: the text.
std::vector<plat::Point> textPixels(const plat::Bitmap& shown, const plat::Bitmap& background) {
    std::vector<plat::Point> points;
    for (std::int32_t y = 0; y < 268; ++y) {
        for (std::int32_t x = 0; x < 240; ++x) {
            // Text of exactly the background's colour would go unnoticed, so the extents found
            // from these points can only be too small, never too large.
            if (shown.row(y)[x] != background.row(y)[x]) {
                points.push_back({x, y});
            }
        }
    }
    return points;
}

struct TableCase {
    std::uint8_t extreme;
    std::uint32_t background;
};

class ScoreTable : public ::testing::TestWithParam<TableCase> {};

// Finds the text by subtracting the background picture, then sorts its pixels into the boxes of
// the ten rows. This checks the layout without depending on the exact shape of the letters.
TEST_P(ScoreTable, TextStaysInItsBoxesAndScoresEndAtTheRightEdge) {
    EXPECT_EQ(withWindow([](WindowRig& rig) {
                  Game& game = rig.game;
                  game.extremeMode = GetParam().extreme;
                  // A reference, so the long name is written into the game's own list, the one
                  // that belongs to the chosen mode.
                  auto& names = game.extremeMode != 0 ? game.extremeNames : game.classicNames;
                  copyName(names[3], u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");  // far wider than its box
                  // Tick 0 is the one on which the table is drawn; on tick 1 the call leaves the
                  // window alone, as ScoreTableDrawn shows.
                  game.stateTick = 0;
                  game.drawScoreTable();
                  const plat::Bitmap shown = rig.capture();
                  plat::Bitmap* background = decodeResourceImage(GetParam().background);
                  ASSERT_NE(background, nullptr);
                  const std::vector<plat::Point> text = textPixels(shown, *background);
                  plat::deleteBitmap(background);
                  ASSERT_FALSE(text.empty());

                  // Starts at 0, so a row without any text fails the lower bounds further down.
                  std::int32_t rightmostScore[10] = {};
                  std::int32_t rightmostName3 = 0;
                  std::int32_t rightmostPlace[10] = {};
                  for (const plat::Point p : text) {
                      bool inBox = false;
                      for (std::int32_t i = 0; i < 10; ++i) {
                          const ScoreTableRow row = scoreTableRow(i);
                          if (row.place.contains(p)) {
                              rightmostPlace[i] = std::max(rightmostPlace[i], p.x);
                          }
                          if (row.score.contains(p)) {
                              rightmostScore[i] = std::max(rightmostScore[i], p.x);
                          }
                          if (i == 3 && row.name.contains(p)) {
                              rightmostName3 = std::max(rightmostName3, p.x);
                          }
                          inBox = inBox || row.place.contains(p) || row.name.contains(p) || row.score.contains(p);
                      }
                      // Stops at the first stray pixel, since text in a wrong place would
                      // otherwise report a failure for each of its pixels.
                      ASSERT_TRUE(inBox) << p.x << "," << p.y;
                  }
                  for (std::int32_t i = 0; i < 10; ++i) {
                      // Right-aligned: the last digit ends just left of x 215 (40 for the places).
                      EXPECT_GE(rightmostScore[i], 209) << i;
                      EXPECT_GE(rightmostPlace[i], 34) << i;
                  }
                  // The long name is cut at its box's right edge.
                  EXPECT_EQ(rightmostName3, 159);
              }),
              0);
}

INSTANTIATE_TEST_SUITE_P(Tables, ScoreTable, ::testing::Values(TableCase{0, 173}, TableCase{1, 169}));

// On tick 1 neither the table nor the title may touch the window, so a picture taken before the
// calls must still match in full.
TEST(ScoreTableDrawn, OnlyWhenAskedFor) {
    EXPECT_EQ(withWindow([](WindowRig& rig) {
                  const plat::Bitmap before = rig.capture();
                  rig.game.stateTick = 1;
                  rig.game.drawScoreTable();
                  rig.game.drawTitle();
                  EXPECT_TRUE(sameAs(rig.capture(), 0, 0, before, 0, 0, 240, 268));
              }),
              0);
}

struct TitleCase {
    bool left;
    bool right;
};

class Title : public ::testing::TestWithParam<TitleCase> {};

// The two button areas are compared with both the pressed picture and the title itself. An area
// must match one and differ from the other, which also fails if the two pictures were ever the
// same.
TEST_P(Title, PressedButtonsOverThePicture) {
    EXPECT_EQ(withWindow([](WindowRig& rig) {
                  Game& game = rig.game;
                  game.leftButtonDown = GetParam().left ? 1 : 0;
                  game.rightButtonDown = GetParam().right ? 1 : 0;
                  game.stateTick = 0;
                  game.drawTitle();
                  const plat::Bitmap shown = rig.capture();
                  // The buttons start at y 202 and are 66 high, reaching the bottom at 268. The
                  // rows above must be the plain title whatever is pressed.
                  EXPECT_TRUE(sameAs(shown, 0, 0, *game.hbmTitle, 0, 0, 240, 202));
                  EXPECT_EQ(sameAs(shown, 8, 202, *game.hbmTitleLeftDown, 0, 0, 112, 66), GetParam().left);
                  EXPECT_EQ(sameAs(shown, 8, 202, *game.hbmTitle, 8, 202, 112, 66), !GetParam().left);
                  EXPECT_EQ(sameAs(shown, 122, 202, *game.hbmTitleRightDown, 0, 0, 112, 66), GetParam().right);
                  EXPECT_EQ(sameAs(shown, 122, 202, *game.hbmTitle, 122, 202, 112, 66), !GetParam().right);
              }),
              0);
}

// The four combinations show that neither button's state changes how the other is drawn.
INSTANTIATE_TEST_SUITE_P(Buttons, Title,
                         ::testing::Values(TitleCase{false, false}, TitleCase{true, false}, TitleCase{false, true},
                                           TitleCase{true, true}));

}  // namespace
}  // namespace render_test
