/*
 * Turns UTF-8 text into pixel sizes and textured quads. Measuring and layout share one path: the
 * bytes are decoded into the codepoints_ scratch, the size is rounded to a raster size, and
 * glyphs_for packs what the text lacks before an advance is read. Advances and offsets come back
 * in raster pixels, so both callers multiply them by size / raster size. The sets in sizes_ share
 * one atlas, and starting it over marks the glyphs of all sizes as unpacked. Measuring can
 * therefore change the atlas, its version and its generation just as layout can.
 */
#include "engine/platform/gl/ui_font.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/platform/contract.h"

namespace engine::platform {

namespace {

struct codepoint_range {
    std::uint32_t first;
    int count;
};
// Latin-1, dashes, quotes, bullet, ellipsis and arrows.
constexpr std::array<codepoint_range, 3> ranges{{{32, 224}, {0x2010, 24}, {0x2190, 10}}};
// Sizes the arrays of size_set, so it must equal the sum of the counts in ranges.
constexpr int glyph_count = 224 + 24 + 10;

// Decodes one UTF-8 sequence; malformed bytes come out as U+FFFD, one byte at a time.
std::uint32_t next_codepoint(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // Keeps the payload bits of the lead byte. For E2 80 94 extra is 2 and the mask 0x0F, so cp
    // goes 0x2, 0x80, 0x2014.
    std::uint32_t cp = b0 & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so it starts the next sequence.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

// Sizes up to 48 px get their own glyphs; larger ones share every fourth size, and above
// 128 px the glyphs are scaled up.
int raster_size(float size) {
    const int s = static_cast<int>(std::lround(size));
    if (s <= 48) return std::max(s, 4);
    // Rounds to the nearest multiple of four: 49 gives 48, 50 gives 52. The caller's scale makes
    // up the difference.
    return std::min((s + 2) / 4 * 4, 128);
}

// stb_truetype trusts the offsets inside a font file; check at least that the file is a
// TrueType or OpenType font whose table directory stays inside the file.
bool plausible_font(const std::vector<unsigned char>& f) {
    auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(f[at] << 8 | f[at + 1]); };
    auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    // The lambdas read without a bounds check, so this has to come before the first of them.
    if (f.size() < 12) return false;
    const std::uint32_t tag = u32(0);
    if (tag != 0x00010000u && tag != 0x74727565u /* true */ && tag != 0x4F54544Fu /* OTTO */) return false;
    const std::size_t tables = u16(4);
    if (tables == 0 || 12 + tables * 16 > f.size()) return false;
    for (std::size_t i = 0; i < tables; ++i) {
        // Held in 64 bits so that the sum of two 32-bit values cannot wrap around and pass the
        // check.
        const std::uint64_t offset = u32(12 + i * 16 + 8), length = u32(12 + i * 16 + 12);
        if (offset + length > f.size()) return false;
    }
    return true;
}

}  // namespace

// info points into file_ and pack into atlas_, so neither buffer may be reallocated while stb
// still uses it. packing records that a PackBegin succeeded and is owed a PackEnd.
struct ui_font::stb_state {
    stbtt_fontinfo info{};
    stbtt_pack_context pack{};
    bool packing = false;
};

// Both arrays are indexed by glyph_index. An entry of chars describes the current atlas only while
// its packed flag is set.
struct ui_font::size_set {
    std::array<stbtt_packedchar, glyph_count> chars{};
    std::array<bool, glyph_count> packed{};
    int raster = 0;
};

ui_font::ui_font(const std::string& path_in) : stb_(std::make_unique<stb_state>()) {
    const std::string path = path_in.empty() ? default_path : path_in;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw platform_error("font file " + path +
                             " not found: install fonts-dejavu-core or give the path of a TrueType font");
    // Read at its size: grown a character at a time, the buffer would keep up to twice that.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0) {
        file_.resize(static_cast<std::size_t>(size));
        // A failed read leaves the buffer empty, as does a size of zero or less; plausible_font
        // then refuses it and the constructor throws.
        if (!in.read(reinterpret_cast<char*>(file_.data()), size)) file_.clear();
    }
    if (!plausible_font(file_) || !stbtt_InitFont(&stb_->info, file_.data(), 0))
        throw platform_error("font file " + path + " is not a TrueType font (or it is damaged)");
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&stb_->info, &ascent, &descent, &gap);
    // Metrics scaled to an em of one pixel need only be multiplied by the font size later. The
    // descent is normally negative, hence the ascent_ - descent_ in the line heights.
    const float em = stbtt_ScaleForMappingEmToPixels(&stb_->info, 1.0f);
    ascent_ = static_cast<float>(ascent) * em;
    descent_ = static_cast<float>(descent) * em;
    line_gap_ = static_cast<float>(gap) * em;
    reset_atlas(first_atlas_size);
}

