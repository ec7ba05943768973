// Menu windows and the loop that tracks them: taps, drags and keys choose, open and close items.
#include "platform/ui/menu_popup.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/gfx.h"
#include "platform/ui/menu_model.h"
#include "platform/ui/ui_common.h"
#include "platform/ui/window_procs.h"

namespace plat::ui {
namespace {

constexpr std::int32_t CheckColumn = 16;  // room for the check mark at the left
constexpr std::int32_t ArrowColumn = 18;  // room for a sub-menu's arrow at the right
constexpr std::int32_t SeparatorHeight = 7;
constexpr std::int32_t MinWidth = 80;

using Kind = MenuItemTemplate::Kind;

std::int32_t itemHeight() { return measureText(shellFont(), u"Ag").y + 6; }

// One open menu window; the tracker owns it, the window's user-data word points to it for painting.
struct Level {
    Menu* menu = nullptr;
    Window* window = nullptr;
    Rect screen;
    std::vector<Rect> items;  // client coordinates
    std::int32_t highlight = -1;
};

}  // namespace

Point menuLayout(const Menu& menu, std::vector<Rect>& items) {
    std::int32_t width = MinWidth, y = 1;
    items.clear();
    for (const MenuItem& item : menu.items) {
        const std::int32_t h = item.kind == Kind::Separator ? SeparatorHeight : itemHeight();
        items.push_back({1, y, 0, y + h});
        y += h;
        if (item.kind != Kind::Separator) {
            width = std::max(width, CheckColumn + measureText(shellFont(), item.text).x + ArrowColumn + 2);
        }
    }
    width = std::min(width, ScreenWidth);
    for (Rect& r : items) r.right = width - 1;
    return {width, y + 1};
}

namespace {

void paintCheck(Dc* dc, const Rect& item, Colour colour) {
    Pen* pen = createSolidPen(2, colour);
    Pen* previous = selectPen(dc, pen);
    const std::int32_t cy = (item.top + item.bottom) / 2;
    const Point tick[] = {{item.left + 4, cy}, {item.left + 7, cy + 3}, {item.left + 13, cy - 4}};
    polyline(dc, tick, 3);
    selectPen(dc, previous);
    deletePen(pen);
}

void paintArrow(Dc* dc, const Rect& item, Colour colour) {
    const std::int32_t cy = (item.top + item.bottom) / 2;
    const std::int32_t x = item.right - 10;
    for (std::int32_t i = 0; i < 4; ++i) fillRect(dc, {x + i, cy - 3 + i, x + i + 1, cy + 4 - i}, colour);
}

void paintLevel(Window* window, const Level& level) {
    Dc* dc = beginPaint(window);
    if (!dc) return;
    const Rect box = clientRect(window);
    fillRect(dc, box, colours::White);
    drawFrame(dc, box, colours::Black);
    selectFont(dc, shellFont());
    setBkMode(dc, BkMode::Transparent);
    for (std::size_t i = 0; i < level.items.size() && i < level.menu->items.size(); ++i) {
        const MenuItem& item = level.menu->items[i];
        const Rect& r = level.items[i];
        if (item.kind == Kind::Separator) {
            const std::int32_t y = (r.top + r.bottom) / 2;
            fillRect(dc, {r.left + 2, y, r.right - 2, y + 1}, colours::BarSeparator);
            continue;
        }
        const bool lit = std::int32_t(i) == level.highlight;
        const Colour ink = lit ? colours::HighlightText : colours::Text;
        if (lit) fillRect(dc, r, colours::Highlight);
        if (item.checked) paintCheck(dc, r, ink);
        if (item.kind == Kind::Popup) paintArrow(dc, r, ink);
        setTextColour(dc, ink);
        drawText(dc, item.text, {r.left + CheckColumn, r.top, r.right - ArrowColumn, r.bottom},
                 TextLeft | TextVCentre | TextSingleLine);
    }
    endPaint(window, dc);
}

class Tracker {
public:
    Tracker(Window* owner, const Rect& anchor, bool pressed) : owner_(owner), anchor_(anchor), pressFromAnchor_(pressed) {}
    ~Tracker() { closeFrom(0); }
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    bool active() const { return !levels_.empty(); }
    // After a tap outside closed the menu, the rest of that stroke is the menu's too: the window under it never
    // sees a lift without its press.
    bool swallowing() const { return swallowing_; }
    void stopSwallowing() { swallowing_ = false; }
    std::uint16_t chosen() const { return chosen_; }

