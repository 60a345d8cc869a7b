/*
 * Checks how ui_font turns text into glyph quads: alignment in a box, line breaks, scaling, odd
 * input, atlas growth and load errors. The layout tests share one font, loaded once for the suite,
 * and go through a helper that returns the quads with their bounding box. The atlas test loads a
 * font of its own, since the glyphs other tests pack would spoil its starting size. Screen y grows
 * upwards throughout, so the top of a box is its larger y.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/platform/gl/ui_font.h"
#include "engine/platform/platform.h"

namespace {

using engine::vec2;
using engine::platform::glyph_quad;
using engine::platform::ui_font;

// The quads of one text and the box around them. The bounds start inside out, so the first glyph
// sets both; with no glyphs they stay that way and mean nothing.
struct laid_out {
    std::vector<glyph_quad> glyphs;
    vec2 min{1e9f}, max{-1e9f};
    // Rows of glyphs, told apart by their baselines (glyph bottoms differ within a row only
    // by descenders, so group by the glyph tops of capital letters).
    int rows() const {
        // Each glyph top more than 2 pixels from those found so far opens a new row: tops of 300,
        // 299.5 and 276 count as two rows. Lower-case letters of differing heights would be
        // miscounted, so use capitals.
        std::vector<float> tops;
        for (const auto& g : glyphs)
            if (std::none_of(tops.begin(), tops.end(), [&](float t) { return std::abs(t - g.max.y) < 2.0f; }))
                tops.push_back(g.max.y);
        return static_cast<int>(tops.size());
    }
};

// Lays out one text through a ui_item, as a caller of ui_font would, and widens the bounds by each
// quad.
laid_out layout(ui_font& font, const std::string& text, engine::screen_rect box, engine::text_align align,
                engine::text_valign valign, float size = 20) {
    engine::ui_item item;
    item.type = engine::ui_item::kind::text;
    item.text = text;
    item.rect = box;
    item.font_size = size;
    item.align = align;
    item.valign = valign;
    laid_out out;
    font.layout(item, out.glyphs);
    for (const auto& g : out.glyphs) {
        out.min = glm::min(out.min, g.min);
        out.max = glm::max(out.max, g.max);
    }
    return out;
}

class font_test : public ::testing::Test {
protected:
    // A font that cannot load is remembered as a message here and turned into a skip for each test
    // in SetUp.
    static void SetUpTestSuite() {
        try {
            font_ = std::make_unique<ui_font>("");
        } catch (const engine::platform::platform_error& e) {
            problem_ = e.what();
        }
    }
    // A skip in SetUp keeps the test body from running, so the bodies may dereference font_
    // unchecked.
    void SetUp() override {
        if (!font_) GTEST_SKIP() << problem_;
    }
    static inline std::unique_ptr<ui_font> font_;
    static inline std::string problem_;
};

TEST_F(font_test, TextSitsInItsBoxAsAligned) {
    // The box is 400 wide and 200 high with its centre at (300, 200), which the centred text is
    // checked against below.
    const engine::screen_rect box{{100, 100}, {500, 300}};
    using A = engine::text_align;
    using V = engine::text_valign;
    const auto left_top = layout(*font_, "HELLO", box, A::left, V::top);
    const auto right_bottom = layout(*font_, "HELLO", box, A::right, V::bottom);
    const auto centre = layout(*font_, "HELLO", box, A::center, V::middle);
    ASSERT_EQ(left_top.glyphs.size(), 5u);
    // The few pixels of tolerance leave room for the blank margin a glyph has beside its ink.
    EXPECT_NEAR(left_top.min.x, 100.0f, 3.0f);
    EXPECT_LT(left_top.max.y, 300.0f);
    // At size 20 the first line must hang from the top edge at 300, so its capitals end between
    // 280 and 300.
    EXPECT_GT(left_top.max.y, 300.0f - 20.0f);
    EXPECT_NEAR(right_bottom.max.x, 500.0f, 3.0f);
    EXPECT_GT(right_bottom.min.y, 100.0f - 1.0f);
    EXPECT_LT(right_bottom.min.y, 100.0f + 10.0f);
    EXPECT_NEAR((centre.min.x + centre.max.x) * 0.5f, 300.0f, 2.0f);
    EXPECT_NEAR((centre.min.y + centre.max.y) * 0.5f, 200.0f, 4.0f);
    // Spaces take room but draw nothing.
    EXPECT_EQ(layout(*font_, "A B", box, A::left, V::top).glyphs.size(), 2u);
}

TEST_F(font_test, LinesBreakAtNewlinesAndWrapAtSpaces) {
    using A = engine::text_align;
    using V = engine::text_valign;
    const engine::screen_rect wide{{0, 0}, {2000, 500}};
    EXPECT_EQ(layout(*font_, "ONE TWO THREE", wide, A::left, V::top).rows(), 1);
    EXPECT_EQ(layout(*font_, "ONE\nTWO\nTHREE", wide, A::left, V::top).rows(), 3);
    // At size 20 a width of 80 holds each of these words but no two of them together, so each gets
    // its own row.
    const engine::screen_rect narrow{{0, 0}, {80, 500}};
    const auto wrapped = layout(*font_, "ONE TWO THREE", narrow, A::left, V::top);
    EXPECT_EQ(wrapped.rows(), 3);
    // Three, three and five letters make 11 quads.
    EXPECT_EQ(wrapped.glyphs.size(), 11u) << "the spaces a line breaks at are dropped, no letter is";
    // A word longer than the box stays whole on its line.
    EXPECT_EQ(layout(*font_, "UNBREAKABLEWORD", narrow, A::left, V::top).rows(), 1);
}

TEST_F(font_test, SizesScaleTheGlyphsAndOddTextIsSafe) {
    using A = engine::text_align;
    using V = engine::text_valign;
    const engine::screen_rect box{{0, 0}, {4000, 1000}};
    const auto small = layout(*font_, "H", box, A::left, V::top, 20);
    const auto large = layout(*font_, "H", box, A::left, V::top, 200);  // beyond the largest raster size
    const float small_h = small.max.y - small.min.y, large_h = large.max.y - large.min.y;
    // 200 / 20 = 10. A size clamped at the raster limit instead of stretched from it would fall
    // short of this ratio.
    EXPECT_NEAR(large_h / small_h, 10.0f, 0.8f);
    // Broken UTF-8, characters outside the font's ranges and an empty text draw without harm.
    EXPECT_EQ(layout(*font_,
                     "A\xff\xfe"
                     "B",
                     box, A::left, V::top)
                  .glyphs.size(),
              4u);
    // These three bytes are one valid character, so they give one quad, whereas the two broken
    // bytes above give one each.
    EXPECT_EQ(layout(*font_, "\xe4\xb8\xad", box, A::left, V::top).glyphs.size(), 1u) << "shown as '?'";
    EXPECT_TRUE(layout(*font_, "", box, A::left, V::top).glyphs.empty());
    // Widths add up: the pair is exactly two advances, with no extra spacing in between.
    EXPECT_NEAR(font_->measure("HH", 20).x, 2.0f * font_->measure("H", 20).x, 0.01f);
}

// Glyphs are packed as texts need them: the atlas starts small, doubles when a text does
// not fit, and what was laid out before and after reads the same glyph shapes.
TEST(ui_font_atlas, StartsSmallGrowsOnDemandAndKeepsGlyphShapes) {
    std::unique_ptr<ui_font> font;
    try {
        font = std::make_unique<ui_font>("");
    } catch (const engine::platform::platform_error& e) {
        GTEST_SKIP() << e.what();
    }
    using A = engine::text_align;
    using V = engine::text_valign;
    const engine::screen_rect box{{0, 0}, {8000, 2000}};
    EXPECT_EQ(font->atlas_size(), ui_font::first_atlas_size);
    const auto before = layout(*font, "Hangar", box, A::left, V::top, 24);
    EXPECT_EQ(font->atlas_size(), ui_font::first_atlas_size) << "one short text fits the first atlas";
    // Every Latin-1 letter at the largest raster sizes does not fit 512 x 512.
    std::string all;
    // The range runs from 'A' to 'z' with the six signs between the cases, 58 characters. At three
    // sizes that is 174 glyphs, and 512 x 512 would leave each about 1500 texels, less than 39 x
    // 39.
    for (int c = 0x41; c <= 0x7a; ++c) all += static_cast<char>(c);
    for (int size : {128, 120, 112}) layout(*font, all, box, A::left, V::top, static_cast<float>(size));
    EXPECT_GT(font->atlas_size(), ui_font::first_atlas_size);
    EXPECT_LE(font->atlas_size(), ui_font::max_atlas_size);
    const auto after = layout(*font, "Hangar", box, A::left, V::top, 24);
    ASSERT_EQ(before.glyphs.size(), after.glyphs.size());
    // Texture coordinates are fractions of the atlas edge, so they shrink when it grows.
    // Multiplied by the edge of their own time they give texels again: 16 texels are 0.03125 of
    // 512 and 0.015625 of 1024.
    const float first = static_cast<float>(ui_font::first_atlas_size),
                now = static_cast<float>(font->atlas_size());
    for (std::size_t i = 0; i < after.glyphs.size(); ++i) {
        // Screen positions must match exactly, because the atlas size has no part in them.
        EXPECT_EQ(before.glyphs[i].min, after.glyphs[i].min) << "glyph " << i << " moved on screen";
        EXPECT_EQ(before.glyphs[i].max, after.glyphs[i].max);
        const vec2 texels_before = (before.glyphs[i].uv_max - before.glyphs[i].uv_min) * first;
        const vec2 texels_after = (after.glyphs[i].uv_max - after.glyphs[i].uv_min) * now;
        EXPECT_NEAR(texels_before.x, texels_after.x, 1e-3f) << "glyph " << i << " changed its texel size";
        EXPECT_NEAR(texels_before.y, texels_after.y, 1e-3f);
    }
}

// Three ways to fail in the constructor: no file, a file that is no font, and a font cut short.
// The first error must name the path and the font package.
TEST(ui_font_file, MissingOrBrokenFontsAreNamedInTheError) {
    try {
        ui_font missing("/nonexistent/font.ttf");
        FAIL() << "a missing font must not load";
    } catch (const engine::platform::platform_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/font.ttf"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("fonts-dejavu-core"), std::string::npos) << e.what();
    }
    // This file exists and can be read, so the error has to come from parsing it, not from opening
    // it.
    const std::string not_a_font = std::string(STARWARD_SOURCE_DIR) + "/CMakeLists.txt";
    EXPECT_THROW(ui_font broken(not_a_font), engine::platform::platform_error);

    // A real font cut short: its table directory points past the end.
    std::ifstream in(ui_font::default_path, std::ios::binary);
    if (!in) GTEST_SKIP() << "no " << ui_font::default_path;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cut = std::string(STARWARD_BINARY_DIR) + "/cut_font.ttf";
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the font is opened below.
    std::ofstream(cut, std::ios::binary).write(bytes.data(), 4096);
    EXPECT_THROW(ui_font truncated(cut), engine::platform::platform_error);
}

}  // namespace
