// The settings screen: three tab headers down the left (controls, sound, game) and the
// selected tab's panel beside them; on a screen narrower than 16:9 the headers stand in
// the top bar and the panel below them across the width. The controls tab shows the two
// control layouts as pictures of a phone screen with the controls where the match puts
// them; the sound tab has the music and effects volume sliders; the game tab resets the
// progress, after a question, and opens the privacy policy.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "game/core/audio_manager.h"
#include "game/core/player_options.h"
#include "game/menus/option_controls.h"
#include "game/menus/settings_script.h"
#include "game/menus/touch_layout_editor.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/art_motion.h"
#include "game/scenes/game_data.h"
#include "game/scenes/match_scene_parts.h"
#include "game/scenes/menu_scenes.h"
#include "game/scenes/menu_scenes_kit.h"
#include "game/scenes/save_notice.h"

namespace game {

namespace {

using namespace menu_kit;
using engine::vec2;
using engine::vec3;

// Where the match puts its controls, as fractions of the screen (x from the left, y from
// the bottom) and sizes as fractions of the screen height.
struct control_spot {
    const char* name;
    vec2 at;
    float size;
    bool round;
};
struct control_layout {
    const char* title;
    const char* description;
    std::vector<control_spot> spots;
};

// The match's layouts on a 16:9 screen: the stick in one bottom corner with the roll
// buttons above it, fire and boost in the other corner. Layout 2 mirrors layout 1.
const std::vector<control_layout>& control_layouts() {
    static const std::vector<control_layout> layouts = {
        {"LAYOUT 1",
         "Stick left\nfire right",
         {{"stick", {0.111f, 0.198f}, 0.278f, true},
          {"fire", {0.902f, 0.175f}, 0.231f, true},
          {"boost", {0.761f, 0.13f}, 0.157f, true},
          {"roll_left", {0.062f, 0.462f}, 0.12f, true},
          {"roll_right", {0.161f, 0.462f}, 0.12f, true}}},
        {"LAYOUT 2",
         "Stick right\nfire left",
         {{"stick", {0.889f, 0.198f}, 0.278f, true},
          {"fire", {0.098f, 0.175f}, 0.231f, true},
          {"boost", {0.239f, 0.13f}, 0.157f, true},
          {"roll_left", {0.839f, 0.462f}, 0.12f, true},
          {"roll_right", {0.938f, 0.462f}, 0.12f, true}}},
    };
    return layouts;
}

// Where the settings screen's widgets sit on the reference canvas, and their type sizes:
// the tab headers down the left, each tab's panel beside them. A canvas narrower than a
// 16:9 one (a 4:3 tablet, a 16:10 laptop) has no room for the headers beside the panels:
// there the headers take the title's place in the top bar and the panels the full width,
// as wide as beside the headers on a 16:9 screen, so that their contents sit as they do
// there.
struct settings_layout {
    // The tab headers, and the panels' insets from the screen's edges.
    placement first_tab;  // the others a button and a gap lower
    float tab_gap;
    vec2 panel_inset_min;
    vec2 panel_inset_max;
    // The compact arrangement, on canvases narrower than this.
    float compact_below;
    placement compact_first_tab;  // in the top bar's height; the others a tab and a gap right
    float compact_tab_gap;
    vec2 compact_panel_inset_min;
    vec2 compact_panel_inset_max;
    // Controls tab: two cards side by side, each with a phone picture, title and badge.
    placement controls_caption;
    float controls_caption_font;
    placement card;  // at ±card_x
    float card_x;
    float card_scale;   // the cards are shown small, side by side in the right column
    float card_spread;  // their centres at column ± this
    placement edit_layout;
    // The option rows: caption and value above a slider, or caption and a switch.
    float option_column_x;
    float option_row_first_y;
    float option_row_gap;
    placement option_caption;  // x, y: the row's; the caption at the row's left edge
    placement option_value;    // at the row's right edge
    placement option_slider;
    placement option_switch;
    float option_font;
    float option_label_rise;
    float master_y;        // sound tab: the master volume row above music and effects
    float game_options_y;  // game tab: two columns of two rows each between reset and privacy
    float game_column_x;   // at ± this
    placement picture;
    placement picture_crosshair;
    placement card_title;
    float card_title_font;
    placement card_description;
    float card_description_font;
    placement selected_badge;
    float selected_font;
    // Sound tab: a caption, value and slider per volume, rows at their own heights.
    placement volume_caption;  // y: the row's + volume_label_rise
    placement volume_value;
    placement volume_slider;  // y: the row's
    float volume_label_rise;
    float music_y;
    float effects_y;
    float volume_caption_font;
    float volume_value_font;
    placement volume_note;
    float volume_note_font;
    // Game tab: the reset button and its notes, the privacy policy, the reset question.
    placement reset_dialog_box;
    placement reset_dialog_title;
    float reset_dialog_title_font;
    placement reset_dialog_text;
    float reset_dialog_text_font;
    placement reset_cancel;
    placement reset_confirm;
    placement reset_button;
    placement reset_explained;
    float reset_explained_font;
    placement reset_done;
    float reset_done_font;
    placement privacy_policy;
    placement controls_help;  // game tab, beside the privacy page's button
    float game_button_font;
    float game_row_gap;  // the second row holds the palette choice, a thumb tall
    // The layout editor: its hint, and its row of buttons across the upper middle (the
    // first at `editor_button`, the others a step to the right), narrower when compact.
    placement editor_hint;
    float editor_hint_font;
    placement editor_button;
    float editor_button_step;
    float editor_button_font;
    placement compact_editor_button;
    float compact_editor_button_step;
};

constexpr settings_layout settings_place{
    .first_tab = {{0.0f, 1.0f}, {40.0f, -210.0f}, {420.0f, button_height}, {0.0f, 1.0f}},
    .tab_gap = 24.0f,
    .panel_inset_min = {500.0f, 40.0f},
    .panel_inset_max = {40.0f, 200.0f},
    // Beside the headers the panels need 500 + 1380 + 40 reference pixels; a 1360x768
    // laptop (1912) still has them.
    .compact_below = 1900.0f,
    .compact_first_tab = {{0.0f, 1.0f}, {390.0f, -85.0f}, {320.0f, button_height}, {0.0f, 0.5f}},
    .compact_tab_gap = 24.0f,
    .compact_panel_inset_min = {30.0f, 40.0f},
    .compact_panel_inset_max = {30.0f, 200.0f},
    .controls_caption = {{0.5f, 1.0f}, {345.0f, -40.0f}, {640.0f, 60.0f}, {0.5f, 1.0f}},
    .controls_caption_font = 44.0f,
    .card = {{0.5f, 0.5f}, {0.0f, 120.0f}, {660.0f, 600.0f}},
    .card_x = 345.0f,
    .card_scale = 0.48f,
    .card_spread = 165.0f,
    .edit_layout = {{0.5f, 0.5f}, {345.0f, -230.0f}, {600.0f, button_height}},
    .option_column_x = -340.0f,
    .option_row_first_y = 320.0f,
    .option_row_gap = 140.0f,
    .option_caption = {{0.5f, 0.5f}, {0.0f, 0.0f}, {420.0f, 52.0f}, {0.0f, 0.5f}},
    .option_value = {{0.5f, 0.5f}, {0.0f, 0.0f}, {200.0f, 52.0f}, {1.0f, 0.5f}},
    .option_slider = {{0.5f, 0.5f}, {0.0f, 0.0f}, {600.0f, 44.0f}},
    .option_switch = {{0.5f, 0.5f}, {0.0f, 0.0f}, {150.0f, 70.0f}, {1.0f, 0.5f}},
    .option_font = 40.0f,
    .option_label_rise = 48.0f,
    .master_y = 320.0f,
    .game_options_y = 34.0f,
    .game_column_x = 360.0f,
    .picture = {{0.5f, 1.0f}, {0.0f, -24.0f}, {560.0f, 250.0f}, {0.5f, 1.0f}},
    .picture_crosshair = {{0.5f, 0.55f}, {0.0f, 0.0f}, {26.0f, 26.0f}},
    .card_title = {{0.5f, 0.0f}, {0.0f, 238.0f}, {620.0f, 80.0f}, {0.5f, 0.0f}},
    .card_title_font = 66.0f,
    .card_description = {{0.5f, 0.0f}, {0.0f, 96.0f}, {620.0f, 140.0f}, {0.5f, 0.0f}},
    .card_description_font = 58.0f,
    .selected_badge = {{0.5f, 0.0f}, {0.0f, 16.0f}, {380.0f, 76.0f}, {0.5f, 0.0f}},
    .selected_font = 58.0f,
    .volume_caption = {{0.5f, 0.5f}, {-560.0f, 0.0f}, {500.0f, 60.0f}, {0.0f, 0.5f}},
    .volume_value = {{0.5f, 0.5f}, {560.0f, 0.0f}, {300.0f, 60.0f}, {1.0f, 0.5f}},
    .volume_slider = {{0.5f, 0.5f}, {0.0f, 0.0f}, {1120.0f, 56.0f}},
    .volume_label_rise = 70.0f,
    .music_y = 120.0f,
    .effects_y = -100.0f,
    .volume_caption_font = 48.0f,
    .volume_value_font = 44.0f,
    .volume_note = {{0.5f, 0.0f}, {0.0f, 50.0f}, {1000.0f, 50.0f}, {0.5f, 0.0f}},
    .volume_note_font = 34.0f,
    .reset_dialog_box = {{0.5f, 0.5f}, {0.0f, 0.0f}, {1100.0f, 520.0f}},
    .reset_dialog_title = {{0.5f, 1.0f}, {0.0f, -50.0f}, {1000.0f, 90.0f}, {0.5f, 1.0f}},
    .reset_dialog_title_font = 66.0f,
    .reset_dialog_text = {{0.5f, 1.0f}, {0.0f, -160.0f}, {1000.0f, 120.0f}, {0.5f, 1.0f}},
    .reset_dialog_text_font = 42.0f,
    .reset_cancel = {{0.5f, 0.0f}, {-250.0f, 50.0f}, {420.0f, button_height}, {0.5f, 0.0f}},
    .reset_confirm = {{0.5f, 0.0f}, {250.0f, 50.0f}, {420.0f, button_height}, {0.5f, 0.0f}},
    .reset_button = {{0.5f, 1.0f}, {0.0f, -40.0f}, {700.0f, button_height}, {0.5f, 1.0f}},
    .reset_explained = {{0.5f, 1.0f}, {0.0f, -172.0f}, {1200.0f, 56.0f}, {0.5f, 1.0f}},
    .reset_explained_font = 38.0f,
    .reset_done = {{0.5f, 1.0f}, {0.0f, -232.0f}, {1200.0f, 60.0f}, {0.5f, 1.0f}},
    .reset_done_font = 40.0f,
    .privacy_policy = {{0.5f, 0.0f}, {-330.0f, 60.0f}, {620.0f, button_height}, {0.5f, 0.0f}},
    .controls_help = {{0.5f, 0.0f}, {330.0f, 60.0f}, {620.0f, button_height}, {0.5f, 0.0f}},
    .game_button_font = 46.0f,
    .game_row_gap = 158.0f,
    .editor_hint = {{0.5f, 0.5f}, {0.0f, 180.0f}, {1400.0f, 60.0f}},
    .editor_hint_font = 44.0f,
    .editor_button = {{0.5f, 0.5f}, {-640.0f, 300.0f}, {300.0f, 110.0f}},
    .editor_button_step = 320.0f,
    .editor_button_font = 44.0f,
    .compact_editor_button = {{0.5f, 0.5f}, {-552.0f, 300.0f}, {260.0f, 110.0f}},
    .compact_editor_button_step = 276.0f,
};

// The same placement at another position.
constexpr placement moved(placement p, vec2 position) {
    p.position = position;
    return p;
}

// A picture of a phone screen in landscape with the layout's controls on it.
void draw_layout_picture(engine::scene_object& parent, const std::string& prefix,
                         const control_layout& layout, const placement& p) {
    auto& screen = add_panel(parent, prefix + "_picture", p, {0.01f, 0.02f, 0.05f, 1.0f}, 26.0f);
    screen.raycast_target = false;
    auto& glass = add_fill_panel(screen.object(), prefix + "_glass", {0.06f, 0.1f, 0.2f, 1.0f}, 10.0f, 18.0f);
    glass.raycast_target = false;
    // The crosshair in the middle, as the match shows it.
    auto& aim = add_panel(glass.object(), prefix + "_crosshair", settings_place.picture_crosshair,
                          {1.0f, 1.0f, 1.0f, 0.35f}, 13.0f);
    aim.raycast_target = false;
    const vec2 area = p.size - vec2(20.0f);
    for (const control_spot& spot : layout.spots) {
        const float d = spot.size * area.y;
        const bool stick = std::string(spot.name) == "stick";
        const color fill = stick                               ? color{0.3f, 0.6f, 1.0f, 0.35f}
                           : std::string(spot.name) == "fire"  ? color{0.9f, 0.25f, 0.15f, 0.9f}
                           : std::string(spot.name) == "boost" ? color{0.1f, 0.45f, 0.85f, 0.9f}
                                                               : color{0.5f, 0.6f, 0.8f, 0.8f};
        auto& control = add_panel(glass.object(), prefix + "_" + spot.name, {spot.at, {0.0f, 0.0f}, {d, d}},
                                  fill, spot.round ? d * 0.5f : 10.0f);
        control.raycast_target = false;
        if (stick) {
            auto& knob = add_panel(control.object(), prefix + "_stick_knob",
                                   {{0.5f, 0.5f}, {0.0f, 0.0f}, {d * 0.45f, d * 0.45f}},
                                   {0.75f, 0.88f, 1.0f, 0.95f}, d * 0.225f);
            knob.raycast_target = false;
        }
    }
}

// One option row at (x, y) on a panel: a slider with its caption and value, a switch, or
// a choice with arrows. Each writes its option at once.
constexpr float option_row_width = 600.0f;

void option_caption(engine::scene_object& panel, const std::string& name, const char* caption, vec2 at) {
    constexpr const settings_layout& l = settings_place;
    add_label(panel, name + "_caption", caption,
              moved(l.option_caption, {at.x - option_row_width * 0.5f, at.y}), l.option_font, colours::text,
              engine::text_label::alignment::middle_left);
}

option_slider& add_option_slider(engine::scene_object& panel, const std::string& name, const char* caption,
                                 std::string_view key, float step, vec2 at) {
    constexpr const settings_layout& l = settings_place;
    const float label_y = at.y + l.option_label_rise;
    option_caption(panel, name, caption, {at.x, label_y});
    auto& value = add_label(panel, name + "_value", "",
                            moved(l.option_value, {at.x + option_row_width * 0.5f, label_y}), l.option_font,
                            colours::gold, engine::text_label::alignment::middle_right);
    const option_range& r = option_range_of(key);
    const float now = option_value(current_options(panel.world()), key);
    auto slider = add_slider(panel, name + "_slider", moved(l.option_slider, {at.x, at.y - 12.0f}),
                             r.max > r.min ? (now - r.min) / (r.max - r.min) : 0.0f);
    auto& option = slider.object->add_component<option_slider>();
    option.key = std::string(key);
    option.bar = slider.bar;
    option.value_text = &value;
    option.step = step;
    // One arrow press is one step of the option.
    set_focus_step(*slider.object, r.max > r.min ? step / (r.max - r.min) : 0.1f);
    slider.object->add_component<frame_hook>().run =
        [bar = engine::ref<engine::scroll_bar>(slider.bar),
         fill = engine::ref<engine::image>(slider.fill)](engine::world&) {
            if (bar && fill) fill->fill_amount = bar->value();
        };
    return option;
}

void add_option_switch(engine::scene_object& panel, const std::string& name, const char* caption,
                       std::string_view key, vec2 at) {
    constexpr const settings_layout& l = settings_place;
    option_caption(panel, name, caption, at);
    auto& box =
        add_panel(panel, name + "_switch", moved(l.option_switch, {at.x + option_row_width * 0.5f, at.y}),
                  colours::secondary, 35.0f);
    add_fill_label(box.object(), name + "_switch_off_text", "OFF", 32.0f, colours::muted);
    auto& on = add_fill_panel(box.object(), name + "_switch_on", colours::success, 6.0f, 29.0f);
    on.raycast_target = false;
    add_fill_label(on.object(), name + "_switch_text", "ON", 32.0f, colours::text);
    auto& t = box.object().add_component<engine::toggle>();
    t.graphic = on.object().self();
    t.set_is_on(option_value(current_options(panel.world()), key) != 0.0f, false);
    auto& option = box.object().add_component<option_switch>();
    option.key = std::string(key);
    option.toggle = &t;
}

void add_option_choice(engine::scene_object& panel, const std::string& name, const char* caption,
                       std::string_view key, std::vector<std::string> names, vec2 at) {
    constexpr const settings_layout& l = settings_place;
    // The arrows are a thumb tall: the caption sits higher than a slider's.
    const float label_y = at.y + l.option_label_rise + 24.0f;
    option_caption(panel, name, caption, {at.x, label_y});
    auto& row = add_group(panel, name + "_choice", moved(l.option_slider, {at.x, at.y - 12.0f}));
    auto& choice = row.add_component<option_choice>();
    choice.key = std::string(key);
    choice.names = std::move(names);
    button_style arrow = secondary_button();
    arrow.font_size = 44.0f;
    add_button(row, name + "_previous", "<", {{0.0f, 0.5f}, {0.0f, 0.0f}, {110.0f, 110.0f}, {0.0f, 0.5f}},
               engine::bind_action(choice, &option_choice::previous_choice), arrow);
    add_button(row, name + "_next", ">", {{1.0f, 0.5f}, {0.0f, 0.0f}, {110.0f, 110.0f}, {1.0f, 0.5f}},
               engine::bind_action(choice, &option_choice::next_choice), arrow);
    choice.caption = &add_label(row, name + "_caption_value", "",
                                {{0.5f, 0.5f}, {0.0f, 0.0f}, {400.0f, 60.0f}}, l.option_font, colours::gold);
}

// Where the layout editor's previews sit by default: the match's two layouts on a 16:9
// screen, as fractions of the screen (the roll pair as one control, the pause button top
// right in both).
std::array<touch_layout, 2> preset_layouts() {
    std::array<touch_layout, 2> presets{};
    const auto& layouts = control_layouts();
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& spots = layouts[i].spots;
        presets[i].centre(touch_control::joystick) = spots[0].at;
        presets[i].centre(touch_control::fire) = spots[1].at;
        presets[i].centre(touch_control::boost) = spots[2].at;
        presets[i].centre(touch_control::roll) = (spots[3].at + spots[4].at) * 0.5f;
        presets[i].centre(touch_control::pause) = {(1920.0f - 64.0f - 60.0f) / 1920.0f,
                                                   (1080.0f - 40.0f - 60.0f) / 1080.0f};
    }
    return presets;
}

// The layout editor: a full screen over the settings with a preview of each control where
// the match will put it, dragged by the finger or the mouse, and its buttons in the middle.
engine::scene_object& build_layout_editor(engine::world& w,
                                          std::vector<engine::ref<engine::rect_transform>>& row) {
    constexpr const settings_layout& l = settings_place;
    auto& canvas = add_canvas(w, "layout_editor", 10);
    auto& shade = add_fill_panel(canvas, "layout_editor_shade", {0.01f, 0.02f, 0.06f, 0.9f}, 0.0f, 0.0f);
    shade.raycast_target = true;
    add_label(canvas, "layout_editor_hint", "Drag the controls where your thumbs want them", l.editor_hint,
              l.editor_hint_font, colours::muted);
    auto& editor = canvas.add_component<touch_layout_editor>();
    editor.presets = preset_layouts();
    struct preview {
        const char* name;
        const char* caption;
        vec2 size;
        color fill;
    };
    const preview previews[touch_control_count] = {
        {"joystick", "", {300.0f, 300.0f}, {0.3f, 0.6f, 1.0f, 0.45f}},
        {"fire", "FIRE", {250.0f, 250.0f}, {0.9f, 0.25f, 0.15f, 0.9f}},
        {"boost", "BOOST", {170.0f, 170.0f}, {0.1f, 0.45f, 0.85f, 0.9f}},
        {"roll", "<   >", {330.0f, 130.0f}, {0.5f, 0.6f, 0.8f, 0.85f}},
        {"pause", "II", {120.0f, 120.0f}, {0.12f, 0.17f, 0.3f, 0.9f}},
    };
    for (std::size_t c = 0; c < touch_control_count; ++c) {
        const preview& p = previews[c];
        auto& img =
            add_panel(canvas, std::string("layout_preview_") + p.name, {{0.0f, 0.0f}, {0.0f, 0.0f}, p.size},
                      p.fill, 0.5f * std::min(p.size.x, p.size.y));
        if (*p.caption) add_fill_label(img.object(), img.object().name + "_text", p.caption, 44.0f);
        editor.previews[c] = img.object().self();
    }
    struct action {
        const char* name;
        const char* caption;
        engine::widget_action run;
    };
    const engine::object_ref canvas_ref = canvas.self();
    const action actions[] = {
        {"layout_save_button", "SAVE", engine::call_action(editor, "save_layout")},
        {"layout_reset_button", "RESET", engine::call_action(editor, "reset_layout")},
        {"layout_preset_0_button", "LAYOUT 1", engine::call_action(editor, "use_preset_0")},
        {"layout_preset_1_button", "LAYOUT 2", engine::call_action(editor, "use_preset_1")},
        {"layout_done_button", "DONE",
         [canvas_ref] {
             if (canvas_ref) canvas_ref->set_active(false);
         }},
    };
    // Across the upper middle, clear of both presets' controls; arrange() places them.
    for (const action& a : actions) {
        button_style style =
            std::string(a.name) == "layout_save_button" ? button_style{} : secondary_button();
        style.font_size = l.editor_button_font;
        auto b = add_button(canvas, a.name, a.caption, l.editor_button, a.run, style);
        row.emplace_back(b.object->get_component<engine::rect_transform>());
    }
    add_focus_scope(
        canvas, nullptr,
        [canvas_ref] {
            if (canvas_ref) canvas_ref->set_active(false);
        },
        1);
    canvas.set_active(false);
    return canvas;
}

void build_controls_panel(engine::scene_object& panel, settings_script& settings,
                          std::vector<engine::ref<engine::rect_transform>>& editor_row) {
    constexpr const settings_layout& l = settings_place;
    add_label(panel, "controls_caption", "Touch layouts in a match", l.controls_caption,
              l.controls_caption_font, colours::muted);
    const auto& layouts = control_layouts();
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const std::string prefix = "layout_" + std::to_string(i);
        const float x = l.card_x + (i == 0 ? -l.card_spread : l.card_spread);
        button_style style = secondary_button();
        style.corner_radius = 26.0f;
        auto card = add_button(panel, prefix + "_button", "", moved(l.card, {x, l.card.position.y}),
                               engine::call_action(settings, "button_type_" + std::to_string(i)), style);
        card.object->transform().local_scale = vec3(l.card_scale, l.card_scale, 1.0f);
        draw_layout_picture(*card.object, prefix, layouts[i], l.picture);
        add_label(*card.object, prefix + "_title", layouts[i].title, l.card_title, l.card_title_font,
                  colours::text);
        add_label(*card.object, prefix + "_description", layouts[i].description, l.card_description,
                  l.card_description_font, colours::muted);
        // Shown while this layout is the stored one.
        auto& chosen = add_fill_group(*card.object, prefix + "_selected");
        auto& tint =
            add_fill_panel(chosen, prefix + "_selected_tint", {0.25f, 0.7f, 1.0f, 0.16f}, 0.0f, 26.0f);
        tint.raycast_target = false;
        auto& badge = add_panel(chosen, prefix + "_selected_badge", l.selected_badge, colours::edge, 22.0f);
        badge.raycast_target = false;
        add_fill_label(badge.object(), prefix + "_selected_text", "SELECTED", l.selected_font,
                       {0.02f, 0.05f, 0.12f, 1.0f});
        chosen.set_active(false);
        settings.button_groups.push_back(chosen.self());
    }
    // A choice of preset drops an edited layout; the editor shows the preset next time.
    const auto editor = build_layout_editor(panel.world(), editor_row).self();
    for (std::size_t i = 0; i < layouts.size(); ++i)
        if (auto* b = panel.world()
                          .find("layout_" + std::to_string(i) + "_button")
                          ->get_component<engine::button>())
            b->on_click.push_back([editor, i] {
                if (!editor) return;
                if (auto* e = editor->get_component<touch_layout_editor>()) {
                    if (i == 0)
                        e->use_preset_0();
                    else
                        e->use_preset_1();
                }
            });
    add_button(panel, "edit_layout_button", "EDIT LAYOUT", l.edit_layout, [editor] {
        if (editor) editor->set_active(true);
    });

