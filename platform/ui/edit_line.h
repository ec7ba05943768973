// The text, caret and horizontal scroll of a one-line edit field, apart from any window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace plat {

class EditLine {
public:
    // Long enough for any name the game keeps (it reads up to 260 characters).
    static constexpr std::size_t DefaultLimit = 1024;

    explicit EditLine(std::size_t limit = DefaultLimit) : limit_(limit) {}

    const std::u16string& text() const { return text_; }
    std::size_t caret() const { return caret_; }
    std::int32_t scroll() const { return scroll_; }

    // Replaces the text (cut at the limit); the caret goes to its end.
    void setText(std::u16string_view text);
    // Inserts a printable character at the caret; false for control characters or a full field.
    bool type(char16_t c);
    // Back, Delete, Left, Right, Home and End; false for other keys or when nothing changed.
    bool key(std::uint32_t keyCode);
    void setCaret(std::size_t position);

    // Widths in pixels of a piece of text, in the field's font.
    using Measure = std::function<std::int32_t(std::u16string_view)>;
    // Scrolls so that the caret stays inside a view `width` pixels wide; returns the caret's x in the view.
    std::int32_t keepCaretVisible(std::int32_t width, const Measure& measure);
    // The caret position nearest to x pixels from the view's left edge.
    std::size_t positionAt(std::int32_t x, const Measure& measure) const;

private:
    std::size_t limit_;
    std::u16string text_;
    std::size_t caret_ = 0;
    std::int32_t scroll_ = 0;  // pixels of text hidden at the left
};

}  // namespace plat
