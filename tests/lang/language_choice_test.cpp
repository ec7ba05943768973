// The pack a new player's preferred languages choose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/language_choice.h"

namespace {

TEST(LanguageChoice, FirstPreferredLanguageThatShips) {
    const PackLanguage packs[] = {{0x0407, "de-DE"}, {0x0416, "pt-BR"}, {0x0C0A, "es-ES"}, {0x0411, "ja-JP"}};
    struct Case {
        std::vector<std::string> preferred;
        std::uint32_t lcid;
    };
    const Case cases[] = {
        {{"de-DE"}, 0x0407},
        {{"de"}, 0x0407},            // the language alone
        {{"de-AT", "en"}, 0x0407},   // another region of a pack's language
        {{"PT-br"}, 0x0416},         // case does not count
        {{"pt-PT"}, 0x0416},
        {{"en-US", "de"}, 0},        // English first: the built-in texts
        {{"fi", "sv", "es"}, 0x0C0A},  // the first one that ships
        {{"fi"}, 0},
        {{}, 0},
        {{"", "-", "ja"}, 0x0411},  // nothing to match in a malformed tag
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choosePack(c.preferred, packs), c.lcid) << (c.preferred.empty() ? "none" : c.preferred.front());
    }
}

}  // namespace
