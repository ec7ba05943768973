// A JSON snapshot of the game for the script driver's `dump` command.
#include "game/game.h"

#include <mutex>
#include <sstream>
#include <string_view>
#include <vector>

#include "lang/language_pack.h"
#include "platform/sound.h"
#include "platform/ui.h"

namespace {

// UTF-16 to a JSON string literal in UTF-8; unpaired surrogates become U+FFFD.
std::string jsonString(std::u16string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        // A valid pair becomes one code point and uses up both units: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. The bound on i + 1 sends a high surrogate at the very
        // end to the replacement branch.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (std::uint32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // Tested before the plain ASCII branch, which would let these two through unescaped and
        // end or corrupt the literal.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            static const char* const hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes, five bits and then six: U+00E9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes, four bits and then twice six: U+20AC becomes E2 82 AC. The replacement
            // character takes this branch too.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Only joined surrogate pairs get this far: U+1F600 becomes F0 9F 98 80.
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out + "\"";
}

// Taking the array by reference keeps its length in the type, so a table of another size does not
// compile.
void writeScores(std::ostream& out, const std::int32_t (&scores)[TableSize]) {
    out << '[';
    for (std::int32_t i = 0; i < TableSize; ++i) {
        out << (i ? "," : "") << scores[i];
    }
    out << ']';
}

void writeNames(std::ostream& out, const char16_t (&names)[TableSize][NameLength]) {
    out << '[';
    for (std::int32_t i = 0; i < TableSize; ++i) {
        // The view ends at the first zero unit, so each name must be terminated within its
        // NameLength units; an empty entry is written as "".
        out << (i ? "," : "") << jsonString(std::u16string_view(names[i]));
    }
    out << ']';
}

const char* soundKind(plat::SoundLogEntry::Kind kind) {
    switch (kind) {
    case plat::SoundLogEntry::Kind::Started:
        return "started";
    case plat::SoundLogEntry::Kind::Dropped:
        return "dropped";
    case plat::SoundLogEntry::Kind::Stopped:
        return "stopped";
    }
    // Reached only by a value outside the enumerators; the dump still gets a string there.
    return "?";
}

// The items of the Language sub-menu of the current menu bar, in order; none while there is no bar.
std::vector<plat::MenuItemInfo> languageItems(plat::Window* menuBar) {
    std::vector<plat::MenuItemInfo> items;
    if (menuBar == nullptr) return items;
    // The bar is asked by message for the game menu, and the languages are the popup at a fixed
    // position in it, so a change to the menu's layout has to keep LanguagePopupPosition in step.
    auto* gameMenu =
        reinterpret_cast<plat::Menu*>(plat::sendMessage(menuBar, plat::MsgMenuBarGetSubMenu, 0, CommandGameMenu));
    const plat::Menu* languages = plat::subMenu(gameMenu, LanguagePopupPosition);
    for (std::int32_t i = 0; i < plat::getMenuItemCount(languages); ++i) {
        plat::MenuItemInfo item;
        if (plat::getMenuItemInfo(languages, i, item) && !item.separator && !item.popup) items.push_back(item);
    }
    return items;
}

}  // namespace

