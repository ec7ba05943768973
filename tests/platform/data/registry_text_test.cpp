// The registry file's text form: every text survives writing and reading, whatever it holds.
#include <gtest/gtest.h>

#include "platform/data/registry_text.h"
#include "platform/data/text.h"

namespace {

using plat::reg::Store;

// Checks the text form in memory, with no file or device root. A Store maps folded key paths to
// keys, and each key maps folded value names to values, while the original spelling is kept inside
// the entries. The first test fills a Store, passes it through toText and fromText and compares
// the two; the others feed in hand-written text and single paths.
TEST(RegistryText, OddTextsAndNamesSurviveARoundTrip) {
    const std::u16string texts[] = {
        u"",
        u"plain",
        u"\\Program Files\\Quorble",
        u"say \"hi\"",
        u"line\nbreak\rand\ttab",
        std::u16string(u"nul\0inside", 10),
        u"\x01\x1F\x7F controls",
        u"Français 日本語 Русский",
        u"emoji \xD83D\xDE00 pair",
        u"lone \xD800 high",
        u"lone \xDC00 low",
        u"ends in a backslash\\",
    };
    Store store;
    auto& key = plat::reg::addKey(store, u"SOFTWARE\\Brellix\\Quorble");
    int n = 0;
    for (const auto& t : texts) {
        // Puts the odd characters into the name as well as the text. The letter after # keeps
        // names apart and non-empty: the empty text gets #a and plain gets plain#b.
        const std::u16string name = t + u"#" + std::u16string(1, char16_t(u'a' + n++));
        // The map key must be the folded name, since values are looked up by it; the name itself
        // keeps its case.
        key.values[plat::text::folded(name)] = {name, false, 0, t};
    }
    // A number with its highest bit set, which a signed conversion on the way would damage.
    key.values[u"lang"] = {u"Lang", true, 0xDEADBEEF, u""};

    const Store back = plat::reg::fromText(plat::reg::toText(store));
    ASSERT_EQ(back.size(), 3u);  // the key and its two parents
    const auto it = back.find(u"software\\brellix\\quorble");
    ASSERT_NE(it, back.end());
    EXPECT_EQ(it->second.path, u"SOFTWARE\\Brellix\\Quorble");
    // The loop below only looks for what went in, so equal sizes are needed to rule out extra
    // values.
    ASSERT_EQ(it->second.values.size(), key.values.size());
    for (const auto& [folded, value] : key.values) {
        SCOPED_TRACE(std::string(folded.begin(), folded.end()));
        const auto found = it->second.values.find(folded);
        ASSERT_NE(found, it->second.values.end());
        EXPECT_EQ(found->second.name, value.name);
        EXPECT_EQ(found->second.isDword, value.isDword);
        EXPECT_EQ(found->second.dword, value.dword);
        EXPECT_EQ(found->second.text, value.text);
    }
}

TEST(RegistryText, ReadsByteOrderMarksCommentsAndTheRootKey) {
    // The text has a byte order mark, a comment, blank lines, spaces around a header and a value,
    // and both kinds of line end. The empty brackets name the root key, whose path is the empty
    // text.
    const Store store = plat::reg::fromText(
        "\xEF\xBB\xBF; comment\n\n[]\n\"Top\"=dword:00000001\n  [A\\B]  \n  \"x\"=\"y\"  \r\n");
    ASSERT_TRUE(store.count(u""));
    EXPECT_TRUE(store.at(u"").values.at(u"top").isDword);
    // No header names A alone; reading [A\B] has to add it as the parent.
    ASSERT_TRUE(store.count(u"a"));
    ASSERT_TRUE(store.count(u"a\\b"));
    EXPECT_EQ(store.at(u"a\\b").values.at(u"x").text, u"y");
}

TEST(RegistryText, KeyPathsAreNormalOrRefused) {
    EXPECT_EQ(plat::reg::normalKeyPath(u"\\SOFTWARE\\Apps"), u"SOFTWARE\\Apps");
    EXPECT_EQ(plat::reg::normalKeyPath(u"SOFTWARE\\Apps"), u"SOFTWARE\\Apps");
    // An empty path is a valid result here and differs from a refusal, which gives no path at all.
    EXPECT_EQ(plat::reg::normalKeyPath(u""), u"");
    EXPECT_EQ(plat::reg::normalKeyPath(u"\\"), u"");
    // The limit lies between these two lengths: 255 units pass and 256 do not.
    EXPECT_FALSE(plat::reg::normalKeyPath(std::u16string(256, u'k')));
    EXPECT_TRUE(plat::reg::normalKeyPath(std::u16string(255, u'k')));
    EXPECT_FALSE(plat::reg::normalKeyPath(u"a\\\\b"));
}

}  // namespace