    void openRoot(Menu* menu) {
        std::vector<Rect> items;
        const Point size = menuLayout(*menu, items);
        const std::int32_t left = std::clamp(anchor_.left, 0, std::max(ScreenWidth - size.x, 0));
        const std::int32_t top = std::max(anchor_.top - size.y, 0);
        open(menu, {left, top, left + size.x, top + size.y}, std::move(items));
    }

    void stylus(std::uint32_t message, Point p) {
        const std::int32_t at = levelAt(p);
        if (message == MsgLButtonDown) {
            if (at < 0) {
                // A tap outside closes the menu (a tap on its own button too) and does nothing else.
                closeFrom(0);
                swallowing_ = true;
                return;
            }
            point(std::size_t(at), p);
        } else if (message == MsgMouseMove) {
            if (at >= 0) point(std::size_t(at), p);
        } else if (message == MsgLButtonUp) {
            const bool endsOpeningPress = pressFromAnchor_;
            pressFromAnchor_ = false;
            if (at < 0) {
                // Lifting the stylus that opened the menu keeps it open; a drag that ends elsewhere closes it.
                if (!(endsOpeningPress && anchor_.contains(p))) closeFrom(0);
                return;
            }
            point(std::size_t(at), p);
            choose(std::size_t(at));
        }
    }

    void key(WParam key) {
        if (levels_.empty()) return;
        const std::size_t deepest = levels_.size() - 1;
        Level& level = *levels_[deepest];
        switch (key) {
            case KeyEscape: closeFrom(deepest); break;
            case KeyLeft:
                if (deepest > 0) closeFrom(deepest);
                break;
            case KeyUp: step(deepest, -1); break;
            case KeyDown: step(deepest, +1); break;
            case KeyRight:
            case KeyReturn:
                if (level.highlight >= 0) {
                    const MenuItem& item = level.menu->items[std::size_t(level.highlight)];
                    if (item.kind == Kind::Popup) {
                        openCascade(deepest);
                        if (levels_.size() > deepest + 1) step(deepest + 1, +1);
                    } else if (key == KeyReturn) {
                        choose(deepest);
                    }
                }
                break;
            default: break;
        }
    }

private:
    void open(Menu* menu, const Rect& screen, std::vector<Rect> items) {
        auto level = std::make_unique<Level>();
        level->menu = menu;
        level->screen = screen;
        level->items = std::move(items);
        level->window = createQuietWindow(MenuPopupClass, screen, owner_, level.get());
        if (level->window) levels_.push_back(std::move(level));
    }

    void closeFrom(std::size_t index) {
        while (levels_.size() > index) {
            Window* window = levels_.back()->window;
            levels_.pop_back();
            if (isWindow(window)) {
                setWindowData(window, 0);
                destroyWindow(window);
            }
        }
    }

    std::int32_t levelAt(Point p) const {
        for (std::size_t i = levels_.size(); i-- > 0;) {
            if (levels_[i]->screen.contains(p)) return std::int32_t(i);
        }
        return -1;
    }

    std::int32_t itemAt(const Level& level, Point screen) const {
        const Point p{screen.x - level.screen.left, screen.y - level.screen.top};
        for (std::size_t i = 0; i < level.items.size(); ++i) {
            if (level.items[i].contains(p)) return std::int32_t(i);
        }
        return -1;
    }

    // The stylus is over a menu: light the item under it and open its sub-menu.
    void point(std::size_t index, Point p) {
        Level& level = *levels_[index];
        const std::int32_t item = itemAt(level, p);
        const bool usable = item >= 0 && level.menu->items[std::size_t(item)].kind != Kind::Separator;
        setHighlight(index, usable ? item : -1);
        if (usable) openCascade(index);
    }