// Holds gameLock from start to end, so all the game's fields belong to one moment. The menu is
// queried only when the caller says it is on the window's thread, because languageItems sends a
// message while the lock is held and handlers such as onKeyDown take the same lock. Elsewhere the
// languages list is empty.
std::string Game::dumpState(bool onWindowThread) {
    std::lock_guard lock(gameLock);
    const std::vector<plat::MenuItemInfo> languages =
        onWindowThread ? languageItems(hwndMenuBar) : std::vector<plat::MenuItemInfo>{};
    std::ostringstream out;
    out << "{\n";
    out << "  \"state\": " << state << ",\n";
    out << "  \"stateTick\": " << stateTick << ",\n";
    out << "  \"nextState\": " << nextState << ",\n";
    out << "  \"level\": " << level << ",\n";
    out << "  \"levelTarget\": " << levelTarget << ",\n";
    out << "  \"levelPoints\": " << levelPoints << ",\n";
    out << "  \"totalPoints\": " << totalPoints << ",\n";
    out << "  \"pendingPoints\": " << pendingPoints << ",\n";
    // The int() casts make the flags print as numbers; a byte-sized type would go into the stream
    // as a character.
    out << "  \"extremeMode\": " << int(extremeMode) << ",\n";
    out << "  \"selCol\": " << selCol << ",\n";
    out << "  \"selRow\": " << selRow << ",\n";
    out << "  \"cursorCol\": " << cursorCol << ",\n";
    out << "  \"cursorRow\": " << cursorRow << ",\n";
    out << "  \"hintCol\": " << hintCol << ",\n";
    out << "  \"hintRow\": " << hintRow << ",\n";
    out << "  \"popupCount\": " << popupCount << ",\n";
    out << "  \"soundOn\": " << int(soundOn) << ",\n";
    out << "  \"gameOverHandled\": " << int(gameOverHandled) << ",\n";
    out << "  \"leftButtonDown\": " << int(leftButtonDown) << ",\n";
    out << "  \"rightButtonDown\": " << int(rightButtonDown) << ",\n";
    out << "  \"languageId\": " << languageId << ",\n";
    out << "  \"board\": [";
    // One flat list, column by column: a cell stands at col * Board::Rows + row, so with ten rows
    // column 2, row 3 is entry 23. The sum col + row is zero only for the first cell, which gets
    // no comma.
    for (std::int32_t col = 0; col < Board::Cols; ++col) {
        for (std::int32_t row = 0; row < Board::Rows; ++row) {
            out << (col + row ? "," : "") << board.cellAt(col, row);
        }
    }
    out << "],\n";
    // The drop counter and the generator state belong to the position as much as the cells do:
    // resumeSnapshot sets both along with the board.
    out << "  \"dropCounter\": " << board.dropCounter << ",\n";
    out << "  \"randomState\": " << random.state() << ",\n";
    // shownTotal is not a copy of totalPoints, which takes in levelPoints only in levelComplete.
    // After a resume with 500 total and 120 level points it is 620.
    out << "  \"scoreBar\": {\"target\": " << scoreBar.target << ", \"barPoints\": " << scoreBar.barPoints
        << ", \"shownTotal\": " << scoreBar.shownTotal << "},\n";
    out << "  \"extremeScores\": ";
    writeScores(out, extremeScores);
    out << ",\n  \"extremeNames\": ";
    writeNames(out, extremeNames);
    out << ",\n  \"classicScores\": ";
    writeScores(out, classicScores);
    out << ",\n  \"classicNames\": ";
    writeNames(out, classicNames);
    out << ",\n  \"languages\": [";
    for (std::size_t i = 0; i < languages.size(); ++i) {
        const plat::MenuItemInfo& item = languages[i];
        // Unsigned on purpose: a command below the base wraps round to a huge number, so the one
        // comparison with LanguageSlots rejects both ends, and such an item gets lcid 0 instead of
        // a read outside languageIds.
        const std::uint32_t k = item.command - CommandLanguageBase;
        const std::int32_t lcid = k < std::uint32_t(LanguageSlots) ? languageIds[k] : 0;
        out << (i ? "," : "") << "\n    {\"command\": " << item.command << ", \"lcid\": " << lcid
            << ", \"name\": " << jsonString(item.text) << ", \"checked\": " << (item.checked ? "true" : "false")
            << "}";
    }
    out << "\n  ],\n  \"sounds\": [";
    // The loop has no index to test, so this flag keeps the comma off the first entry; an empty
    // log still gives a valid empty array.
    bool first = true;
    for (const plat::SoundLogEntry& entry : plat::soundLog()) {
        out << (first ? "" : ",") << "\n    {\"kind\": \"" << soundKind(entry.kind) << "\", \"id\": " << entry.id
            << ", \"deviceMs\": " << entry.deviceMs << "}";
        first = false;
    }
    out << "\n  ]\n}\n";
    return out.str();
}
