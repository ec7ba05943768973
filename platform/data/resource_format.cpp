// Reading and writing the compiled resource container and its compact template forms.
#include "platform/data/resource_format.h"

#include <algorithm>
#include <tuple>

#include "platform/data/byte_io.h"

namespace plat::resfmt {

namespace {

// Turns resources into the container's byte layout and back, and does the same for the strings,
// accelerator tables, menus and dialogs stored inside it. Writing first encodes each resource to
// bytes, then writeContainer sorts them and lays out header, entry table and data. Reading goes
// the other way: readContainer checks the header and table and returns entries, whose offset and
// size select the bytes for a decoder. Each encoder and its decoder must keep the same field
// order, because the bytes carry no field names. Decoders fill a local value and assign the output
// only on success, so a refused input leaves it unchanged.
constexpr std::uint8_t CtrlBit = 1, ShiftBit = 2, AltBit = 4;

// Orders by type first, then id. The sort in writeContainer and the binary search over the entries
// in resources.cpp use this same order, so all three must change together.
bool entryLess(const Entry& a, const Entry& b) { return std::tie(a.type, a.id) < std::tie(b.type, b.id); }

}  // namespace

// Tests a range, so it relies on Image and Dialog being the lowest and highest ResType values. A
// type added outside them would make readContainer refuse the whole container.
bool isKnownType(std::uint16_t type) {
    return type >= static_cast<std::uint16_t>(ResType::Image) && type <= static_cast<std::uint16_t>(ResType::Dialog);
}

std::string_view typeName(std::uint16_t type) {
    switch (static_cast<ResType>(type)) {
        case ResType::Image: return "IMAGE";
        case ResType::Bitmap: return "BITMAP";
        case ResType::Icon: return "ICON";
        case ResType::Wave: return "WAVE";
        case ResType::RcData: return "RCDATA";
        case ResType::String: return "STRING";
        case ResType::Accelerators: return "ACCELERATORS";
        case ResType::Menu: return "MENU";
        case ResType::Dialog: return "DIALOG";
    }
    return "UNKNOWN";
}

std::optional<std::vector<Entry>> readContainer(std::span<const std::uint8_t> bytes) {
    bytes::Reader in(bytes);
    for (std::uint8_t m : Magic) {
        if (in.u8() != m) return std::nullopt;
    }
    const std::uint16_t version = in.u16();
    const std::uint16_t reserved = in.u16();
    const std::uint32_t count = in.u32();
    const std::uint32_t fileSize = in.u32();
    if (!in.ok() || version != Version || reserved != 0 || fileSize != bytes.size()) return std::nullopt;
    // Dividing the space left after the header bounds count without a multiplication that could
    // overflow, and keeps the reserve below in proportion to the file. A 48-byte file has room for
    // (48 - 16) / 16 = 2 entries.
    if (count > (bytes.size() - HeaderSize) / EntrySize) return std::nullopt;

    const std::uint64_t dataStart = HeaderSize + std::uint64_t(count) * EntrySize;
    std::vector<Entry> entries;
    entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Entry e;
        e.type = in.u16();
        const std::uint16_t zero = in.u16();
        e.id = in.u32();
        e.offset = in.u32();
        e.size = in.u32();
        // One bad entry refuses the whole container. Id 0 is not valid; ids run from 1 to MaxId.
        if (!in.ok() || zero != 0 || !isKnownType(e.type) || e.id == 0 || e.id > MaxId) return std::nullopt;
        // The sum is done in 64 bits because offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10
        // in 32 bits and pass. An empty resource may start exactly at the end of the file.
        if (e.offset < dataStart || std::uint64_t(e.offset) + e.size > bytes.size()) return std::nullopt;
        // Strictly ascending order lets lookups use a binary search and rules out duplicates.
        if (!entries.empty() && !entryLess(entries.back(), e)) return std::nullopt;
        entries.push_back(e);
    }
    return entries;
}