    void setHighlight(std::size_t index, std::int32_t item) {
        Level& level = *levels_[index];
        if (level.highlight == item) return;
        closeFrom(index + 1);
        level.highlight = item;
        invalidateWindow(level.window);
    }

    void step(std::size_t index, std::int32_t direction) {
        Level& level = *levels_[index];
        const auto count = std::int32_t(level.menu->items.size());
        std::int32_t item = level.highlight;
        for (std::int32_t tries = 0; tries < count; ++tries) {
            item = item < 0 ? (direction > 0 ? 0 : count - 1) : (item + direction + count) % count;
            if (level.menu->items[std::size_t(item)].kind != Kind::Separator) {
                setHighlight(index, item);
                return;
            }
        }
    }

    // Opens the sub-menu of the lit item of level `index` beside it, if that item is a pop-up and it is not open yet.
    void openCascade(std::size_t index) {
        Level& level = *levels_[index];
        if (level.highlight < 0 || levels_.size() > index + 1) return;
        MenuItem& item = level.menu->items[std::size_t(level.highlight)];
        if (item.kind != Kind::Popup || !item.popup) return;
        std::vector<Rect> items;
        const Point size = menuLayout(*item.popup, items);
        const Rect& row = level.items[std::size_t(level.highlight)];
        std::int32_t left = level.screen.right - 2;
        if (left + size.x > ScreenWidth) left = std::max(level.screen.left - size.x + 2, 0);
        std::int32_t top = level.screen.top + row.top - 1;
        if (top + size.y > anchor_.top) top = std::max(anchor_.top - size.y, 0);
        open(item.popup.get(), {left, top, left + size.x, top + size.y}, std::move(items));
    }

    void choose(std::size_t index) {
        const Level& level = *levels_[index];
        if (level.highlight < 0) return;
        const MenuItem& item = level.menu->items[std::size_t(level.highlight)];
        if (item.kind != Kind::Item) return;
        chosen_ = item.command;
        closeFrom(0);
    }

    Window* owner_;
    Rect anchor_;
    bool pressFromAnchor_;
    std::vector<std::unique_ptr<Level>> levels_;
    std::uint16_t chosen_ = 0;
    bool swallowing_ = false;
};

}  // namespace

std::uint16_t trackPopupMenu(Menu* menu, Window* owner, const Rect& anchor, bool pressed) {
    if (!menu || menu->items.empty()) return 0;
    registerClasses();
    Tracker tracker(owner, anchor, pressed);
    tracker.openRoot(menu);
    while ((tracker.active() || tracker.swallowing()) && isWindow(owner)) {
        Message message;
        if (!getMessage(message)) {
            postQuitMessage(int(message.wParam));
            break;
        }
        // While a menu is open every stylus and key message is the menu's, wherever it was aimed.
        if (isStylusMessage(message.message)) {
            if (tracker.active()) {
                if (message.window) tracker.stylus(message.message, stylusScreenPoint(message));
                continue;
            }
            if (message.message != MsgLButtonDown) {
                if (message.message == MsgLButtonUp) tracker.stopSwallowing();
                continue;
            }
            tracker.stopSwallowing();  // a new stroke: the lift of the old one never came
        } else if (tracker.active() && (message.message == MsgKeyDown || message.message == MsgKeyUp ||
                                        message.message == MsgChar)) {
            if (message.message == MsgKeyDown) tracker.key(message.wParam);
            continue;
        }
        translateMessage(message);
        dispatchMessage(message);
    }
    return tracker.chosen();
}

LResult menuPopupWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
    if (message == MsgCreate) {
        const auto* info = reinterpret_cast<const CreateInfo*>(lParam);
        setWindowData(window, info ? reinterpret_cast<std::intptr_t>(info->param) : 0);
        return 0;
    }
    if (message == MsgPaint) {
        if (const auto* level = reinterpret_cast<const Level*>(getWindowData(window))) {
            paintLevel(window, *level);
        } else {
            Dc* dc = beginPaint(window);
            endPaint(window, dc);
        }
        return 0;
    }
    return defWindowProc(window, message, wParam, lParam);
}

}  // namespace plat::ui