    // The stick and the controls' look, down the left.
    float y = l.option_row_first_y;
    const float x = l.option_column_x;
    add_option_slider(panel, "stick_sensitivity", "STICK SENSITIVITY", keys::stick_sensitivity, 0.05f,
                      {x, y});
    y -= l.option_row_gap;
    add_option_slider(panel, "stick_dead_zone", "DEAD ZONE", keys::stick_dead_zone, 0.01f, {x, y});
    y -= l.option_row_gap;
    add_option_switch(panel, "invert_pitch", "INVERT PITCH", keys::invert_pitch, {x, y});
    y -= l.option_row_gap;
    add_option_slider(panel, "control_size", "CONTROL SIZE", keys::control_size, 5.0f, {x, y});
    y -= l.option_row_gap;
    add_option_slider(panel, "control_opacity", "CONTROL OPACITY", keys::control_opacity, 5.0f, {x, y});
}

void build_sound_panel(engine::scene_object& panel, const std::vector<Sound>& effect_sounds,
                       float music_base) {
    auto& w = panel.world();
    auto& sliders = panel.add_component<volume_sliders>();
    sliders.effect_sounds = effect_sounds;
    sliders.music_base = music_base;
    const auto left = engine::text_label::alignment::middle_left;
    const auto right = engine::text_label::alignment::middle_right;
    struct row {
        const char* name;
        const char* caption;
        std::string_view key;
        float y;
    };
    constexpr const settings_layout& l = settings_place;
    const row rows[] = {{"music_volume", "MUSIC", volume_keys::music_volume, l.music_y},
                        {"effects_volume", "EFFECTS", volume_keys::effects_volume, l.effects_y}};
    for (const row& r : rows) {
        const float label_y = r.y + l.volume_label_rise;
        add_label(panel, std::string(r.name) + "_caption", r.caption,
                  moved(l.volume_caption, {l.volume_caption.position.x, label_y}), l.volume_caption_font,
                  colours::text, left);
        auto& value = add_label(panel, std::string(r.name) + "_value", "",
                                moved(l.volume_value, {l.volume_value.position.x, label_y}),
                                l.volume_value_font, colours::gold, right);
        auto slider = add_slider(panel, std::string(r.name) + "_slider",
                                 moved(l.volume_slider, {l.volume_slider.position.x, r.y}),
                                 saved_volume(w.store(), r.key));
        if (r.key == volume_keys::music_volume) {
            sliders.music = slider.bar;
            sliders.music_fill = slider.fill;
            sliders.music_value = &value;
        } else {
            sliders.effects = slider.bar;
            sliders.effects_fill = slider.fill;
            sliders.effects_value = &value;
        }
    }
    auto& master = add_option_slider(panel, "master_volume", "MASTER", keys::master_volume, 0.05f,
                                     {l.volume_slider.position.x, l.master_y});
    (void)master;
    add_label(panel, "volume_note", "Saved on this device", l.volume_note, l.volume_note_font,
              colours::muted);
}