// Callers must supply known types and ids from 1 to MaxId, as readContainer refuses anything else.
// The vector is taken by value so that sorting leaves the caller's order alone.
std::vector<std::uint8_t> writeContainer(std::vector<Resource> resources) {
    std::sort(resources.begin(), resources.end(),
              [](const Resource& a, const Resource& b) { return std::tie(a.type, a.id) < std::tie(b.type, b.id); });
    bytes::Writer out;
    for (std::uint8_t m : Magic) out.u8(m);
    out.u16(Version);
    out.u16(0);
    out.u32(static_cast<std::uint32_t>(resources.size()));
    out.u32(0);  // the file size, patched at the end

    // Offsets are worked out before any data is written, since the table precedes the data. With
    // two resources the data starts at 16 + 2 * 16 = 48; if the first has 5 bytes it ends at 53,
    // and the second is rounded up to 56.
    std::size_t offset = HeaderSize + resources.size() * EntrySize;
    std::vector<std::size_t> offsets;
    for (const auto& r : resources) {
        offset = (offset + DataAlignment - 1) / DataAlignment * DataAlignment;
        offsets.push_back(offset);
        offset += r.data.size();
    }
    for (std::size_t i = 0; i < resources.size(); ++i) {
        out.u16(resources[i].type);
        out.u16(0);
        out.u32(resources[i].id);
        out.u32(static_cast<std::uint32_t>(offsets[i]));
        out.u32(static_cast<std::uint32_t>(resources[i].data.size()));
    }
    for (const auto& r : resources) {
        // Must pad to the same alignment as the offset calculation above, or the table would point
        // at the wrong bytes.
        out.padTo(DataAlignment);
        out.append(r.data);
    }
    auto& bytes = out.bytes();
    const auto total = static_cast<std::uint32_t>(bytes.size());
    // The size field sits at byte 12, after 4 bytes of magic, 2 of version, 2 reserved and 4 of
    // count. It is stored lowest byte first, so 0x0134 becomes 34 01 00 00.
    for (int i = 0; i < 4; ++i) bytes[12 + std::size_t(i)] = static_cast<std::uint8_t>(total >> (8 * i));
    return std::move(bytes);
}

// No length or terminator is stored; decodeString derives the length from the size of the data.
std::vector<std::uint8_t> encodeString(std::u16string_view text) {
    bytes::Writer out;
    for (char16_t c : text) out.u16(c);
    return std::move(out.bytes());
}

bool decodeString(std::span<const std::uint8_t> data, std::u16string& out) {
    // Each unit takes two bytes, so an odd size cannot be a string. Empty data is valid and gives
    // an empty string.
    if (data.size() % 2 != 0) return false;
    bytes::Reader in(data);
    std::u16string text(data.size() / 2, u'\0');
    for (auto& c : text) c = static_cast<char16_t>(in.u16());
    out = std::move(text);
    return true;
}

std::vector<std::uint8_t> encodeAccelerators(const std::vector<Accelerator>& table) {
    bytes::Writer out;
    out.u16(static_cast<std::uint16_t>(table.size()));
    out.u16(0);
    for (const auto& a : table) {
        // Ctrl with Alt, for example, is stored as 1 | 4 = 5.
        out.u8(static_cast<std::uint8_t>((a.ctrl ? CtrlBit : 0) | (a.shift ? ShiftBit : 0) | (a.alt ? AltBit : 0)));
        out.u8(0);
        out.u16(a.key);
        out.u16(a.command);
    }
    return std::move(out.bytes());
}

bool decodeAccelerators(std::span<const std::uint8_t> data, std::vector<Accelerator>& out) {
    bytes::Reader in(data);
    const std::uint16_t count = in.u16();
    in.u16();
    // An accelerator takes 1 + 1 + 2 + 2 = 6 bytes, so two of them need exactly 12 after the
    // 4-byte head. Checking this before the table is allocated refuses both truncated data and
    // trailing bytes.
    if (!in.ok() || in.remaining() != std::size_t(count) * 6) return false;
    std::vector<Accelerator> table(count);
    for (auto& a : table) {
        const std::uint8_t modifiers = in.u8();
        in.u8();
        a.ctrl = (modifiers & CtrlBit) != 0;
        a.shift = (modifiers & ShiftBit) != 0;
        a.alt = (modifiers & AltBit) != 0;
        a.key = static_cast<char16_t>(in.u16());
        a.command = in.u16();
    }
    out = std::move(table);
    return true;
}

