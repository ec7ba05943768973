// Editing a single line: typing, deleting, caret moves, and the scroll that keeps the caret in view.
#include "platform/ui/edit_line.h"

#include <algorithm>

#include "platform/window.h"

namespace plat {

void EditLine::setText(std::u16string_view text) {
    text_ = text.substr(0, limit_);
    caret_ = text_.size();
}

bool EditLine::type(char16_t c) {
    if (c < 0x20 || c == 0x7F || text_.size() >= limit_) return false;
    text_.insert(text_.begin() + std::ptrdiff_t(caret_), c);
    ++caret_;
    return true;
}

bool EditLine::key(std::uint32_t keyCode) {
    const std::size_t before = caret_;
    switch (keyCode) {
        case KeyBack:
            if (caret_ == 0) return false;
            text_.erase(--caret_, 1);
            return true;
        case KeyDelete:
            if (caret_ >= text_.size()) return false;
            text_.erase(caret_, 1);
            return true;
        case KeyLeft: caret_ = caret_ > 0 ? caret_ - 1 : 0; break;
        case KeyRight: caret_ = std::min(caret_ + 1, text_.size()); break;
        case KeyHome: caret_ = 0; break;
        case KeyEnd: caret_ = text_.size(); break;
        default: return false;
    }
    return caret_ != before;
}

void EditLine::setCaret(std::size_t position) { caret_ = std::min(position, text_.size()); }

std::int32_t EditLine::keepCaretVisible(std::int32_t width, const Measure& measure) {
    const std::int32_t caretX = measure(std::u16string_view(text_).substr(0, caret_));
    const std::int32_t fullWidth = measure(text_);
    const std::int32_t room = std::max(width - 1, 1);
    // A quarter of the view is revealed at once, so that typing on does not scroll at every character.
    const std::int32_t jump = std::max(room / 4, 1);
    if (caretX - scroll_ > room) scroll_ = std::min(caretX - room + jump, std::max(fullWidth - room, 0));
    if (caretX < scroll_) scroll_ = std::max(caretX - jump, 0);
    // Never leave empty room at the right while text is hidden at the left.
    scroll_ = std::max(std::min(scroll_, fullWidth - room), 0);
    return caretX - scroll_;
}

std::size_t EditLine::positionAt(std::int32_t x, const Measure& measure) const {
    const std::int32_t target = x + scroll_;
    std::int32_t previous = 0;
    for (std::size_t i = 1; i <= text_.size(); ++i) {
        const std::int32_t width = measure(std::u16string_view(text_).substr(0, i));
        if (width >= target) return (target - previous < width - target) ? i - 1 : i;
        previous = width;
    }
    return text_.size();
}

}  // namespace plat
