// Widget text: one TrueType font rasterised with stb_truetype into a single glyph atlas,
// each glyph at each pixel size packed when a text first needs it, and the layout of a
// text item into glyph quads (line breaks, word wrap, alignment in its box). The atlas
// starts small and doubles when it is full.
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
    static constexpr int first_atlas_size = 512;
    static constexpr int max_atlas_size = 2048;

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

    // The atlas: atlas_size() squared, one byte of coverage per texel, uploaded as it is;
    // the version changes whenever glyphs are added or the atlas grows.
    const std::vector<std::uint8_t>& atlas() const { return atlas_; }
    int atlas_size() const { return atlas_size_; }
    std::uint64_t version() const { return version_; }
    // Changes when the atlas starts over (glyphs laid out before then are elsewhere now).
    std::uint64_t generation() const { return generation_; }

private:
    struct size_set;
    // The glyph set of a raster size with every glyph of the text packed.
    size_set& glyphs_for(int raster_size, const std::vector<std::uint32_t>& text);
    bool pack_missing(size_set& set, const std::vector<std::uint32_t>& text);
    void reset_atlas(int size);
    int glyph_index(std::uint32_t codepoint) const;

    std::vector<unsigned char> file_;
    struct stb_state;  // stb_truetype's font and packing state
    std::unique_ptr<stb_state> stb_;
    std::vector<std::uint8_t> atlas_;  // top row first, as stb_truetype writes it
    int atlas_size_ = 0;
    std::vector<std::uint32_t> codepoints_;  // scratch: the text being laid out
    std::map<int, std::unique_ptr<size_set>> sizes_;
    std::uint64_t version_ = 0, generation_ = 0;
    float ascent_ = 0, descent_ = 0, line_gap_ = 0;  // in em
};

}  // namespace engine::platform