void build_game_panel(engine::world& w, engine::scene_object& panel, settings_script& settings) {
    constexpr const settings_layout& l = settings_place;
    // The reset asks first; the question sits on its own canvas above everything.
    auto& dialog = add_canvas(w, "reset_dialog", 10);
    auto& shade = add_fill_panel(dialog, "reset_dialog_shade", colours::shade, 0.0f, 0.0f);
    shade.raycast_target = true;
    auto& box = add_panel(dialog, "reset_dialog_box", l.reset_dialog_box, colours::panel_light, 28.0f);
    add_label(box.object(), "reset_dialog_title", "RESET ALL PROGRESS?", l.reset_dialog_title,
              l.reset_dialog_title_font, colours::gold);
    add_label(box.object(), "reset_dialog_text",
              "Credits, missions, ships and weapons\ngo back to the start of the game.", l.reset_dialog_text,
              l.reset_dialog_text_font, colours::text);
    const engine::object_ref dialog_ref = dialog.self();
    add_button(
        box.object(), "reset_cancel_button", "CANCEL", l.reset_cancel,
        [&w, dialog_ref] {
            play_sound(w, "simple_click");
            if (dialog_ref) dialog_ref->set_active(false);
        },
        secondary_button());
    add_button(
        box.object(), "reset_confirm_button", "RESET", l.reset_confirm,
        [settings_ref = engine::ref<settings_script>(&settings), dialog_ref] {
            if (settings_ref) settings_ref->GameReset();
            if (dialog_ref) dialog_ref->set_active(false);
        },
        danger_button());
    dialog.set_active(false);

    add_button(
        panel, "reset_button", "RESET PROGRESS", l.reset_button,
        [&w, dialog_ref] {
            play_sound(w, "simple_click");
            if (dialog_ref) dialog_ref->set_active(true);
        },
        danger_button());
    add_label(panel, "reset_explained", "Starts the game over from the first mission.", l.reset_explained,
              l.reset_explained_font, colours::muted);
    auto& done = add_label(panel, "reset_done_text", "Progress reset. The main menu starts a new game.",
                           l.reset_done, l.reset_done_font, {0.35f, 0.95f, 0.55f, 1.0f});
    settings.game_reset_text = done.object().self();

    const float gy = l.game_options_y;
    const float gx = l.game_column_x;
    add_option_switch(panel, "reduce_motion", "REDUCE MOTION", keys::reduce_motion, {-gx, gy});
    add_option_switch(panel, "show_frame_rate", "FRAME RATE", keys::show_frame_rate,
                      {-gx, gy - l.game_row_gap});
    add_option_slider(panel, "hud_scale", "HUD SCALE", keys::hud_scale, 5.0f, {gx, gy});
    add_option_choice(panel, "hud_palette", "HUD COLOURS", keys::hud_palette,
                      {"STANDARD", "DEUTERANOPIA", "PROTANOPIA", "TRITANOPIA"}, {gx, gy - l.game_row_gap});

    button_style style = secondary_button();
    style.font_size = l.game_button_font;
    add_button(panel, "privacy_policy_button", "PRIVACY POLICY", l.privacy_policy,
               engine::call_action(settings, "open_privacy_policy_url"), style);
    // The next match labels the controls again, as it did the first time.
    add_button(
        panel, "controls_help_button", "SHOW CONTROLS HELP", l.controls_help,
        [&w] {
            play_sound(w, "simple_click");
            w.store().write_int(controls_help_key, 0);
        },
        style);
}

