// Shaping through HarfBuzz over the font cache's FreeType faces: runs found, shaped, and their glyphs rasterised.
#include "platform/gfx/shaping.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <iterator>

namespace plat::gfx {

namespace {

// The face's HarfBuzz font, made at its first use and freed with the face.
hb_font_t* shaperOf(FT_Face face) {
    if (!face->generic.data) {
        face->generic.data = hb_ft_font_create(face, nullptr);
        face->generic.finalizer = [](void* object) {
            hb_font_destroy(static_cast<hb_font_t*>(static_cast<FT_Face>(object)->generic.data));
        };
    }
    return static_cast<hb_font_t*>(face->generic.data);
}

// Left-to-right letters stand where they stood before text was shaped: no kerning, no ligatures.
const hb_feature_t PlainLetters[] = {
    {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
};

bool isControl(char32_t c) { return c < 0x20 || c == 0x7F; }

bool isMark(hb_unicode_general_category_t category) {
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

bool isNeutral(hb_script_t script) {
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

std::int32_t pixels(hb_position_t position) { return (position + 32) >> 6; }

// The face of each code point: a mark, a joiner or a control character stays with the character before it when
// that face has it, so that a base and its marks are shaped together.
std::vector<FT_Face> facesOf(Font& font, std::u32string_view text, hb_unicode_funcs_t* unicode) {
    std::vector<FT_Face> faces(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        const hb_unicode_general_category_t category = hb_unicode_general_category(unicode, c);
        const bool follows = i > 0 && (isControl(c) || category == HB_UNICODE_GENERAL_CATEGORY_FORMAT ||
                                       (isMark(category) && FT_Get_Char_Index(faces[i - 1], c) != 0));
        faces[i] = follows ? faces[i - 1] : faceDrawing(font, c);
    }
    return faces;
}

// The script of each code point; spaces, digits, punctuation and marks take that of the text around them.
std::vector<hb_script_t> scriptsOf(std::u32string_view text, hb_unicode_funcs_t* unicode) {
    std::vector<hb_script_t> scripts(text.size(), HB_SCRIPT_COMMON);
    hb_script_t current = HB_SCRIPT_COMMON;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const hb_script_t own = hb_unicode_script(unicode, text[i]);
        if (!isNeutral(own)) {
            if (isNeutral(current)) std::fill(scripts.begin(), scripts.begin() + std::ptrdiff_t(i), own);
            current = own;
        }
        scripts[i] = current;
    }
    return scripts;
}

}  // namespace

std::vector<ShapedRun> shapeParagraph(const Font* font, std::u32string_view text,
                                      std::span<const std::uint8_t> levels) {
    std::vector<ShapedRun> runs;
    Font* resolved = const_cast<Font*>(resolveFont(font));  // the glyph cache grows behind a const handle
    if (!resolved || text.empty() || levels.size() != text.size()) return runs;
    static const GlyphImage nothing;  // control characters take no room
    const auto lock = lockFonts();
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    const std::vector<FT_Face> faces = facesOf(*resolved, text, unicode);
    const std::vector<hb_script_t> scripts = scriptsOf(text, unicode);
    hb_buffer_t* buffer = hb_buffer_create();
    for (std::size_t begin = 0, end = 0; begin < text.size(); begin = end) {
        end = begin + 1;
        while (end < text.size() && levels[end] == levels[begin] && faces[end] == faces[begin] &&
               scripts[end] == scripts[begin])
            ++end;
        const bool rightToLeft = levels[begin] % 2 == 1;
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()), int(text.size()),
                            unsigned(begin), int(end - begin));
        hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, scripts[begin]);
        hb_font_t* shaper = shaperOf(faces[begin]);
        hb_shape(shaper, buffer, rightToLeft ? nullptr : PlainLetters,
                 rightToLeft ? 0 : unsigned(std::size(PlainLetters)));
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        ShapedRun& run = runs.emplace_back(ShapedRun{begin, end, levels[begin], {}});
        run.glyphs.reserve(count);
        for (unsigned k = 0; k < count; ++k) {
            ShapedGlyph& glyph = run.glyphs.emplace_back();
            glyph.cluster = infos[k].cluster;
            if (glyph.cluster >= text.size() || isControl(text[glyph.cluster])) {
                glyph.image = &nothing;
                continue;
            }
            const hb_glyph_position_t& at = positions[k];
            glyph.image = &glyphImage(*resolved, faces[begin], infos[k].codepoint);
            if (at.x_advance != 0) {
                const hb_position_t alone = hb_font_get_glyph_h_advance(shaper, infos[k].codepoint);
                glyph.advance = glyph.image->advance + pixels(at.x_advance) - pixels(alone);
            }
            glyph.xOffset = pixels(at.x_offset);
            glyph.yOffset = pixels(at.y_offset);
        }
    }
    hb_buffer_destroy(buffer);
    return runs;
}

}  // namespace plat::gfx