ui_font::~ui_font() {
    if (stb_->packing) stbtt_PackEnd(&stb_->pack);
}

void ui_font::reset_atlas(int size) {
    // The old packing ends before atlas_ is reassigned, since the assignment may move the pixels
    // it points to.
    if (stb_->packing) stbtt_PackEnd(&stb_->pack);
    atlas_size_ = size;
    atlas_.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
    stb_->packing = stbtt_PackBegin(&stb_->pack, atlas_.data(), size, size, 0, 1, nullptr) != 0;
    // The sets stay (callers may hold them); their glyphs come back as texts need them.
    for (auto& [raster, set] : sizes_) set->packed.fill(false);
    ++version_;
    ++generation_;
}

bool ui_font::pack_missing(size_set& set, const std::vector<std::uint32_t>& text) {
    std::vector<stbtt_pack_range> ranges_to_pack;
    std::vector<int> codepoints;
    codepoints.reserve(text.size());
    std::array<bool, glyph_count> wanted{};
    for (std::uint32_t cp : text) {
        const int g = glyph_index(cp);
        if (set.packed[static_cast<std::size_t>(g)] || wanted[static_cast<std::size_t>(g)]) continue;
        wanted[static_cast<std::size_t>(g)] = true;
        // Slot '?' - 32 also stands for code points outside the ranges, newlines included, so the
        // question mark itself is rasterised there.
        codepoints.push_back(g == '?' - 32 ? '?' : static_cast<int>(cp));
    }
    if (codepoints.empty()) return true;
    const int raster = set.raster;
    // One range per code point, as the wanted slots need not be adjacent. Each range points at an
    // element of codepoints, which must not grow from here on.
    for (const int& cp : codepoints) {
        stbtt_pack_range r{};
        r.font_size = STBTT_POINT_SIZE(static_cast<float>(raster));
        r.array_of_unicode_codepoints = const_cast<int*>(&cp);
        r.num_chars = 1;
        r.chardata_for_range =
            &set.chars[static_cast<std::size_t>(glyph_index(static_cast<std::uint32_t>(cp)))];
        ranges_to_pack.push_back(r);
    }
    // Horizontal oversampling keeps small text sharp at fractional positions.
    stbtt_PackSetOversampling(&stb_->pack, raster <= 36 ? 2 : 1, 1);
    const bool ok = stbtt_PackFontRanges(&stb_->pack, file_.data(), 0, ranges_to_pack.data(),
                                         static_cast<int>(ranges_to_pack.size())) != 0;
    // After a failure no flag is set, even if some glyphs did fit; the caller starts the atlas
    // over.
    if (ok)
        for (const int& cp : codepoints)
            set.packed[static_cast<std::size_t>(glyph_index(static_cast<std::uint32_t>(cp)))] = true;
    return ok;
}

ui_font::size_set& ui_font::glyphs_for(int size, const std::vector<std::uint32_t>& text) {
    auto it = sizes_.find(size);
    if (it == sizes_.end()) {
        it = sizes_.emplace(size, std::make_unique<size_set>()).first;
        it->second->raster = size;
    }
    size_set& set = *it->second;
    if (std::all_of(text.begin(), text.end(),
                    [&](std::uint32_t cp) { return set.packed[static_cast<std::size_t>(glyph_index(cp))]; }))
        return set;
    if (!pack_missing(set, text)) {
        // The atlas is full: a larger one if it may grow, else start it over; either way
        // with only this text's glyphs, the others come back on use.
        reset_atlas(std::min(atlas_size_ * 2, max_atlas_size));
        pack_missing(set, text);
    }
    ++version_;
    return set;
}

// Slots number the ranges end to end: U+2014 is 224 + 4 = 228, and U+2190 is 224 + 24 = 248.
int ui_font::glyph_index(std::uint32_t cp) const {
    int at = 0;
    for (const auto& r : ranges) {
        if (cp >= r.first && cp < r.first + static_cast<std::uint32_t>(r.count))
            return at + static_cast<int>(cp - r.first);
        at += r.count;
    }
    return '?' - 32;
}