// The widgets that the compact arrangement moves: the tab headers, the tabs' panels and
// the layout editor's buttons; the top bar's title makes room for the headers.
struct arranged_widgets {
    std::vector<engine::ref<engine::rect_transform>> tabs;
    std::vector<engine::ref<engine::rect_transform>> panels;
    std::vector<engine::ref<engine::rect_transform>> editor_row;
    engine::object_ref title;
};

bool compact_canvas(const engine::canvas& c) {
    return c.size().x < settings_place.compact_below;
}

// Places `row`'s buttons from `first` on, each `step` further along; the light line along
// a button's bottom edge keeps to the button's new width.
void place_row(const std::vector<engine::ref<engine::rect_transform>>& row, const placement& first,
               vec2 step) {
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (!row[i]) continue;
        row[i]->place(first.anchor, first.position + step * static_cast<float>(i), first.size, first.pivot);
        const engine::scene_object& button = row[i]->object();
        const auto* fill = button.get_component<engine::image>();
        for (auto* line : button.get_components_in_children<engine::image>(true))
            if (fill && line->object().name == button.name + "_edge")
                line->object().get_component<engine::rect_transform>()->size_delta.x =
                    first.size.x - 2.0f * fill->corner_radius;
    }
}

// Beside the headers or compact: the headers down the left and the panels right of them
// and below the top bar, or the headers in the top bar and the panels across the width.
void arrange(const arranged_widgets& a, bool compact) {
    constexpr const settings_layout& l = settings_place;
    if (compact) {
        place_row(a.tabs, l.compact_first_tab, {l.compact_first_tab.size.x + l.compact_tab_gap, 0.0f});
        place_row(a.editor_row, l.compact_editor_button, {l.compact_editor_button_step, 0.0f});
    } else {
        place_row(a.tabs, l.first_tab, {0.0f, -(l.first_tab.size.y + l.tab_gap)});
        place_row(a.editor_row, l.editor_button, {l.editor_button_step, 0.0f});
    }
    for (const auto& panel : a.panels)
        if (panel)
            panel->stretch(vec2(0.0f), vec2(1.0f), compact ? l.compact_panel_inset_min : l.panel_inset_min,
                           compact ? l.compact_panel_inset_max : l.panel_inset_max);
    if (a.title) a.title->set_active(!compact);
}

}  // namespace

