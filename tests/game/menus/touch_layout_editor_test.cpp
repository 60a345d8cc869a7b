// The layout editor: drag a control, let go near an edge and it snaps there, save it as
// the player's layout, and the presets and the reset bring the fixed layouts back.
#include "game/menus/touch_layout_editor.h"

#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/widgets/widget_system.h"
#include "menu_world.h"

namespace {

using engine::vec2;

// Builds one world with a canvas, five preview widgets and an editor wired to them. The
// constructor only creates objects, so a test can still write to the store before it calls
// flush_pending and runs the first frame.
class LayoutEditorTest : public ::testing::Test {
protected:
    LayoutEditorTest() {
        m.w.set_screen_size(screen);
        m.w.add_system<engine::widget_system>();
        auto& canvas = m.w.create_object("canvas");
        canvas.add_component<engine::canvas>();
        editor = &m.w.create_object("editor").add_component<game::touch_layout_editor>();
        const char* names[] = {"joystick", "fire", "boost", "roll", "pause"};
        for (std::size_t c = 0; c < game::touch_control_count; ++c) {
            auto& o = m.w.create_object(std::string("preview_") + names[c], &canvas);
            // Half of this size is 0.05 of the screen each way, so a control that touches an edge
            // has its centre at 0.05 from it.
            o.add_component<engine::rect_transform>().place({0, 0}, {0, 0}, {192, 108});  // 10 % by 10 %
            o.add_component<engine::image>();
            previews[c] = &o;
            editor->previews[c] = o;
        }
        // Centres are fractions of the screen, in the order of names. Preset 1 is preset 0 with x
        // turned into 1 - x (joystick 0.15 to 0.85), except for pause, which stays at 0.95.
        editor->presets[0].centres = {
            vec2{0.15f, 0.2f}, {0.85f, 0.2f}, {0.7f, 0.15f}, {0.15f, 0.5f}, {0.95f, 0.9f}};
        editor->presets[1].centres = {
            vec2{0.85f, 0.2f}, {0.15f, 0.2f}, {0.3f, 0.15f}, {0.85f, 0.5f}, {0.95f, 0.9f}};
    }
    // Measures the widget as laid out instead of asking the editor, so it shows whether a layout
    // has reached the screen.
    vec2 centre(std::size_t c) {
        return engine::widget_system::find_widget_rect(*previews[c])->center() / screen;
    }
    static bool near(vec2 a, vec2 b) { return glm::length(a - b) < 1e-4f; }
    // Takes fractions of the screen. A frame follows each pointer event, so the press, the two
    // moves and the release are not merged into one step.
    void drag(vec2 from, vec2 to) {
        m.w.input().pointer_down(1, from * screen);
        m.frame();
        m.w.input().pointer_move(1, ((from + to) * 0.5f) * screen);
        m.frame();
        m.w.input().pointer_move(1, to * screen);
        m.frame();
        m.w.input().pointer_up(1);
        m.frame();
        m.frame();
    }

    const vec2 screen{1920.0f, 1080.0f};
    menu_test::menu_world m;
    game::touch_layout_editor* editor = nullptr;
    engine::scene_object* previews[game::touch_control_count] = {};
};

TEST_F(LayoutEditorTest, OpensOnTheStoredPresetDragsAndSnapsToTheEdge) {
    // Stored before the pending objects are flushed, so the choice is there when the editor opens.
    m.w.store().write_int("button_type", 1);
    m.w.flush_pending();
    m.frame();
    EXPECT_TRUE(near(centre(1), {0.15f, 0.2f})) << "preset 1 puts fire on the left";
    // Grab the fire button a little off its centre and let it go near the bottom left.
    drag({0.16f, 0.21f}, {0.08f, 0.08f});
    EXPECT_FALSE(editor->dragging());
    // The release at 0.08 leaves the control's sides at most 0.03 from the screen's, and snapping
    // closes that gap on both axes.
    EXPECT_TRUE(near(editor->layout().centre(game::touch_control::fire), {0.05f, 0.05f}))
        << "within the snap of both edges it sits in the corner";
    EXPECT_TRUE(near(centre(1), {0.05f, 0.05f}));
    // Dropped in the open it stays where it was let go.
    drag({0.3f, 0.15f}, {0.5f, 0.4f});
    EXPECT_TRUE(near(editor->layout().centre(game::touch_control::boost), {0.5f, 0.4f}));
    EXPECT_EQ(m.w.store().read_int("custom_layout"), 0) << "nothing is stored before save";
}

TEST_F(LayoutEditorTest, SaveStoresTheEditAndTheNextEditorOpensOnIt) {
    m.w.flush_pending();
    m.frame();
    // No button_type was written, so preset 0 applies and fire starts at (0.85, 0.2).
    drag({0.85f, 0.2f}, {0.6f, 0.3f});
    editor->save_layout();
    EXPECT_EQ(m.w.store().read_int("custom_layout"), 1);
    const auto o = game::read_player_options(m.w.store(), nullptr);
    ASSERT_TRUE(o.edited_layout.has_value());
    EXPECT_TRUE(near(o.edited_layout->centre(game::touch_control::fire), {0.6f, 0.3f}));

    menu_test::menu_world again;
    // The second world shares only the store and the presets. It has no previews, so the check
    // reads layout() and not a widget's rectangle.
    again.w.set_store(&m.w.store());
    auto& next = again.w.create_object("editor").add_component<game::touch_layout_editor>();
    next.presets = editor->presets;
    again.w.flush_pending();
    EXPECT_TRUE(near(next.layout().centre(game::touch_control::fire), {0.6f, 0.3f}));
}

TEST_F(LayoutEditorTest, PresetsAndResetBringTheFixedLayoutsBack) {
    m.w.flush_pending();
    m.frame();
    drag({0.15f, 0.2f}, {0.5f, 0.5f});
    editor->save_layout();
    EXPECT_TRUE(editor->call("use_preset_1")) << "buttons reach it by name";
    EXPECT_EQ(m.w.store().read_int("button_type"), 1);
    EXPECT_EQ(m.w.store().read_int("custom_layout"), 0) << "a preset is in force again";
    EXPECT_TRUE(near(centre(0), {0.85f, 0.2f}));
    drag({0.85f, 0.2f}, {0.5f, 0.5f});
    editor->reset_layout();
    // Preset 0 would give 0.15 here, so this also shows that reset follows the stored button_type.
    EXPECT_TRUE(near(centre(0), {0.85f, 0.2f})) << "reset: back to the preset in force";
}

}  // namespace
