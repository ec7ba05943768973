// Menu windows and the loop that tracks them: taps, drags and keys choose, open, scroll and close items.
#include "platform/ui/menu_popup.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/host.h"
#include "platform/core/navbar.h"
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
constexpr std::int32_t ArrowStrip = 12;  // each scroll arrow's strip, when a menu needs them

using Kind = MenuItemTemplate::Kind;

std::int32_t itemHeight() { return measureText(shellFont(), u"Ag").y + 6; }

// One open menu window; the tracker owns it, the window's user-data word points to it for painting.
struct Level {
    Menu* menu = nullptr;
    Window* window = nullptr;
    Rect screen;
    MenuPlacement placed;
    std::size_t first = 0;  // the item at the top of the view: the list is scrolled by whole items
    std::int32_t highlight = -1;

    std::int32_t scrolled() const { return placed.items.empty() ? 0 : placed.items[first].top - placed.items[0].top; }
    // Where item i shows now (client coordinates); it may lie outside the view.
    Rect shown(std::size_t i) const { return placed.items[i].offset(0, -scrolled()); }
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

MenuPlacement placeMenu(const Menu& menu, std::int32_t maxHeight) {
    MenuPlacement placed;
    placed.size = menuLayout(menu, placed.items);
    if (placed.size.y <= maxHeight) return placed;
    placed.arrows = ArrowStrip;
    placed.size.y = std::max(maxHeight, 2 + 2 * ArrowStrip + itemHeight());  // room for one item at least
    for (Rect& r : placed.items) r = r.offset(0, ArrowStrip);
    return placed;
}

std::size_t scrollMenu(const MenuPlacement& placement, std::size_t first, std::int32_t direction) {
    const auto& items = placement.items;
    if (placement.arrows == 0 || items.empty()) return 0;
    const Rect view = placement.view();
    const auto offset = [&](std::size_t k) { return items[k].top - items[0].top; };
    // The last top item at which the list's end still shows, and how many items show whole from `first`.
    std::size_t last = 0;
    while (last + 1 < items.size() && items.back().bottom - offset(last) > view.bottom) ++last;
    std::size_t whole = 0;
    while (first + whole < items.size() && items[first + whole].bottom - offset(first) <= view.bottom) ++whole;
    // A page keeps one item of the old view in sight, so the player sees where the list went on.
    const std::size_t page = whole > 1 ? whole - 1 : 1;
    if (direction > 0) return std::min(first + page, last);
    return first > page ? std::min(first - page, last) : 0;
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

// A small triangle in the middle of a scroll strip, pointing the way the list moves; grey at the list's end.
void paintScrollArrow(Dc* dc, const Rect& strip, bool up, bool usable) {
    const Colour ink = usable ? colours::Text : colours::BarSeparator;
    const std::int32_t cx = (strip.left + strip.right) / 2, cy = (strip.top + strip.bottom) / 2;
    for (std::int32_t i = 0; i < 4; ++i) {
        const std::int32_t y = up ? cy - 2 + i : cy + 1 - i;
        fillRect(dc, {cx - i, y, cx + i + 1, y + 1}, ink);
    }
}

void paintLevel(Window* window, const Level& level) {
    Dc* dc = beginPaint(window);
    if (!dc) return;
    const Rect box = clientRect(window);
    fillRect(dc, box, colours::White);
    drawFrame(dc, box, colours::Black);
    selectFont(dc, shellFont());
    setBkMode(dc, BkMode::Transparent);
    const Rect view = level.placed.view();
    if (level.placed.arrows > 0) {
        const std::size_t next = scrollMenu(level.placed, level.first, +1);
        paintScrollArrow(dc, {view.left, 1, view.right, view.top}, true, level.first > 0);
        paintScrollArrow(dc, {view.left, view.bottom, view.right, box.bottom - 1}, false, next != level.first);
    }
    {
        // Items cut at the arrows; the clip goes before the context does.
        const ClipTo clip(dc, view);
        for (std::size_t i = 0; i < level.placed.items.size() && i < level.menu->items.size(); ++i) {
            const MenuItem& item = level.menu->items[i];
            const Rect r = level.shown(i);
            if (intersectRect(r, view).empty()) continue;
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
        MenuPlacement placed = placeMenu(*menu, roomAbove());
        const Point size = placed.size;
        const std::int32_t left = std::clamp(anchor_.left, 0, std::max(ScreenWidth - size.x, 0));
        const std::int32_t top = std::max(anchor_.top - size.y, WorkArea.top);
        open(menu, {left, top, left + size.x, top + size.y}, std::move(placed));
    }

    void stylus(std::uint32_t message, Point p) {
        const std::int32_t at = levelAt(p);
        const std::int32_t arrow = at < 0 ? 0 : arrowAt(*levels_[std::size_t(at)], p);
        if (message == MsgLButtonDown) {
            if (at < 0) {
                // A tap outside closes the menu (a tap on its own button or the navigation bar too) and does
                // nothing else.
                closeFrom(0);
                swallowing_ = true;
                return;
            }
            // A press on a scroll arrow moves the list a page; so does a drag that reaches one.
            levelsBeforePress_ = levels_.size();
            if (arrow != 0) scroll(std::size_t(at), arrow);
            else point(std::size_t(at), p);
            arrowUnderStylus_ = arrow;
        } else if (message == MsgMouseMove) {
            if (at >= 0) levelsBeforePress_ = std::max(levelsBeforePress_, std::size_t(at) + 1);
            if (arrow != 0 && arrow != arrowUnderStylus_) scroll(std::size_t(at), arrow);
            else if (at >= 0 && arrow == 0) point(std::size_t(at), p);
            arrowUnderStylus_ = arrow;
        } else if (message == MsgLButtonUp) {
            const bool endsOpeningPress = pressFromAnchor_;
            pressFromAnchor_ = false;
            arrowUnderStylus_ = 0;
            if (at < 0) {
                // Lifting the stylus that opened the menu keeps it open; a drag that ends elsewhere closes it.
                if (!(endsOpeningPress && anchor_.contains(p))) closeFrom(0);
                return;
            }
            // A sub-menu that the press opened may lie under the stylus (one too wide for the right of its
            // parent opens over it): lifting the stylus there chooses nothing, dragging into it first does.
            if (arrow != 0 || std::size_t(at) >= levelsBeforePress_) return;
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
    // Rows between the navigation bar and the menu's button: no menu reaches under either.
    std::int32_t roomAbove() const { return anchor_.top - WorkArea.top; }

    void open(Menu* menu, const Rect& screen, MenuPlacement placed) {
        auto level = std::make_unique<Level>();
        level->menu = menu;
        level->screen = screen;
        level->placed = std::move(placed);
        level->window = createQuietWindow(MenuPopupClass, screen, owner_, level.get());
        if (level->window) levels_.push_back(std::move(level));
        tellShown();
    }

    void closeFrom(std::size_t index) {
        const bool closing = levels_.size() > index;
        while (levels_.size() > index) {
            Window* window = levels_.back()->window;
            levels_.pop_back();
            if (isWindow(window)) {
                setWindowData(window, 0);
                destroyWindow(window);
            }
        }
        if (closing) tellShown();
    }

    // The items each open menu shows now, for a host that shows them again (tellMenusShown).
    void tellShown() const {
        ShownMenus menus;
        for (const auto& level : levels_) {
            std::vector<ShownMenuItem>& items = menus.emplace_back();
            const Rect view = level->placed.view();
            for (std::size_t i = 0; i < level->placed.items.size() && i < level->menu->items.size(); ++i) {
                const Rect r = level->shown(i);
                if (intersectRect(r, view) != r) continue;  // scrolled out of the view, or cut by an arrow
                const MenuItem& item = level->menu->items[i];
                items.push_back({item.text, r.offset(level->screen.left, level->screen.top),
                                 item.kind == Kind::Separator, item.kind == Kind::Popup, item.checked});
            }
        }
        tellMenusShown(menus);
    }

    std::int32_t levelAt(Point p) const {
        for (std::size_t i = levels_.size(); i-- > 0;) {
            if (levels_[i]->screen.contains(p)) return std::int32_t(i);
        }
        return -1;
    }

    std::int32_t itemAt(const Level& level, Point screen) const {
        const Point p{screen.x - level.screen.left, screen.y - level.screen.top};
        if (!level.placed.view().contains(p)) return -1;
        for (std::size_t i = 0; i < level.placed.items.size(); ++i) {
            if (level.shown(i).contains(p)) return std::int32_t(i);
        }
        return -1;
    }

    // -1 over the up arrow's strip, +1 over the down arrow's, 0 elsewhere or when the menu has none.
    static std::int32_t arrowAt(const Level& level, Point screen) {
        if (level.placed.arrows == 0) return 0;
        const Point p{screen.x - level.screen.left, screen.y - level.screen.top};
        const Rect view = level.placed.view();
        if (p.y < view.top) return -1;
        if (p.y >= view.bottom) return +1;
        return 0;
    }

    void scroll(std::size_t index, std::int32_t direction) {
        Level& level = *levels_[index];
        const std::size_t first = scrollMenu(level.placed, level.first, direction);
        if (first == level.first) return;
        closeFrom(index + 1);
        level.first = first;
        level.highlight = -1;
        invalidateWindow(level.window);
        tellShown();
    }

    // Scrolls the list just far enough for item `item` to show whole (keys walk past the view's ends).
    void reveal(std::size_t index, std::int32_t item) {
        Level& level = *levels_[index];
        if (level.placed.arrows == 0 || item < 0) return;
        const Rect view = level.placed.view();
        const auto wanted = std::size_t(item);
        if (wanted < level.first) level.first = wanted;
        while (level.first < wanted && level.shown(wanted).bottom > view.bottom) ++level.first;
        invalidateWindow(level.window);
        tellShown();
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
                reveal(index, item);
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
        MenuPlacement placed = placeMenu(*item.popup, roomAbove());
        const Point size = placed.size;
        const Rect row = level.shown(std::size_t(level.highlight));
        std::int32_t left = level.screen.right - 2;
        if (left + size.x > ScreenWidth) left = std::max(level.screen.left - size.x + 2, 0);
        std::int32_t top = level.screen.top + row.top - 1;
        if (top + size.y > anchor_.top) top = std::max(anchor_.top - size.y, WorkArea.top);
        open(item.popup.get(), {left, top, left + size.x, top + size.y}, std::move(placed));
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
    std::int32_t arrowUnderStylus_ = 0;  // the scroll arrow the stylus is on, so a drag scrolls once per visit
    std::size_t levelsBeforePress_ = 1;  // the menus open before the stylus came down, and those it moved into
};

// While a menu is open, a tap on the navigation bar comes to the menu like any tap outside it.
class NavBarStrokes {
public:
    explicit NavBarStrokes(Window* owner) { setNavBarStrokeTarget(owner); }
    ~NavBarStrokes() { setNavBarStrokeTarget(nullptr); }
    NavBarStrokes(const NavBarStrokes&) = delete;
    NavBarStrokes& operator=(const NavBarStrokes&) = delete;
};

}  // namespace

std::uint16_t trackPopupMenu(Menu* menu, Window* owner, const Rect& anchor, bool pressed) {
    if (!menu || menu->items.empty()) return 0;
    registerClasses();
    const NavBarStrokes navBar(owner);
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
