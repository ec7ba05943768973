// The one object that holds the whole state of the program, and the operations every folder performs on it.
//
// Library structure (one way at link time):
//   quorble_game (game/*.cpp) links quorble_render (render/*.cpp), quorble_lang, quorble_store, quorble_board and
//   the platform. The drawing operations below are members of Game but are defined in render/*.cpp. Those files
//   include this header and may use ONLY what it defines inline (playSound, pauseUnlocked, appInstance, the
//   constants), the render types, the board and the platform: never a Game member defined in game/*.cpp. The
//   program links game before render, so a render call into game/*.cpp shows up as a link error instead of a
//   hidden cycle. store/ and lang/ follow the same rule.
//
// Threads and the game lock:
//   `gameLock` guards every field of the Game (the board included) against the two threads: the main thread
//   (window procedures, timers, commands, dialogs) and the animation thread (tick loop).
//   - The animation thread holds it for one whole tick: action, drawing, transition and popup ageing; never for
//     the tick's pause.
//   - The main thread holds it in every handler that reads or writes game state: stylus, paint, timers, commands,
//     LoadMessage, the script driver's dump. It lets go while it waits: between the polls of a tap waiting for
//     StateIdle, while the name dialog runs, and in the 200 ms pause after it.
//   - Every drawing operation (the render members below: drawCell ... drawTitle, loadSprites excepted) is called
//     WITH the lock held by the calling thread and never takes it. The only ones that pause, animateSwap (5 ms per
//     frame) and levelStartWipe (10 ms per frame), pause through pauseUnlocked(), which lets the lock go around the
//     sleep and takes it back, so the other thread can run between frames. Nothing else may sleep or wait for the
//     other thread (sendMessage included) while holding the lock.
//   - `hbmBoard` is drawn on only by the popup pass of drawBoardFrame (under the lock). animateSwap composes its
//     frames on a scratch bitmap of its own, made and deleted inside the call, because the popup pass may run
//     during the swap's pauses.
//   - Start-up loads (loadSprites, ScoreBar::load, DigitFonts::load) run before the animation thread exists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"
#include "board/random.h"
#include "game/status.h"
#include "platform/gfx.h"
#include "platform/resources.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "platform/window.h"
#include "render/cell_anim.h"
#include "render/image_loader.h"
#include "render/score_bar.h"
#include "render/sprite.h"
#include "replay/recorder.h"

// The states of the tick loop; single bits, never combined.
enum GameState : std::int32_t {
    StateIdle = 1,
    StatePopping = 2,
    StateSettling = 4,
    StateHint = 8,
    StateRepaint = 16,
    StateGameOver = 32,
    StateLevelUp = 64,
    StateScoreTable = 128,
    StateTitle = 256,
};

// Timers of the game window.
constexpr std::uintptr_t HintTimer = 1;
constexpr std::uintptr_t NameEntryTimer = 11;
constexpr std::uintptr_t ScreenCycleTimer = 22;
constexpr std::uintptr_t PlaybackTimer = 33;  // drives a replay being watched
constexpr std::uint32_t HintTimerMs = 10000;
constexpr std::uint32_t NameEntryTimerMs = 500;
constexpr std::uint32_t ScreenCycleTimerMs = 5000;
constexpr std::uint32_t PlaybackTimerMs = 20;

// The WAVE resources of the sound cues.
constexpr std::int32_t SoundTap = 111;
constexpr std::int32_t SoundPop = 124;
constexpr std::int32_t SoundNewGame = 125;
constexpr std::int32_t SoundGameOver = 127;
constexpr std::int32_t SoundLevelBase = 138;  // + (level - 1) mod 3
constexpr std::int32_t SoundBigPop = 142;
constexpr std::int32_t SoundSwap = 164;
constexpr std::int32_t SoundSwapBack = 165;

// Menu-bar commands the game itself uses.
constexpr std::uint32_t CommandSound = 40006;  // the sound button
constexpr std::uint32_t CommandRules = 40010;  // the rules button, hidden outside a game

// The title screen's buttons in client pixels, and the keyboard's idea of them.
constexpr plat::Rect ClassicButton{8, 202, 120, 268};
constexpr plat::Rect ExtremeButton{122, 202, 234, 268};

// Picture of the level being started: 143, 144, 145, 143, ...
constexpr std::uint32_t ImageLevelBase = 143;

constexpr std::int32_t BoardCells = 100;
constexpr std::int32_t CellSize = 24;
constexpr std::int32_t PopupCapacity = 10;
constexpr std::int32_t TableSize = 10;
constexpr std::int32_t NameLength = 32;  // a name slot: 31 characters and the zero

