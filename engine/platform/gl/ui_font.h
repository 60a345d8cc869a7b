// Widget text: one TrueType font rasterised with stb_truetype into a single glyph atlas,
// a set of glyphs per pixel size as sizes come up, and the layout of a text item into
// glyph quads (line breaks, word wrap, alignment in its box).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/ui_draw_list.h"

namespace engine::platform {

struct glyph_quad {
    vec2 min, max;        // screen pixels, origin bottom left
    vec2 uv_min, uv_max;  // in the atlas
};

class ui_font {
public:
    static constexpr const char* default_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr int atlas_size = 2048;

    // Reads the font file (default_path when empty). Throws platform_error naming the file
    // when it is missing or not a TrueType font.
    explicit ui_font(const std::string& path);
    ~ui_font();
    ui_font(const ui_font&) = delete;
    ui_font& operator=(const ui_font&) = delete;

    // Glyph quads of a text item, placed in its rectangle.
    void layout(const ui_item& item, std::vector<glyph_quad>& out);
    // Width and height in pixels of a text at a size, without wrapping.
    vec2 measure(std::string_view text, float size);

    // The atlas: one byte of coverage per texel, uploaded as it is; the version changes
    // whenever glyphs are added.
    const std::vector<std::uint8_t>& atlas() const { return atlas_; }
    std::uint64_t version() const { return version_; }

private:
    struct size_set;
    size_set& glyphs_for(int raster_size);
    void reset_atlas();
    int glyph_index(std::uint32_t codepoint) const;

    std::vector<unsigned char> file_;
    struct stb_state;  // stb_truetype's font and packing state
    std::unique_ptr<stb_state> stb_;
    std::vector<std::uint8_t> atlas_;  // top row first, as stb_truetype writes it
    std::map<int, std::unique_ptr<size_set>> sizes_;
    std::uint64_t version_ = 0;
    float ascent_ = 0, descent_ = 0, line_gap_ = 0;  // in em
};

}  // namespace engine::platform
