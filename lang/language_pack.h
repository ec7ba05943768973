// Language packs: loading one, and the dialog and menu-bar lookups that prefer its resources.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/ui.h"
#include "platform/window.h"

class Game;

// The loaded pack; null for the built-in (English) resources. Main thread only.
inline plat::Module* packModule = nullptr;

constexpr std::uint32_t CommandLanguageBase = 3000;  // 3000 English, 3000 + k the k-th pack found
constexpr std::int32_t LanguageSlots = 20;
constexpr std::uint32_t CommandGameMenu = 40001;      // the menu bar's "Game" drop-down button
constexpr std::int32_t LanguagePopupPosition = 4;     // the Language sub-menu's place in the Game menu

// Unloads the current pack and loads the one of lcid from the installation folder (0 and 1033: none).
// True when the built-in texts were asked for or the pack loaded.
bool loadLanguagePack(std::int32_t lcid);
// The module dialog `id` comes from: the pack when it holds a usable template of it, else the program.
const plat::Module* dialogModule(std::uint32_t id);
// Runs dialog `id` modally, from dialogModule(id).
std::intptr_t showDialog(std::uint32_t id, plat::Window* parent, plat::DialogProc proc, plat::LParam param);
// Creates a menu bar (call it as ::createMenuBar: the platform's has the same name); the whole bar comes from the pack when it holds both its menu and its bitmap, and both can be used.
bool createMenuBar(plat::MenuBarRequest& request);
// Creates the game window's menu bar (definition 107, pictures 170) and returns it; null on failure.
plat::Window* createGameMenuBar(plat::Window* parent);
// The hexadecimal LCID at the start of text, up to the first character that is not a digit.
std::int32_t parseHexLcid(std::u16string_view text);
// Fills the Language sub-menu with English and the packs of the installation folder. Main thread.
void buildLanguageMenu(Game& game);
// Switches to the language of menu item k (0..19), remembers it and rebuilds the menu bar. Main thread,
// game lock held.
void selectLanguage(Game& game, std::int32_t k);