// Default high-score names, best first; both tables start with them.
extern const char16_t* const PlaceTitles[TableSize];
// Stores at most 31 characters of name in a zero-filled slot.
void copyName(char16_t (&slot)[NameLength], std::u16string_view name);

// Files score under name in a table ordered best first; an equal score goes above the one already there and the
// last entry drops out. Returns the place taken, -1 when the score is below all ten.
std::int32_t fileHighScore(std::int32_t (&scores)[TableSize], char16_t (&names)[TableSize][NameLength],
                           std::int32_t score, const char16_t (&name)[NameLength]);

// The program's own module (resources), stored by the entry function before anything else runs.
inline plat::Module* appInstance = nullptr;

// A sum of points. No real game comes near 2^31, but a score must never wrap round to a negative one, so a sum
// beyond the range stays at its end.
constexpr std::int32_t pointsSum(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t{a} + b;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(sum);
}

// Points needed to finish `level` (1 for the first) in the given rule set.
constexpr std::int32_t levelTargetFor(std::uint8_t extreme, std::int32_t level) {
    if (extreme != 0) {
        const std::int64_t target = 300 * std::int64_t{level} + 500;
        return target > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(target);
    }
    return level < 5 ? 50 * level + 150 : 400;
}

class Game {
public:
    Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    virtual ~Game();

    // ---- Fields -------------------------------------------------------------------------------
    plat::Window* hwndGame = nullptr;
    plat::Window* hwndMenuBar = nullptr;
    plat::Bitmap* hbmBoard = nullptr;           // 240 x 240 scratch surface of the popup pass
    plat::Bitmap* hbmLevelPicture = nullptr;
    plat::Bitmap* hbmTitleRightDown = nullptr;  // IMAGE 172
    plat::Bitmap* hbmTitleLeftDown = nullptr;   // IMAGE 171
    plat::Bitmap* hbmTitle = nullptr;           // IMAGE 147
    BubbleSprite sprites[7];                    // index = cell value
    Board board;
    ScorePopup popups[PopupCapacity];
    std::int32_t popupCount = 0;
    std::int32_t colourCount = 5;
    std::uint8_t animRunning = 0;
    plat::Thread* hAnimThread = nullptr;
    CellAnim cellAnim[BoardCells];              // column-major: col * 10 + row
    std::int32_t state = StateTitle;
    std::int32_t stateTick = 0;
    std::int32_t pendingPoints = 0;
    std::int32_t nextState = 0;
    std::int32_t selCol = -1;
    std::int32_t selRow = -1;
    ScoreBar scoreBar;
    std::int32_t levelTarget = 0;
    std::int32_t levelPoints = 0;
    std::int32_t totalPoints = 0;
    std::int32_t level = 0;
    std::uint8_t extremeMode = 0;
    std::int32_t hintCol = 0;
    std::int32_t hintRow = 0;
    std::int32_t hintDx = 0;
    std::int32_t hintDy = 0;
    std::int32_t extremeScores[TableSize] = {};
    char16_t extremeNames[TableSize][NameLength] = {};
    std::int32_t classicScores[TableSize] = {};
    char16_t classicNames[TableSize][NameLength] = {};
    std::uint8_t soundOn = 1;
    std::uint8_t rightButtonDown = 0;
    std::uint8_t leftButtonDown = 0;
    std::uint8_t gameOverHandled = 0;
    std::int32_t languageId = 0;
    std::int32_t languageIds[20] = {};

