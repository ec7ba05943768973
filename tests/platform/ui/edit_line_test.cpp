// The one-line edit model: typing, editing keys, its limit, and the horizontal scroll that follows the caret.
#include <gtest/gtest.h>

#include "platform/ui/edit_line.h"
#include "platform/window.h"

namespace {

// Every character is 5 pixels wide.
const plat::EditLine::Measure fiveEach = [](std::u16string_view text) { return std::int32_t(text.size() * 5); };

TEST(EditLine, TypesAtTheCaretAndEditsWithTheKeys) {
    plat::EditLine line;
    for (char16_t c : std::u16string(u"Bob")) EXPECT_TRUE(line.type(c));
    EXPECT_TRUE(line.key(plat::KeyLeft));
    EXPECT_TRUE(line.key(plat::KeyLeft));
    EXPECT_TRUE(line.type(u'o'));
    EXPECT_EQ(line.text(), u"Boob");
    // The caret stands at 2 in "Boob", so Backspace takes the first "o" and moves the caret to 1,
    // then Delete takes the second "o" and leaves it there.
    EXPECT_TRUE(line.key(plat::KeyBack));
    EXPECT_TRUE(line.key(plat::KeyDelete));
    EXPECT_EQ(line.text(), u"Bb");
    EXPECT_EQ(line.caret(), 1u);
    EXPECT_TRUE(line.key(plat::KeyHome));
    EXPECT_FALSE(line.key(plat::KeyBack));  // nothing before the caret
    EXPECT_FALSE(line.key(plat::KeyLeft));
    EXPECT_TRUE(line.key(plat::KeyEnd));
    EXPECT_FALSE(line.key(plat::KeyDelete));  // nothing after it
    EXPECT_FALSE(line.key(plat::KeyRight));
    EXPECT_FALSE(line.key(plat::KeyReturn));  // not an editing key
    EXPECT_EQ(line.text(), u"Bb");
}

TEST(EditLine, ControlCharactersAreNotTyped) {
    plat::EditLine line;
    EXPECT_FALSE(line.type(u'\b'));
    EXPECT_FALSE(line.type(u'\r'));
    // 0x7F is the Delete control character. It lies above the printable ASCII range, so a test for
    // codes below a space alone would let it in.
    EXPECT_FALSE(line.type(0x7F));
    EXPECT_TRUE(line.type(u'\u00E9'));
    EXPECT_EQ(line.text(), u"\u00E9");
}

TEST(EditLine, StopsAtItsLimitAndCutsSetText) {
    plat::EditLine line(4);
    line.setText(u"abcdef");
    EXPECT_EQ(line.text(), u"abcd");
    // A text cut to the limit still leaves the caret at its end, here 4, and the full line then
    // refuses one more character.
    EXPECT_EQ(line.caret(), 4u);
    EXPECT_FALSE(line.type(u'x'));
    EXPECT_EQ(line.text(), u"abcd");
}

TEST(EditLine, ScrollsToKeepTheCaretInViewAndBackAtHome) {
    plat::EditLine line;
    line.setText(std::u16string(40, u'w'));  // 200 pixels in a view of 100
    // The return value is the caret's x inside the view, after scrolling. Added to the scroll it
    // gives the caret's place in the whole text, 40 * 5 = 200.
    const std::int32_t end = line.keepCaretVisible(100, fiveEach);
    EXPECT_GT(line.scroll(), 0);
    EXPECT_GE(end, 0);
    EXPECT_LT(end, 100);
    EXPECT_EQ(line.scroll() + end, 200);
    line.key(plat::KeyHome);
    EXPECT_EQ(line.keepCaretVisible(100, fiveEach), 0);
    EXPECT_EQ(line.scroll(), 0);
    // Short text never scrolls.
    line.setText(u"abc");
    // setText puts the caret at the end, 3 * 5 = 15 pixels in.
    EXPECT_EQ(line.keepCaretVisible(100, fiveEach), 15);
    EXPECT_EQ(line.scroll(), 0);
}

TEST(EditLine, ATapPutsTheCaretAtTheNearestGap) {
    plat::EditLine line;
    line.setText(u"abcd");
    EXPECT_EQ(line.positionAt(0, fiveEach), 0u);
    // The gaps lie at 0, 5, 10, 15 and 20 pixels. 6 is nearest to 5 (gap 1), 8 is nearest to 10
    // (gap 2), and 500 is past the end, so it gives the last gap.
    EXPECT_EQ(line.positionAt(6, fiveEach), 1u);
    EXPECT_EQ(line.positionAt(8, fiveEach), 2u);
    EXPECT_EQ(line.positionAt(500, fiveEach), 4u);
}

}  // namespace