namespace {

// Writes depth first: a pop-up's children, with their own count, follow directly after its text
// and before its next sibling. Children of any other kind of item are not written. Limits are not
// checked here, but readMenuItems refuses menus beyond MaxMenuDepth or MaxMenuItems.
void writeMenuItems(bytes::Writer& out, const std::vector<MenuItemTemplate>& items) {
    out.u16(static_cast<std::uint16_t>(items.size()));
    for (const auto& item : items) {
        out.u8(static_cast<std::uint8_t>(item.kind));
        out.u8(0);
        out.u16(item.command);
        out.text(item.text);
        if (item.kind == MenuItemTemplate::Kind::Popup) writeMenuItems(out, item.children);
    }
}

bool readMenuItems(bytes::Reader& in, std::vector<MenuItemTemplate>& items, int depth) {
    // decodeMenu starts at depth 1, so eight levels are accepted and a ninth is refused. This
    // bounds the recursion whatever the data says.
    if (depth > MaxMenuDepth) return false;
    const std::uint16_t count = in.u16();
    if (count > MaxMenuItems) return false;
    for (std::uint16_t i = 0; i < count && in.ok(); ++i) {
        MenuItemTemplate item;
        const std::uint8_t kind = in.u8();
        in.u8();
        // Checked before the cast, so that item.kind holds no value above Popup.
        if (kind > static_cast<std::uint8_t>(MenuItemTemplate::Kind::Popup)) return false;
        item.kind = static_cast<MenuItemTemplate::Kind>(kind);
        item.command = in.u16();
        item.text = in.text();
        if (item.kind == MenuItemTemplate::Kind::Popup && !readMenuItems(in, item.children, depth + 1)) return false;
        items.push_back(std::move(item));
    }
    return in.ok();
}

}  // namespace

std::vector<std::uint8_t> encodeMenu(const std::vector<MenuItemTemplate>& items) {
    bytes::Writer out;
    writeMenuItems(out, items);
    return std::move(out.bytes());
}

bool decodeMenu(std::span<const std::uint8_t> data, std::vector<MenuItemTemplate>& out) {
    bytes::Reader in(data);
    std::vector<MenuItemTemplate> items;
    // Bytes left over after the outermost menu mean damaged data, so they are refused too.
    if (!readMenuItems(in, items, 1) || !in.atEnd()) return false;
    out = std::move(items);
    return true;
}

// Does not check the numbers; a template outside dialogWithinBounds can be written but
// decodeDialog will refuse it.
std::vector<std::uint8_t> encodeDialog(const DialogTemplate& dialog) {
    bytes::Writer out;
    out.u32(dialog.style);
    out.i32(dialog.width);
    out.i32(dialog.height);
    out.i32(dialog.fontPoints);
    out.text(dialog.caption);
    out.text(dialog.fontFace);
    out.u16(static_cast<std::uint16_t>(dialog.controls.size()));
    for (const auto& c : dialog.controls) {
        out.u8(static_cast<std::uint8_t>(c.kind));
        out.u8(0);
        out.i32(c.id);
        out.i32(c.x);
        out.i32(c.y);
        out.i32(c.w);
        out.i32(c.h);
        out.u32(c.style);
        out.text(c.text);
    }
    return std::move(out.bytes());
}

bool decodeDialog(std::span<const std::uint8_t> data, DialogTemplate& out) {
    bytes::Reader in(data);
    DialogTemplate dialog;
    dialog.style = in.u32();
    dialog.width = in.i32();
    dialog.height = in.i32();
    dialog.fontPoints = in.i32();
    dialog.caption = in.text();
    dialog.fontFace = in.text();
    const std::uint16_t count = in.u16();
    // Testing in.ok() ends the loop soon after truncated data runs out, however large the count. A
    // partly read control may have been added by then, but the check at the end discards the whole
    // dialog.
    for (std::uint16_t i = 0; i < count && in.ok(); ++i) {
        DialogControlTemplate c;
        const std::uint8_t kind = in.u8();
        in.u8();
        if (kind > static_cast<std::uint8_t>(DialogControlTemplate::Kind::Picture)) return false;
        c.kind = static_cast<DialogControlTemplate::Kind>(kind);
        c.id = in.i32();
        c.x = in.i32();
        c.y = in.i32();
        c.w = in.i32();
        c.h = in.i32();
        c.style = in.u32();
        c.text = in.text();
        dialog.controls.push_back(std::move(c));
    }
    if (!in.ok() || !in.atEnd() || !dialogWithinBounds(dialog)) return false;
    out = std::move(dialog);
    return true;
}

// Sizes run from 0 to 1024, positions from -1024 to 1024 and the font from 1 to 96 points, all
// inclusive. A control's x + w therefore stays within 2048, far from overflow. A dialog without
// controls passes on its own numbers alone.
bool dialogWithinBounds(const DialogTemplate& dialog) {
    const auto size = [](std::int32_t v) { return v >= 0 && v <= MaxDialogUnits; };
    const auto position = [](std::int32_t v) { return v >= -MaxDialogUnits && v <= MaxDialogUnits; };
    if (!size(dialog.width) || !size(dialog.height)) return false;
    if (dialog.fontPoints < 1 || dialog.fontPoints > MaxFontPoints) return false;
    return std::all_of(dialog.controls.begin(), dialog.controls.end(), [&](const DialogControlTemplate& c) {
        return position(c.x) && position(c.y) && size(c.w) && size(c.h);
    });
}

}  // namespace plat::resfmt