    // ---- Beyond the shared record -------------------------------------------------------------
    Random random;                 // the board's generator: fills and refills, and in an ordinary game all draws
    // A fair daily game's other generator: its hint search and board effects draw from it, so that the board's
    // moves only with the player's moves (seeded from the clock; nothing follows from it).
    Random effects;
    std::mutex gameLock;           // see the top of this file
    std::int32_t tickPause = 10;   // the loop's pause length, kept from tick to tick
    // The keyboard cursor: the cell the action key taps, -1 while hidden. It shows from the first arrow key
    // until a stylus tap or the board goes away (title, level screen, game over), and comes back where it was.
    std::int32_t cursorCol = -1;
    std::int32_t cursorRow = -1;
    std::int32_t cursorLastCol = 0;
    std::int32_t cursorLastRow = 0;
    // Replays (game/recording.cpp). The recorder follows the game under way; it never changes the game.
    replay::Recorder recorder;
    // Seeds the next boards take instead of the clock's, first to last: a replay's.
    std::vector<std::uint32_t> queuedSeeds;
    // YYYYMMDD while the game under way is a fair daily game: every board seeded from the date and the level.
    std::uint32_t dailyDate = 0;
    std::uint32_t dailyDateOfNextGame = 0;  // newGame takes it (and leaves 0): the title starts ordinary games
    // Watching a replay: nothing is recorded or saved, no hint is offered, and the player's stylus and keys do
    // nothing to the game but end the watching.
    bool watching = false;
    std::shared_ptr<struct Playback> playback;
    // Keeping a checkpoint (see checkpoint()): the program in a browser page, which may be ended without warning,
    // switches it on; the desktop program saves only at shutdown.
    bool checkpointing = false;
    // A saved game the start did not read (the daily board skips it): a shutdown outside a game leaves it on
    // disk, so the checkpoint puts it back whenever no game is under way.
    std::optional<std::vector<std::uint8_t>> unreadSavedGame;
    // With `checkpointing`, the score of a game just over goes into the files at once under "Player", with its
    // name entry kept in "entry.dat" until the name is typed: a program ended meanwhile loses neither.
    bool entryFiled = false;
    bool entryInTables = false;    // ... and the tables were read back from those files (resumeNameEntry)
    std::int32_t entryPlace = -1;  // where it was filed, -1 for below the table
    // Told after every tick in which what the game shows changed (the page's live region); none on the desktop.
    StatusListener statusListener;
    std::optional<GameStatus> reportedStatus;  // the last one told
    // Told, on the main thread and without the lock, when the score of a finished daily game has been filed: the
    // game's record and the name entered for it. The browser page offers to put it on the day's board.
    std::function<void(const replay::Replay& game, const std::u16string& name)> dailyScoreFiled;

    // ---- Recording (game/recording.cpp); lock held ---------------------------------------------------
    std::uint64_t boardSeedTime();  // what a new board is seeded with: a queued seed, else the device clock
    void recordMove(replay::MoveKind kind, std::int32_t col, std::int32_t row);
    bool findHintRecorded(std::int32_t& col, std::int32_t& row);  // the hint timer's search
    // What the hint search and the board effects draw from: the effects generator in a fair daily game.
    Random& sideRandom() { return dailyDate != 0 ? effects : random; }
    void recordResume();            // a saved game was just read; before resumeGame
    void keepRecording();           // the game's standing into the record, and the record into its file
    void keepScoreReplay(std::int32_t place);  // a high score was filed at place
    // A daily game at once, instead of the title (game/playback.cpp); main thread, lock held.
    void startDailyGame(bool extreme);
    // Watching: plays `replay` through the player's own input paths, `speed` times the recorded pace; main thread,
    // lock held, from the title. The playback timer then carries out each move in turn.
    void startPlayback(const replay::Replay& replay, std::uint32_t speed);
    void playbackStep(std::unique_lock<std::mutex>& lock);
    std::size_t playbackMovesDone() const;  // the moves of the replay carried out so far
    std::uint32_t playbackSpeed() const;
    bool playbackFinished() const;          // every move carried out
    std::uint32_t playbackDailyDate() const;
    // The watcher's keys: the pace doubled or halved (1 to 64 times the recorded one), or the rest of the replay
    // at once, its last position shown as its last move leaves it. Main thread, lock held.
    void changePlaybackSpeed(bool faster);
    void skipPlayback();
    // The board, points and generator of a resumed stretch of a replay, then resumeGame.
    void resumeSnapshot(const replay::Segment& segment);

    // ---- Progression (game/progression.cpp) ------------------------------------------------------
    void newGame();
    void levelComplete();
    void resumeGame();
    // The board's rule set, the level's target, the score bar and the animation records of a game read back (a
    // saved game, a name entry left under way), ready to be shown. Lock held.
    void takeUpGame();

    // ---- Animation loop (game/animation.cpp) ---------------------------------------------------
    void startAnimation();  // without the lock
    void stopAnimation();   // without the lock: waits for the thread, then saves
    std::uint32_t animationLoop();
    // One tick without its pause: takes the lock, runs the state's action, draws, transitions, ages the
    // popups; returns the pause in ms. The loop calls it; tests step the game with it.
    std::int32_t tick();
    void finishPop();
    void settleStep();      // the sixth tick of a cell step in StateSettling
    void hintBlinkStep();
    bool hintAdvance();

