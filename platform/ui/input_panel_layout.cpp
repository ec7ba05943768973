// A compact keyboard of five 16-pixel rows: digits, three rows of letters, and a row of space and arrows.
#include "platform/ui/input_panel_layout.h"

#include <vector>

namespace plat {
namespace {

// Builds the panel's keys once, row by row from left to right, and answers which key lies under a
// point. Small helpers describe a key by its kind, characters and width, and addRow turns these
// into boxes in panel coordinates. Painting and hit testing share the one table, so a key is hit
// exactly where its box lies.
constexpr std::int32_t RowHeight = 16;

struct RowKey {
    PanelKey::Kind kind;
    char16_t normal;
    char16_t shifted;
    std::int32_t width;
};

// Keys touch without gaps, each starting where the last one ended: in row 1, the third 20-pixel
// key gets the box 40, 16, 60, 32. Nothing here checks the total width, so a changed row must
// still add up to 240 with its indent.
void addRow(std::vector<PanelKey>& keys, std::int32_t row, std::int32_t indent, std::initializer_list<RowKey> rowKeys) {
    std::int32_t x = indent;
    for (const RowKey& k : rowKeys) {
        keys.push_back({k.kind, k.normal, k.shifted, {x, row * RowHeight, x + k.width, (row + 1) * RowHeight}});
        x += k.width;
    }
}

// The shifted form comes from the distance between the two alphabets, so this works for a to z
// only; other characters need symbol().
RowKey letter(char16_t c) { return {PanelKey::Kind::Char, c, char16_t(c - u'a' + u'A'), 20}; }
RowKey symbol(char16_t c, char16_t shifted) { return {PanelKey::Kind::Char, c, shifted, 20}; }
RowKey special(PanelKey::Kind kind, std::int32_t width) { return {kind, 0, 0, width}; }

std::vector<PanelKey> buildKeys() {
    using K = PanelKey::Kind;
    std::vector<PanelKey> keys;
    addRow(keys, 0, 0,
           {symbol(u'1', u'!'), symbol(u'2', u'@'), symbol(u'3', u'#'), symbol(u'4', u'$'), symbol(u'5', u'%'),
            symbol(u'6', u'^'), symbol(u'7', u'&'), symbol(u'8', u'*'), symbol(u'9', u'('), symbol(u'0', u')'),
            special(K::Back, 40)});
    addRow(keys, 1, 0,
           {letter(u'q'), letter(u'w'), letter(u'e'), letter(u'r'), letter(u't'), letter(u'y'), letter(u'u'),
            letter(u'i'), letter(u'o'), letter(u'p'), symbol(u'-', u'_'), symbol(u'\'', u'"')});
    // Half a key of indent: 10 + 9 * 20 + 50 = 240.
    addRow(keys, 2, 10,
           {letter(u'a'), letter(u's'), letter(u'd'), letter(u'f'), letter(u'g'), letter(u'h'), letter(u'j'),
            letter(u'k'), letter(u'l'), special(K::Return, 50)});
    addRow(keys, 3, 0,
           {special(K::Shift, 30), letter(u'z'), letter(u'x'), letter(u'c'), letter(u'v'), letter(u'b'), letter(u'n'),
            letter(u'm'), symbol(u',', u';'), symbol(u'.', u':'), special(K::Shift, 30)});
    addRow(keys, 4, 0,
           {special(K::Left, 30), special(K::Right, 30), special(K::Space, 140), symbol(u'!', u'!'),
            symbol(u'?', u'?')});
    return keys;
}

}  // namespace

std::span<const PanelKey> panelKeys() {
    // Built at the first call and never changed after it, so a pointer to a key stays valid and
    // can be compared by address to tell which key is pressed.
    static const std::vector<PanelKey> keys = buildKeys();
    return keys;
}

const PanelKey* panelKeyAt(Point p) {
    for (const PanelKey& key : panelKeys()) {
        if (key.box.contains(p)) return &key;
    }
    return nullptr;
}

}  // namespace plat
