// Dialog and menu templates whose numbers leave the screen far behind are refused on reading.
#include <climits>
#include <functional>

#include <gtest/gtest.h>

#include "platform/data/resource_format.h"

namespace {

using plat::DialogTemplate;
using plat::resfmt::MaxDialogUnits;

// Builds a small dialog, changes it in one way per case and sends it through encodeDialog and
// decodeDialog to see whether the decoder takes it. The menu test does the same with the number of
// children in one popup. The limits themselves come from resfmt, so the cases follow when a limit
// is changed there.
DialogTemplate sampleDialog() {
    DialogTemplate d;
    d.caption = u"About";
    d.width = 131;
    d.height = 63;
    d.fontFace = u"Tahoma";
    d.fontPoints = 9;
    d.controls.push_back({plat::DialogControlTemplate::Kind::CText, -1, 19, 5, 92, 16, u"Quorble", 0});
    d.controls.push_back({plat::DialogControlTemplate::Kind::Button, 1, 43, 46, 43, 10, u"Ok", 0});
    return d;
}

// Only the verdict is returned; the decoded dialog is dropped, so these cases do not compare its
// contents.
bool decodes(const DialogTemplate& d) {
    DialogTemplate out;
    return plat::resfmt::decodeDialog(plat::resfmt::encodeDialog(d), out);
}

struct Case {
    const char* name;
    std::function<void(DialogTemplate&)> change;
    bool accepted;
};

TEST(TemplateBounds, DialogNumbersAreBoundedBeforeLayout) {
    // The extreme values would overflow once layout adds them up: x = INT_MAX - 5 plus this
    // button's width of 43 no longer fits in an int.
    const Case cases[] = {
        {"as built", [](DialogTemplate&) {}, true},
        {"font size near 2^31", [](DialogTemplate& d) { d.fontPoints = INT_MAX; }, false},
        {"negative font size", [](DialogTemplate& d) { d.fontPoints = INT_MIN; }, false},
        {"font size 0", [](DialogTemplate& d) { d.fontPoints = 0; }, false},
        {"largest font size", [](DialogTemplate& d) { d.fontPoints = plat::resfmt::MaxFontPoints; }, true},
        {"font size past the largest", [](DialogTemplate& d) { d.fontPoints = plat::resfmt::MaxFontPoints + 1; }, false},
        {"control x near 2^31", [](DialogTemplate& d) { d.controls[1].x = INT_MAX - 5; }, false},
        {"control y near -2^31", [](DialogTemplate& d) { d.controls[1].y = INT_MIN; }, false},
        {"control width near 2^31", [](DialogTemplate& d) { d.controls[0].w = INT_MAX; }, false},
        {"negative control height", [](DialogTemplate& d) { d.controls[0].h = -1; }, false},
        {"dialog width near 2^31", [](DialogTemplate& d) { d.width = INT_MAX; }, false},
        {"negative dialog height", [](DialogTemplate& d) { d.height = -5; }, false},
        {"edges at the bound", [](DialogTemplate& d) {
             // The bottom edge of this control lies at twice MaxDialogUnits and is still accepted,
             // because the bound applies to each number and not to position plus size.
             d.width = d.height = MaxDialogUnits;
             d.controls[0] = {d.controls[0].kind, -1, -MaxDialogUnits, MaxDialogUnits, MaxDialogUnits, MaxDialogUnits, u"", 0};
         }, true},
        {"x one past the bound", [](DialogTemplate& d) { d.controls[0].x = MaxDialogUnits + 1; }, false},
        {"x one before minus the bound", [](DialogTemplate& d) { d.controls[0].x = -MaxDialogUnits - 1; }, false},
    };
    for (const Case& c : cases) {
        // A fresh dialog for each case keeps one change from leaking into the next.
        DialogTemplate d = sampleDialog();
        c.change(d);
        EXPECT_EQ(decodes(d), c.accepted) << c.name;
    }
}

TEST(TemplateBounds, MenuItemCountIsBounded) {
    using Item = plat::MenuItemTemplate;
    // The popup itself comes on top of count, so the accepted menu holds MaxMenuItems children
    // plus their parent.
    const auto menuOf = [](std::size_t count) {
        Item popup;
        popup.kind = Item::Kind::Popup;
        popup.text = u"Game";
        popup.children.resize(count, Item{Item::Kind::Item, u"x", 1, {}});
        return std::vector<Item>{popup};
    };
    std::vector<Item> out;
    EXPECT_TRUE(plat::resfmt::decodeMenu(plat::resfmt::encodeMenu(menuOf(plat::resfmt::MaxMenuItems)), out));
    EXPECT_EQ(out.at(0).children.size(), plat::resfmt::MaxMenuItems);
    EXPECT_FALSE(plat::resfmt::decodeMenu(plat::resfmt::encodeMenu(menuOf(plat::resfmt::MaxMenuItems + 1)), out));
}

}  // namespace