    // ---- Input (game/input.cpp): handlers take the lock themselves -------------------------------
    plat::LResult onStylusDown(plat::LParam position);
    plat::LResult onStylusMove(plat::LParam position);
    plat::LResult onStylusUp(plat::LParam position);
    // A key press as the handheld's direction pad and action button; false when the game has no use for it.
    bool onKeyDown(std::uint32_t key, bool shift);
    plat::LResult onPaint();
    void onTimer(std::uintptr_t id);
    void commandNewGame();
    // Called with the lock held.
    void extremeTap(std::int32_t col, std::int32_t row);
    void titleButtons(std::int32_t x, std::int32_t y, bool pressed);
    void showTitleButtons();  // both title buttons as leftButtonDown and rightButtonDown say
    void toggleTitleAndScores();
    // The press of a tap and the move of a drag, after what only the stylus does; the press lets the lock go
    // while it waits for the board.
    plat::LResult stylusPress(std::unique_lock<std::mutex>& lock, plat::Point p);
    void stylusDrag(plat::Point p);
    // The keyboard cursor (game/keyboard.cpp), lock held.
    bool keyCursorShown() const {
        constexpr std::int32_t boardStates = StateIdle | StatePopping | StateSettling | StateHint | StateRepaint;
        return cursorCol >= 0 && (state & boardStates) != 0;
    }
    void moveKeyCursor(std::int32_t col, std::int32_t row);
    void hideKeyCursor();

    // ---- Game over (game/game_over.cpp) --------------------------------------------------------
    void enterGameOver();   // animation thread, lock held
    void recordScore();     // main thread, WITHOUT the lock: it takes it and lets it go around the dialog
    // "scores.dat" from the tables, with the score of a game just over (entryFiled) in it already. Lock held.
    void saveScores();
    // With `checkpointing`: the name entry a program ended during it left in "entry.dat", back under its game-over
    // picture; false (and the file gone) when there is none or its entry is no longer in the table. Lock held.
    bool resumeNameEntry();

    // ---- Status (game/status.cpp); lock held ---------------------------------------------------------
    GameStatus status() const;
    void reportStatus();  // the animation thread, after each tick

    // ---- Sound (game/sound.cpp) ----------------------------------------------------------------
    void playSound(std::int32_t id) {
        if (soundOn != 0) {
            plat::playSoundResource(appInstance, static_cast<std::uint32_t>(id));
        }
    }
    void toggleSound();     // lock held

    // ---- Saved data (game/persistence.cpp over store/) -----------------------------------------
    void loadAll();         // lock held
    void loadScores();      // lock held: the tables and the sound switch, without resuming a saved game
    // Lock held; with `checkpointing`, a game over or left also loses its "save.dat" (or gets back the one the start
    // left unread).
    void saveAll();
    // With `checkpointing`, leaves what a shutdown now would: called when the board comes to rest after a move, a
    // resumed game is put back and a game is left, so that a program ended without warning resumes the game as it
    // stood after its last move. Lock held.
    void checkpoint();
    // The host may end the program without warning from now on (a page hidden): the checkpoint of a game at
    // rest (a move under way writes it at its rest). Takes the lock.
    void onSuspend();

    // ---- The script driver's snapshot (game/state_dump.cpp); takes the lock ----------------------
    // The Language sub-menu is listed only `onWindowThread`: the menu bar and its menus belong to that thread.
    std::string dumpState(bool onWindowThread);

    // Lets the lock go for a pause of ms and takes it back; the caller holds the lock.
    void pauseUnlocked(std::uint32_t ms) {
        gameLock.unlock();
        plat::sleepMs(ms);
        gameLock.lock();
    }

    // ---- Drawing (render/*.cpp); lock held unless noted --------------------------------------------
    bool loadSprites();     // start-up, before the animation thread
    void drawCell(plat::Dc* dc, std::int32_t col, std::int32_t row);
    void drawBoardFrame(plat::Dc* dc);
    void pushPopup(std::int32_t points);
    void removePopup(std::int32_t i);
    void agePopups();
    void advancePopFrames();
    bool slideStepClassic();
    bool fallStepExtreme();
    void applyMoveStep();
    void settleDone();
    void markAllCellsDirty();
    void drawSelectionFrame(plat::Dc* dc);
    void drawKeyCursor(plat::Dc* dc);  // the keyboard cursor's brackets, when it is shown
    void animateSwap(std::int32_t result, std::int32_t c1, std::int32_t r1, std::int32_t c2, std::int32_t r2);
    void levelStartWipe();
    void redrawAllWithOverlay();
    void drawLevelScreen();
    void drawScoreTable();
    void drawTitle();

    // ---- Helpers ------------------------------------------------------------------------------------
    CellAnim& animAt(std::int32_t col, std::int32_t row) { return cellAnim[col * 10 + row]; }
    // Every record zero, then at rest in its home square.
    void resetCellAnims();
    void clearPopups();
    // Shows (false) or hides (true) the rules button; from the main thread only.
    void hideRulesButton(bool hide);
};