void build_setting(engine::world& w) {
    const game_data& data = shipped_data();
    add_menu_sound_manager(w);
    // The designer volumes, for the sliders to scale.
    const menu_sound_table table = load_menu_sounds(data_dir() + "/menu_sounds.json");
    add_menu_music(w);
    add_menu_space(w, 4);
    add_menu_camera(w, vec3(0.0f), vec3(0.0f, 0.0f, 1.0f), 55.0f);
    auto& planet = w.create_object("settings_planet");
    planet.transform().local_position = {120.0f, -70.0f, 260.0f};
    planet.transform().local_scale = vec3(1.8f);
    art::add_planet_model(planet, 0, 45.0f, false);
    planet.add_component<art::art_spin>().degrees_per_second = {0.0f, 2.5f, 0.0f};

    auto& settings_object = w.create_object("settings");
    auto& settings = settings_object.add_component<settings_script>();
    for (const ship_info& s : data.ships) settings.saved_ship_names.push_back(s.save_name);
    for (const weapon_info& wpn : data.weapons) settings.saved_bullet_names.push_back(wpn.save_name);
    settings.privacy_policy_url = data.settings.privacy_policy_url;

    auto& canvas = add_canvas(w, "settings_canvas");
    add_save_notice(canvas);
    auto& bar = add_top_bar(canvas, "SETTINGS", engine::call_action(settings, "goto_menu"));
    arranged_widgets arranged;
    for (auto* label : bar.get_components_in_children<engine::text_label>())
        if (label->object().name == "title") arranged.title = label->object().self();

    struct tab {
        const char* name;
        const char* caption;
        const char* operation;
        const char* panel;
    };
    const tab tabs[] = {{"controls_tab_button", "CONTROLS", "joystick_settings_header", "controls_panel"},
                        {"music_tab_button", "SOUND", "music_settings_header", "music_panel"},
                        {"game_tab_button", "GAME", "game_settings_header", "game_panel"}};
    // The headers and the panels below the top bar; arrange() places them.
    constexpr const settings_layout& l = settings_place;
    for (const tab& t : tabs) {
        auto header = add_button(canvas, t.name, t.caption, l.first_tab,
                                 engine::call_action(settings, t.operation), secondary_button());
        settings.header_images.push_back(header.background);
        arranged.tabs.emplace_back(header.object->get_component<engine::rect_transform>());
        // A panel has its size before its contents are built: the wide arrangement's.
        auto& panel = add_panel(canvas, t.panel, {}, colours::panel, 26.0f).object();
        auto* panel_rt = panel.get_component<engine::rect_transform>();
        panel_rt->stretch(vec2(0.0f), vec2(1.0f), l.panel_inset_min, l.panel_inset_max);
        arranged.panels.emplace_back(panel_rt);
        settings.header_related_panels.push_back(panel.self());
    }
    build_controls_panel(*settings.header_related_panels[0], settings, arranged.editor_row);
    build_sound_panel(*settings.header_related_panels[1], table.sounds, table.music.volume);
    build_game_panel(w, *settings.header_related_panels[2], settings);
    // The screen opens on the controls tab; the settings component keeps the rest in step.
    settings.header_related_panels[1]->set_active(false);
    settings.header_related_panels[2]->set_active(false);
    // Keys and gamepad: tabs, option rows and buttons; Escape / B back to the menu. The
    // reset question takes over while it is open.
    add_focus_scope(canvas, w.find("controls_tab_button"), engine::call_action(settings, "goto_menu"));
    if (engine::scene_object* dialog = w.find("reset_dialog"))
        add_focus_scope(
            *dialog, w.find("reset_cancel_button"),
            [dialog_ref = dialog->self()] {
                if (dialog_ref) dialog_ref->set_active(false);
            },
            1);
    // The arrangement follows the screen's shape, from the first frame and when the window
    // changes it.
    auto& screen = *canvas.get_component<engine::canvas>();
    bool compact = compact_canvas(screen);
    arrange(arranged, compact);
    canvas.add_component<frame_hook>().run =
        [arranged, compact, screen_ref = engine::ref<engine::canvas>(&screen)](engine::world&) mutable {
            if (!screen_ref || compact_canvas(*screen_ref) == compact) return;
            compact = !compact;
            arrange(arranged, compact);
        };
    apply_master_volume(w);
}

}  // namespace game