vec2 ui_font::measure(std::string_view text, float size) {
    const int rs = raster_size(size);
    codepoints_.clear();
    for (std::size_t i = 0; i < text.size();) codepoints_.push_back(next_codepoint(text, i));
    size_set& set = glyphs_for(rs, codepoints_);
    const float scale = size / static_cast<float>(rs);
    float width = 0, line = 0;
    int lines = 1;
    for (const std::uint32_t cp : codepoints_) {
        if (cp == '\n') {
            width = std::max(width, line);
            line = 0;
            ++lines;
            continue;
        }
        line += set.chars[static_cast<std::size_t>(glyph_index(cp))].xadvance * scale;
    }
    width = std::max(width, line);
    // Each line counts with its gap and empty text counts as one line; the item's line_spacing
    // plays no part here.
    return {width, static_cast<float>(lines) * (ascent_ - descent_ + line_gap_) * size};
}

void ui_font::layout(const ui_item& item, std::vector<glyph_quad>& out) {
    if (item.text.empty() || item.font_size <= 0) return;
    const float size = item.font_size;
    const int rs = raster_size(size);
    std::vector<std::uint32_t>& text = codepoints_;
    text.clear();
    for (std::size_t i = 0; i < item.text.size();) text.push_back(next_codepoint(item.text, i));
    size_set& set = glyphs_for(rs, text);
    const float scale = size / static_cast<float>(rs);
    auto advance = [&](std::uint32_t cp) {
        return set.chars[static_cast<std::size_t>(glyph_index(cp))].xadvance * scale;
    };

    // Break into lines: at newlines, and at spaces where a line would overflow its box.
    struct line_span {
        std::size_t begin, end;
        float width;
    };
    std::vector<line_span> lines;
    const float box_width = item.rect.size().x;
    std::size_t start = 0;
    // Text ending in a newline comes round once more with start equal to its size, which adds a
    // last empty line.
    while (start <= text.size()) {
        float width = 0, width_at_break = 0;
        std::size_t end = start, last_space = std::string::npos;
        while (end < text.size() && text[end] != '\n') {
            const float w = advance(text[end]);
            if (text[end] == ' ') {
                last_space = end;
                // The width before the space, so that a space broken at does not shift centred or
                // right-aligned lines.
                width_at_break = width;
            }
            // With 10 px advances and a box of 45, "ab cd" overflows at d (50 > 45.5) and goes
            // back to the space: a line of width 20, then "cd". A word with no space before it on
            // its line runs past the box, and a box without width turns wrapping off.
            if (box_width > 0 && width + w > box_width + 0.5f && last_space != std::string::npos) {
                end = last_space;
                width = width_at_break;
                break;
            }
            width += w;
            ++end;
        }
        lines.push_back({start, end, width});
        if (end >= text.size()) break;
        start = end + 1;  // past the newline or the space the line broke at
    }

    const float line_height = (ascent_ - descent_ + line_gap_) * size * std::max(item.line_spacing, 0.0f);
    // The last line adds no gap, so the block ends at its descent.
    const float block = line_height * static_cast<float>(lines.size() - 1) + (ascent_ - descent_) * size;
    const screen_rect& r = item.rect;
    float top = r.max.y;
    // In a box from 0 to 100 a block of 40 gets its top at 70 and fills 30 to 70.
    if (item.valign == text_valign::middle) top = (r.min.y + r.max.y + block) * 0.5f;
    if (item.valign == text_valign::bottom) top = r.min.y + block;
    // Read after glyphs_for, which may have enlarged the atlas.
    const float atlas = static_cast<float>(atlas_size_);
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const line_span& line = lines[l];
        float x = r.min.x;
        if (item.align == text_align::center) x = (r.min.x + r.max.x - line.width) * 0.5f;
        if (item.align == text_align::right) x = r.max.x - line.width;
        // Whole-pixel baselines keep the glyph rows crisp.
        const float baseline = std::round(top - ascent_ * size - line_height * static_cast<float>(l));
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const stbtt_packedchar& c = set.chars[static_cast<std::size_t>(glyph_index(text[i]))];
            // A glyph with an empty box in the atlas, usually the space, gives no quad but still
            // moves x along.
            if (c.x1 > c.x0 && c.y1 > c.y0) {
                glyph_quad q;
                // stb's offsets grow downwards and the screen's y upwards, so yoff2, the glyph's
                // lower edge, gives the minimum. The v coordinates are swapped to match, with y1
                // at the bottom.
                q.min = {x + c.xoff * scale, baseline - c.yoff2 * scale};
                q.max = {x + c.xoff2 * scale, baseline - c.yoff * scale};
                q.uv_min = {static_cast<float>(c.x0) / atlas, static_cast<float>(c.y1) / atlas};
                q.uv_max = {static_cast<float>(c.x1) / atlas, static_cast<float>(c.y0) / atlas};
                out.push_back(q);
            }
            x += c.xadvance * scale;
        }
    }
}

}  // namespace engine::platform
