// The match's overlay: both control layouts (stick, fire, boost and the two roll buttons;
// layout 1 mirrors layout 0), the health bar, the lock-on crosshair, the distance labels,
// the pause button and panel, and the win and loss panels with their score labels. Laid
// out on the 1920x1080 reference canvas, which scales with the shorter screen side: the
// controls hug the screen edges on a 16:9 and a 19.5:9 phone alike.
#include <cmath>
#include <string>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/hud/boost_indicator.h"
#include "game/hud/hit_marker.h"
#include "game/hud/hud_keep_out.h"
#include "game/hud/hud_options.h"
#include "game/hud/label_tracker.h"
#include "game/hud/locked_health.h"
#include "game/hud/lockon_enemies.h"
#include "game/hud/objective_marker.h"
#include "game/hud/pirate_edge_arrows.h"
#include "game/hud/ui_bar_script.h"
#include "game/match/in_game_settings.h"
#include "game/scenes/match_scene.h"
#include "game/scenes/match_scene_parts.h"
#include "game/scenes/menu_scenes_kit.h"
#include "game/ship/camera_rig.h"
#include "game/ship/firing.h"
#include "game/ship/ship_controller.h"

namespace game::match_build {

namespace {

using engine::color;
using engine::vec2;
using engine::vec3;
using menu_kit::placement;
namespace colours = menu_kit::colours;

// These sizes and the margin are in reference canvas units. They place the controls in
// build_layout and also the help captions in build_hud, so a change to one moves the control and
// its caption together.
constexpr float stick_size = 300.0f;
constexpr float knob_size = 130.0f;
constexpr float fire_size = 250.0f;
constexpr float boost_size = 170.0f;
constexpr float roll_size = 130.0f;
// The distance kept from the screen edges by the stick and the fire button, and sideways by the
// health bar, the pause button and the frame-rate overlay.
constexpr float edge_margin = 64.0f;
// The crosshair moves by the stick's deflection times this from the middle of the screen.
constexpr float crosshair_reach = 1.0f;

// Where the overlay's parts sit on the reference canvas, and their type sizes. Positions
// inside a part are relative to it; a row's entries step from its first one.
struct hud_layout {
    // The health bar in the top left corner.
    placement health_bar;
    // The Mask is pulled in by this much on each side, and the Filler is made smaller by twice as
    // much to match: a 300 x 46 bar with an inset of 5 holds a 290 x 36 filler.
    float health_inset;
    placement health_percent;
    float health_percent_font;
    float health_ratio_font;
    placement health_caption;
    float health_caption_font;
    placement health_warning;
    // The pause button in the top right corner, and its panel.
    placement pause_button;
    placement pause_bar;  // one of the two, at ±pause_bar_x
    float pause_bar_x;
    placement pause_box;
    placement pause_title;
    float pause_first_y;  // the first button's; each next one a button and a gap lower
    float pause_button_width;
    float pause_button_gap;
    placement fps_row;
    placement fps_box;
    placement fps_check;
    placement fps_caption;
    placement fps_overlay;
    float fps_overlay_font;
    // The end of a match: an outcome title over the score panel, a row of buttons below.
    placement outcome_panel;
    placement outcome_title;
    float outcome_title_font;
    placement outcome_mission;
    float outcome_mission_font;
    placement score_panel;
    // Rows are measured down from the top of the score panel. Steps of 95 from -70 give -70, -165
    // and -260; the last row, 80 high, ends at -300 and so fits a panel 330 high.
    float score_first_y;
    float score_step;
    placement score_caption;  // the rows' y from score_first_y and score_step
    placement score_value;
    float score_font;
    float total_font;
    placement button_row;
    // The three buttons stand at -500, 0 and 500. At a width of 440 that leaves gaps of 60 and
    // puts the outer edges at ±720, inside the 1500 wide row.
    float row_first_x;
    float row_step;
    float row_button_width;
    // The middle and the top: the crosshair, the pirates left, the mission and its briefing.
    placement crosshair_holder;
    // The side of the square that takes part in the lock-on, and of the brackets around it. The
    // reticle drawn in its middle is much smaller, so the two can be tuned apart.
    float lock_box;
    placement reticle;
    placement crosshair_dot;
    float bracket_arm;
    float bracket_thickness;
    placement pirates_left;
    float pirates_left_font;
    placement mission_title;
    float mission_title_font;
    placement briefing;
    float briefing_font;
    float warning_strip;
    // The labels over tracked objects and the pirates' markers.
    int marker_count;
    // Half the side of a marker's box. With 26 here and arms of 16, each side of the 52 wide box
    // keeps an opening of 20 between its two brackets.
    float marker_half;
    float marker_arm;
    // The pivot's y of -0.25 lies a quarter of the height under the label: 0.25 x 84 = 21 units
    // below its bottom edge. The icon hangs 22 below that edge, so it covers the tracked point.
    // Changing the label's height moves the pivot, and the icon's offset must follow.
    placement distance_label;
    float distance_label_font;
    placement label_icon;
    // The guidance over the fight.
    int edge_arrow_count;
    float chevron_dot;
    // The objective's arrow adds 24 to this margin, so its track runs 84 from the edge while the
    // pirates' arrows run at 60.
    float edge_arrow_margin;
    float objective_half;
    float objective_arm;
    int hit_marker_count;
    float hit_marker_size;
    float hit_tick;
    // The width is shared out between the bar (150, from the left) and the hit count (72, from the
    // right), which leaves 8 between them. Widening either one needs a wider panel.
    placement locked_panel;
    placement locked_bar;
    placement locked_hits;
    float locked_hits_font;
    placement boost_label;
    float boost_label_font;
    float keep_out_padding;
    float help_font;
    // The upright screen's notice.
    placement turn_title;
    float turn_title_font;
    placement turn_hint;
    float turn_hint_font;
};

// Designated initialisers have to follow the order in which the struct declares its fields, and a
// field left out here would silently become zero. Being constexpr, the table can also feed the
// constexpr locals in build_health_bar and build_hud.
constexpr hud_layout layout{
    .health_bar = {{0.0f, 1.0f}, {edge_margin, -48.0f}, {300.0f, 46.0f}, {0.0f, 1.0f}},
    .health_inset = 5.0f,
    .health_percent = {{1.0f, 0.5f}, {12.0f, 0.0f}, {120.0f, 46.0f}, {0.0f, 0.5f}},
    .health_percent_font = 38.0f,
    .health_ratio_font = 30.0f,
    .health_caption = {{0.0f, 0.0f}, {4.0f, -6.0f}, {120.0f, 34.0f}, {0.0f, 1.0f}},
    .health_caption_font = 28.0f,
    // Right of the caption, under the bar: clear of the pirate counter and the mission's texts.
    .health_warning = {{0.0f, 0.0f}, {160.0f, -23.0f}, {44.0f, 44.0f}},
    .pause_button = {{1.0f, 1.0f}, {-edge_margin, -40.0f}, {120.0f, 120.0f}, {1.0f, 1.0f}},
    .pause_bar = {{0.5f, 0.5f}, {0.0f, 0.0f}, {20.0f, 58.0f}},
    .pause_bar_x = 20.0f,
    .pause_box = {{0.5f, 0.5f}, {0.0f, 0.0f}, {780.0f, 900.0f}},
    .pause_title = {{0.5f, 1.0f}, {0.0f, -90.0f}, {700.0f, 110.0f}},
    .pause_first_y = -230.0f,
    .pause_button_width = 560.0f,
    .pause_button_gap = 26.0f,
    .fps_row = {{0.5f, 0.0f}, {0.0f, 80.0f}, {560.0f, 90.0f}},
    .fps_box = {{0.0f, 0.5f}, {45.0f, 0.0f}, {70.0f, 70.0f}},
    .fps_check = {{0.5f, 0.5f}, {0.0f, 0.0f}, {42.0f, 42.0f}},
    .fps_caption = {{0.0f, 0.5f}, {110.0f, 0.0f}, {440.0f, 80.0f}, {0.0f, 0.5f}},
    .fps_overlay = {{0.0f, 1.0f}, {edge_margin, -262.0f}, {320.0f, 80.0f}, {0.0f, 1.0f}},
    .fps_overlay_font = 30.0f,
    .outcome_panel = {{0.5f, 0.5f}, {0.0f, 300.0f}, {1100.0f, 260.0f}},
    .outcome_title = {{0.5f, 1.0f}, {0.0f, -60.0f}, {1100.0f, 110.0f}},
    .outcome_title_font = 96.0f,
    .outcome_mission = {{0.5f, 0.0f}, {0.0f, 60.0f}, {1100.0f, 70.0f}},
    .outcome_mission_font = 48.0f,
    .score_panel = {{0.5f, 0.5f}, {0.0f, -10.0f}, {900.0f, 330.0f}},
    .score_first_y = -70.0f,
    .score_step = 95.0f,
    .score_caption = {{0.0f, 1.0f}, {60.0f, 0.0f}, {420.0f, 80.0f}, {0.0f, 0.5f}},
    .score_value = {{1.0f, 1.0f}, {-60.0f, 0.0f}, {420.0f, 80.0f}, {1.0f, 0.5f}},
    .score_font = 48.0f,
    .total_font = 60.0f,
    .button_row = {{0.5f, 0.5f}, {0.0f, -320.0f}, {1500.0f, menu_kit::button_height}},
    .row_first_x = -500.0f,
    .row_step = 500.0f,
    .row_button_width = 440.0f,
    .crosshair_holder = {{0.5f, 0.5f}, {0.0f, 40.0f}, {0.0f, 0.0f}},
    .lock_box = 270.0f,
    .reticle = {{0.5f, 0.5f}, {0.0f, 0.0f}, {64.0f, 64.0f}},
    .crosshair_dot = {{0.5f, 0.5f}, {0.0f, 0.0f}, {10.0f, 10.0f}},
    .bracket_arm = 34.0f,
    .bracket_thickness = 4.0f,
    // The top middle is as wide as a 4:3 screen leaves between the hull and the pause button.
    .pirates_left = {{0.5f, 1.0f}, {0.0f, -56.0f}, {440.0f, 60.0f}},
    .pirates_left_font = 40.0f,
    .mission_title = {{0.5f, 1.0f}, {0.0f, -118.0f}, {600.0f, 44.0f}},
    .mission_title_font = 30.0f,
    .briefing = {{0.5f, 1.0f}, {0.0f, -197.0f}, {900.0f, 110.0f}},
    .briefing_font = 32.0f,
    .warning_strip = 30.0f,
    .marker_count = 16,
    .marker_half = 26.0f,
    .marker_arm = 16.0f,
    .distance_label = {{0.0f, 0.0f}, {0.0f, 0.0f}, {300.0f, 84.0f}, {0.5f, -0.25f}},
    .distance_label_font = 30.0f,
    .label_icon = {{0.5f, 0.0f}, {0.0f, -22.0f}, {16.0f, 16.0f}},
    .edge_arrow_count = 6,
    .chevron_dot = 10.0f,
    .edge_arrow_margin = 60.0f,
    .objective_half = 40.0f,
    .objective_arm = 22.0f,
    .hit_marker_count = 4,
    .hit_marker_size = 32.0f,
    .hit_tick = 8.0f,
    .locked_panel = {{0.0f, 0.0f}, {0.0f, 0.0f}, {230.0f, 40.0f}},
    .locked_bar = {{0.0f, 0.5f}, {0.0f, 0.0f}, {150.0f, 16.0f}, {0.0f, 0.5f}},
    .locked_hits = {{1.0f, 0.5f}, {0.0f, 0.0f}, {72.0f, 40.0f}, {1.0f, 0.5f}},
    .locked_hits_font = 30.0f,
    .boost_label = {{0.5f, 0.0f}, {0.0f, 110.0f}, {320.0f, 70.0f}},
    .boost_label_font = 56.0f,
    .keep_out_padding = 8.0f,
    .help_font = 36.0f,
    .turn_title = {{0.5f, 0.5f}, {0.0f, 80.0f}, {960.0f, 110.0f}},
    .turn_title_font = 80.0f,
    .turn_hint = {{0.5f, 0.5f}, {0.0f, -60.0f}, {960.0f, 130.0f}},
    .turn_hint_font = 44.0f,
};

// A placement moved to another position.
constexpr placement at(placement p, vec2 position) {
    // The argument is a copy, so the shared layout table stays as it is while anchor, size and
    // pivot carry over. The pause bars and the score rows use this to repeat one entry at several
    // places.
    p.position = position;
    return p;
}

engine::scene_object& widget(engine::scene_object& parent, std::string_view name, const placement& p) {
    return menu_kit::add_group(parent, name, p);
}

// The corner radius is half the shorter side, which turns a square widget into a circle: 300 x 300
// gets a radius of 150. The size is read once, here, so the widget needs its rect_transform before
// this call; without one the corners stay square.
engine::image& disc(engine::scene_object& on, color c) {
    auto& img = on.add_component<engine::image>();
    img.color = c;
    const auto* rt = on.get_component<engine::rect_transform>();
    img.corner_radius = rt ? 0.5f * std::min(rt->size_delta.x, rt->size_delta.y) : 0.0f;
    return img;
}

// Four L-shaped corners of a square box `half` from its centre.
void add_corner_brackets(engine::scene_object& parent, float half, float arm, float thickness, color c) {
    for (int corner = 0; corner < 4; ++corner) {
        // Corners 0 to 3 run lower left, lower right, upper left, upper right: the lowest bit of
        // the index picks the x sign, the next one the y sign.
        const vec2 sign{corner % 2 == 0 ? -1.0f : 1.0f, corner < 2 ? -1.0f : 1.0f};
        const vec2 tip = sign * half;
        // Each arm is centred half its length inward from the corner, so its outer end meets the
        // tip. For a half of 26 and an arm of 16, the upper right corner is at (26, 26) and its
        // horizontal arm is centred on (18, 26), reaching from x = 10 to 26.
        const vec2 across_x = tip - vec2(sign.x * arm * 0.5f, 0.0f);
        const vec2 across_y = tip - vec2(0.0f, sign.y * arm * 0.5f);
        // The brackets are decoration and have raycast_target turned off, so that they do not take
        // presses meant for what lies under them.
        menu_kit::add_panel(parent, "bracket", {{0.5f, 0.5f}, across_x, {arm, thickness}}, c, 1.0f)
            .raycast_target = false;
        menu_kit::add_panel(parent, "bracket", {{0.5f, 0.5f}, across_y, {thickness, arm}}, c, 1.0f)
            .raycast_target = false;
    }
}

// A round HUD button with a caption; press and release call the given operations.
// With `lit`, a disc over the fill and under the caption that is clear until lit.
engine::button& round_button(engine::scene_object& parent, std::string_view name, std::string caption,
                             const placement& p, color fill, float font_size,
                             engine::scene_object** lit = nullptr) {
    // The order of creation matters, since later children are drawn over earlier ones: the fill,
    // the ring, the optional glow, then the caption.
    engine::scene_object& o = widget(parent, name, p);
    disc(o, fill);
    // The ring's radius shrinks by the same 10 units as its inset, which keeps it a circle centred
    // in the disc: on the 250 wide fire button it is 230 across with a radius of 115.
    auto& inner =
        menu_kit::add_fill_panel(o, o.name + "_ring", {1, 1, 1, 0.12f}, 10.0f, 0.5f * p.size.x - 10.0f);
    inner.raycast_target = false;
    // Only a caller that passes `lit` gets the glow, and its object is handed back through the
    // pointer. Its alpha starts at 0, so the button looks like the others until something raises
    // it.
    if (lit) {
        auto& glow =
            menu_kit::add_fill_panel(o, o.name + "_lit", {1.0f, 0.62f, 0.12f, 0.0f}, 0.0f, 0.5f * p.size.x);
        glow.raycast_target = false;
        *lit = &glow.object();
    }
    menu_kit::add_fill_label(o, o.name + "_text", std::move(caption), font_size, colours::text);
    // The button comes back without any operation bound. The caller adds its own to on_down and
    // on_up, which lets boost react to the press alone while fire and roll use both.
    return o.add_component<engine::button>();
}

// Where the controls of a layout sit: the stick in one bottom corner, fire and boost in the
// other, the roll buttons above the stick. Layout 1 is layout 0 mirrored.
control_layout build_layout(engine::scene_object& play, int index, rig_parts& rig) {
    // Needs a finished rig: the gun and the controller are dereferenced while the buttons are
    // bound, so build_player_rig has to have filled them in first.
    control_layout l;
    const std::string n = std::to_string(index);
    const bool stick_left = index == 0;
    // Mirroring takes two values: the anchor (0 for the left edge, 1 for the right) and the sign
    // that leads from that edge to the middle. The stick's centre is 64 + 150 = 214 from its edge,
    // so its x is 214 in layout 0 and -214 in layout 1, with the same y of 214.
    const float stick_x = stick_left ? 0.0f : 1.0f;
    const float fire_x = 1.0f - stick_x;
    const float toward_middle_stick = stick_left ? 1.0f : -1.0f;

    l.root = &menu_kit::add_fill_group(play, "controls_" + n);

    engine::scene_object& base =
        widget(*l.root, "joystick_" + n,
               {{stick_x, 0.0f},
                {toward_middle_stick * (edge_margin + stick_size * 0.5f), edge_margin + stick_size * 0.5f},
                {stick_size, stick_size}});
    disc(base, {0.05f, 0.1f, 0.2f, 0.45f});
    auto& ring = menu_kit::add_fill_panel(base, base.name + "_ring", {0.35f, 0.75f, 1.0f, 0.18f}, 16.0f,
                                          0.5f * stick_size - 16.0f);
    ring.raycast_target = false;
    // The knob is a child of the base, so its local position is the stick's deflection. The
    // crosshair relies on that frame, as build_hud hands both knobs to the lock-on component.
    l.knob = &widget(base, "joystick_knob_" + n, {{0.5f, 0.5f}, {0.0f, 0.0f}, {knob_size, knob_size}});
    disc(*l.knob, {0.75f, 0.9f, 1.0f, 0.8f}).raycast_target = false;
    l.stick = &base.add_component<engine::joystick>();
    l.stick->knob = *l.knob;
    l.stick->dead_zone = 0.08f;

    // Fire and boost hang on the opposite edge to the stick, so their way to the middle has the
    // opposite sign.
    const float fire_toward_middle = -toward_middle_stick;
    engine::button& fire =
        round_button(*l.root, "fire_button_" + n, "FIRE",
                     {{fire_x, 0.0f},
                      {fire_toward_middle * (edge_margin + fire_size * 0.5f), edge_margin + fire_size * 0.5f},
                      {fire_size, fire_size}},
                     {0.75f, 0.16f, 0.1f, 0.78f}, 52.0f);
    // Fire needs the press and the release, since it is held down. With the release left unbound,
    // the gun would not hear from this button that the finger has gone.
    fire.on_down.push_back(engine::bind_action(*rig.gun, &firing::fire_from_ui_down));
    fire.on_up.push_back(engine::bind_action(*rig.gun, &firing::fire_from_ui_up));
    l.fire = &fire.object();

    // The centre is 64 + 250 + 60 + 85 = 459 from the edge, which leaves a gap of 60 between the
    // boost and fire buttons. Its y of 64 + 76.5 = 140.5 puts it near the bottom corner, lower
    // than the centre of fire at 189.
    engine::button& boost =
        round_button(*l.root, "boost_button_" + n, "BOOST",
                     {{fire_x, 0.0f},
                      {fire_toward_middle * (edge_margin + fire_size + 60.0f + boost_size * 0.5f),
                       edge_margin + boost_size * 0.45f},
                      {boost_size, boost_size}},
                     {0.1f, 0.45f, 0.85f, 0.78f}, 36.0f, &l.boost_lit);
    // Only the press is bound: boost is switched by a tap, as its help caption \"BOOST ON / OFF\"
    // says, so letting go has nothing to report.
    boost.on_down.push_back(engine::bind_action(*rig.controller, &ship_controller::speed_up_from_ui));
    l.boost = &boost.object();

    // Roll: the button on the left rolls left, whichever side the stick is on.
    const float roll_y = edge_margin + stick_size + 70.0f + roll_size * 0.5f;
    // The pair is centred over the stick: 214 - 95 = 119 and 214 + 95 = 309 from the edge. At 130
    // wide they cover 54 to 184 and 244 to 374, with 60 between them.
    const float stick_centre = edge_margin + stick_size * 0.5f;
    const float roll_offsets[2] = {stick_centre - 95.0f, stick_centre + 95.0f};  // from the stick's edge
    for (int side = 0; side < 2; ++side) {
        const bool left_button = side == 0;
        // In layout 1 distances count from the right edge, so the button further left needs the
        // larger one. Side 0 then takes 309 and side 1 takes 119; without the swap the \"<\"
        // button would stand to the right of the \">\" button.
        const float from_edge = stick_left ? roll_offsets[side] : roll_offsets[1 - side];
        engine::button& roll =
            round_button(*l.root, std::string(left_button ? "roll_left_button_" : "roll_right_button_") + n,
                         left_button ? "<" : ">",
                         {{stick_x, 0.0f}, {toward_middle_stick * from_edge, roll_y}, {roll_size, roll_size}},
                         {0.12f, 0.17f, 0.3f, 0.7f}, 60.0f);
        (left_button ? l.roll_left : l.roll_right) = &roll.object();
        // Each direction has its own pair of operations for press and release. Both must be bound
        // to the same side, or a roll started by one button would be ended by the other.
        if (left_button) {
            roll.on_down.push_back(engine::bind_action(*rig.controller, &ship_controller::left_rotate_down));
            roll.on_up.push_back(engine::bind_action(*rig.controller, &ship_controller::left_rotate_up));
        } else {
            roll.on_down.push_back(engine::bind_action(*rig.controller, &ship_controller::right_rotate_down));
            roll.on_up.push_back(engine::bind_action(*rig.controller, &ship_controller::right_rotate_up));
        }
    }
    // The chosen layout is shown 3.1 s into the match.
    l.root->set_active(false);
    // The struct holds plain pointers to objects that the world owns, so copying it around is
    // cheap, but it must not be used after the world is gone.
    return l;
}

// Builds the bar's widgets first and adds UIBarScript last, when the children it looks up by name
// already stand under the root. Renaming Mask, Filler, PercentTxt or RatioTxt would break that
// lookup.
UIBarScript& build_health_bar(engine::scene_object& play) {
    constexpr vec2 size = layout.health_bar.size;
    constexpr float inset = layout.health_inset;
    engine::scene_object& root = widget(play, "health_bar", layout.health_bar);
    auto& frame = menu_kit::add_fill_panel(root, "health_frame", {0.02f, 0.05f, 0.12f, 0.8f}, 0.0f, 12.0f);
    frame.raycast_target = false;
    // The bar's own parts, found by name: Mask holding Filler, and the two labels.
    engine::scene_object& mask = root.world().create_object("Mask", &root);
    // Stretched over the whole root less the inset, so the mask clips the filler to the inside of
    // the frame as the filler moves or shrinks.
    mask.add_component<engine::rect_transform>().stretch(vec2(0.0f), vec2(1.0f), vec2(inset), vec2(inset));
    mask.add_component<engine::rect_mask>();
    engine::scene_object& filler = widget(mask, "Filler", {{0.5f, 0.5f}, {0.0f, 0.0f}, size - 2.0f * inset});
    auto& fill_image = filler.add_component<engine::image>();
    fill_image.corner_radius = 8.0f;
    fill_image.raycast_target = false;
    auto& percent =
        menu_kit::add_label(root, "PercentTxt", "100%", layout.health_percent, layout.health_percent_font,
                            colours::text, engine::text_label::alignment::middle_left);
    (void)percent;
    menu_kit::add_label(root, "RatioTxt", "", {{0.5f, 0.5f}, {0.0f, 0.0f}, size}, layout.health_ratio_font);
    auto& caption =
        menu_kit::add_label(root, "health_caption", "HULL", layout.health_caption, layout.health_caption_font,
                            colours::muted, engine::text_label::alignment::upper_left);
    (void)caption;
    // A warning light beside the bar, which pulses while the hull is at 30 % or less.
    engine::scene_object& warn = widget(root, "health_warning", layout.health_warning);
    // The alpha of 0 keeps the light invisible at rest; the rule set up below gives it a visible
    // colour while it applies.
    auto& warn_image = disc(warn, {1.0f, 0.25f, 0.15f, 0.0f});
    warn_image.raycast_target = false;

    auto& bar = root.add_component<UIBarScript>();
    // The colour keys run from red at 0 over amber at 0.45 to green at 1, blended in between, with
    // one alpha key that holds 0.95 throughout.
    bar.HPColor = engine::gradient(
        {{{0.9f, 0.12f, 0.08f, 1}, 0.0f}, {{1.0f, 0.75f, 0.1f, 1}, 0.45f}, {{0.2f, 0.9f, 0.45f, 1}, 1.0f}},
        {{0.95f, 0.0f}});
    // The text is white from the middle upwards and turns towards red only in the lower half.
    bar.TextColor =
        engine::gradient({{{1.0f, 0.35f, 0.3f, 1}, 0.0f}, {{1.0f, 1.0f, 1.0f, 1}, 0.5f}}, {{1.0f, 0.0f}});
    bar.Speed = 6.0f;
    bar.DisplayPercentTxt = true;
    // The rule lets the light grow to 1.5 times its size and turn opaque red while the value is
    // between Min and Max, that is from 0 to 0.3 of the full hull.
    CriteriaRule low;
    low.Object = warn;
    low.ChangeSize = true;
    low.AltSize = vec3(1.5f);
    low.ChangeColor = true;
    low.AltColor = {1.0f, 0.1f, 0.05f, 1.0f};
    low.Speed = 9.0f;
    low.Min = 0.0f;
    low.Max = 0.3f;
    bar.CriteriaRules.push_back(low);
    // One pulse of the frame when the hull takes a hit, a green one when it mends.
    UpdateAnimationRule hit;
    // Found by the name given to the frame above, so the two have to change together. The frame
    // lies behind the bar, so pulsing it to 1.06 x 1.35 shows as a rim: 300 x 46 becomes about 318
    // x 62, some 9 units out at the sides and 8 above and below.
    hit.Object = root.transform().find_child("health_frame");
    hit.Category = UpdateAnimationRule::Categories::decrease;
    hit.ChangeSize = true;
    hit.AltSize = vec3(1.06f, 1.35f, 1.0f);
    hit.ChangeColor = true;
    hit.AltColor = {0.85f, 0.1f, 0.05f, 0.95f};
    hit.Speed = 9.0f;
    bar.UpdateAnimationRules.push_back(hit);
    // Starts as a copy of the finished hit rule, so object, size and speed are the same for both;
    // only the category and the colour differ. Later changes to `hit` would not reach it.
    UpdateAnimationRule mend = hit;
    mend.Category = UpdateAnimationRule::Categories::increase;
    mend.AltColor = {0.15f, 0.8f, 0.35f, 0.95f};
    bar.UpdateAnimationRules.push_back(mend);
    return bar;
}

// The button goes under play_root and vanishes with the rest of the play overlay, while the panel
// hangs on the canvas itself and does not depend on play_root being shown.
void build_pause(engine::world& w, hud_parts& hud, engine::scene_object& canvas, in_game_settings& match) {
    hud.pause_button = &widget(*hud.play_root, "pause_button", layout.pause_button);
    auto& pause_image = hud.pause_button->add_component<engine::image>();
    pause_image.color = {0.05f, 0.1f, 0.2f, 0.7f};
    pause_image.corner_radius = 24.0f;
    // Two bars 20 wide at -20 and 20 leave a gap of the same width between them, which makes the
    // usual pause sign.
    for (float x : {-layout.pause_bar_x, layout.pause_bar_x}) {
        auto& bar = menu_kit::add_panel(*hud.pause_button, "pause_bar", at(layout.pause_bar, {x, 0.0f}),
                                        colours::text, 5.0f);
        bar.raycast_target = false;
    }
    hud.pause_button->add_component<engine::button>().on_click.push_back(
        engine::bind_action(match, &in_game_settings::pause_the_game));

    hud.pause_panel = &menu_kit::add_fill_group(canvas, "pause_panel");
    menu_kit::add_fill_panel(*hud.pause_panel, "pause_shade", colours::shade, 0.0f, 0.0f);
    engine::scene_object& box =
        menu_kit::add_panel(*hud.pause_panel, "pause_box", layout.pause_box, colours::panel, 28.0f).object();
    menu_kit::add_label(box, "pause_title", "PAUSED", layout.pause_title, menu_kit::title_font,
                        colours::text);
    // One row of the button table: the object's name, its caption, the operation it calls on the
    // match, and its look. The empty style of the first row is the kit's default one, which sets
    // RESUME apart from the secondary buttons.
    struct entry {
        const char* name;
        const char* caption;
        void (in_game_settings::*op)();
        menu_kit::button_style style;
    };
    const entry entries[] = {
        {"resume_button", "RESUME", &in_game_settings::resume_the_game, {}},
        {"restart_button", "RESTART", &in_game_settings::restart_one_way, menu_kit::secondary_button()},
        {"mission_select_button", "MISSIONS", &in_game_settings::go_to_level_select,
         menu_kit::secondary_button()},
        {"menu_button", "MAIN MENU", &in_game_settings::go_to_menu, menu_kit::secondary_button()},
    };
    // Anchored to the top of the box, so y is negative and falls by a button's height plus the gap
    // of 26 for each entry. A further entry moves down towards the frame-rate row, which is
    // anchored to the bottom of the box and does not give way.
    float y = layout.pause_first_y;
    for (const entry& e : entries) {
        menu_kit::add_button(box, e.name, e.caption,
                             {{0.5f, 1.0f}, {0.0f, y}, {layout.pause_button_width, menu_kit::button_height}},
                             engine::bind_action(match, e.op), e.style);
        y -= menu_kit::button_height + layout.pause_button_gap;
    }
    // The frame-rate switch: a box that shows a check mark while the overlay is on.
    engine::scene_object& row = widget(box, "fps_toggle", layout.fps_row);
    auto& row_image = row.add_component<engine::image>();
    // Almost clear, but present: the image gives the whole row a surface to press. The box and the
    // check mark have raycast_target off, so a press on them reaches the row and its toggle.
    row_image.color = {0, 0, 0, 0.01f};
    engine::scene_object& check_box = widget(row, "fps_box", layout.fps_box);
    check_box.add_component<engine::image>().color = colours::secondary;
    check_box.get_component<engine::image>()->raycast_target = false;
    engine::scene_object& mark = widget(check_box, "fps_check", layout.fps_check);
    auto& mark_image = mark.add_component<engine::image>();
    mark_image.color = colours::edge;
    mark_image.corner_radius = 8.0f;
    mark_image.raycast_target = false;
    mark.set_active(false);  // the overlay starts hidden
    menu_kit::add_label(row, "fps_caption", "SHOW FRAME RATE", layout.fps_caption, menu_kit::body_font,
                        colours::text, engine::text_label::alignment::middle_left);
    hud.fps_toggle = &row.add_component<engine::toggle>();
    hud.fps_toggle->graphic = mark;
    // The state is set before the operation is bound, so this first setting cannot call
    // toggle_framerate. The switch, its check mark and the overlay all start off and have to
    // agree, as the operation flips the overlay from there.
    hud.fps_toggle->set_is_on(false, false);
    hud.fps_toggle->on_value_changed.push_back(
        engine::bind_action(match, &in_game_settings::toggle_framerate));
    // Keys and gamepad: resume has the focus. Escape (and the gamepad's start) already
    // resume through the desktop controls, so the panel's own back is B alone; with
    // Escape here too the match would resume twice.
    auto& scope = menu_kit::add_focus_scope(*hud.pause_panel, box.transform().find_child("resume_button"),
                                            engine::bind_action(match, &in_game_settings::resume_the_game));
    scope.keys.back = {"gamepad b"};
    hud.pause_panel->set_active(false);

    // The frame-rate overlay, under the health bar while it is on.
    hud.fps_overlay =
        &menu_kit::add_label(*hud.play_root, "fps_overlay", "", layout.fps_overlay, layout.fps_overlay_font,
                             colours::gold, engine::text_label::alignment::upper_left)
             .object();
    hud.fps_overlay->add_component<engine::frame_rate_counter>();
    hud.fps_overlay->set_active(false);
    (void)w;
}

void build_end_panels(hud_parts& hud, engine::scene_object& canvas, const mission_info& mission,
                      in_game_settings& match) {
    // The end panels hang on the canvas and not on play_root, because play_root is hidden when the
    // match ends and would take them with it.
    engine::scene_object& end = menu_kit::add_fill_group(canvas, "end_panels");
    // Titles: one for each outcome, over the shared score panel.
    hud.win_panel = &widget(end, "win_panel", layout.outcome_panel);
    menu_kit::add_label(*hud.win_panel, "win_title", "MISSION COMPLETE", layout.outcome_title,
                        layout.outcome_title_font, colours::gold);
    menu_kit::add_label(*hud.win_panel, "win_mission", mission.name, layout.outcome_mission,
                        layout.outcome_mission_font, colours::text);
    hud.win_panel->set_active(false);
    hud.loss_panel = &widget(end, "loss_panel", layout.outcome_panel);
    menu_kit::add_label(*hud.loss_panel, "loss_title", "SHIP DESTROYED", layout.outcome_title,
                        layout.outcome_title_font, {1.0f, 0.35f, 0.25f, 1.0f});
    menu_kit::add_label(*hud.loss_panel, "loss_mission", mission.name, layout.outcome_mission,
                        layout.outcome_mission_font, colours::muted);
    hud.loss_panel->set_active(false);

    // A sibling of the two outcome panels and not a child of either, so the same score panel
    // serves a win and a loss.
    hud.score_panel =
        &menu_kit::add_panel(end, "score_panel", layout.score_panel, colours::panel, 26.0f).object();
    // The order fixes which label shows what: the values are handed out by index after the loop,
    // so a row moved here has to move there too.
    const char* captions[] = {"PIRATES", "MISSION BONUS", "TOTAL"};
    engine::text_label* values[3] = {};
    for (int i = 0; i < 3; ++i) {
        const float y = layout.score_first_y - layout.score_step * static_cast<float>(i);
        const color c = i == 2 ? colours::gold : colours::text;
        menu_kit::add_label(*hud.score_panel, std::string("score_caption_") + std::to_string(i), captions[i],
                            at(layout.score_caption, {layout.score_caption.position.x, y}), 44.0f,
                            colours::muted, engine::text_label::alignment::middle_left);
        // The values start empty, are aligned to the right so that the digits line up, and are
        // filled through the three pointers kept in `hud`. The total in the last row gets the
        // larger font and the gold colour.
        values[i] = &menu_kit::add_label(*hud.score_panel, std::string("score_value_") + std::to_string(i),
                                         "", at(layout.score_value, {layout.score_value.position.x, y}),
                                         i == 2 ? layout.total_font : layout.score_font, c,
                                         engine::text_label::alignment::middle_right);
    }
    hud.pirate_score_board = values[0];
    hud.level_bouns_score = values[1];
    hud.final_score = values[2];
    hud.score_panel->set_active(false);

    // The button rows, shown 1.2 s after their panel.
    struct entry {
        const char* name;
        const char* caption;
        void (in_game_settings::*op)();
    };
    // Builds one row and returns it hidden. Taking the array by reference with its size makes the
    // compiler refuse a row that does not have exactly three entries, which is what the spacing is
    // laid out for.
    auto add_row = [&](const char* name, const entry(&entries)[3]) {
        engine::scene_object& row = widget(end, name, layout.button_row);
        float x = layout.row_first_x;
        for (const entry& e : entries) {
            // The first button gets the default look and the others the secondary one. Comparing
            // floats with == is sound here, since x was copied from row_first_x unchanged and only
            // moves on after the button is made.
            menu_kit::add_button(
                row, e.name, e.caption,
                {{0.5f, 0.5f}, {x, 0.0f}, {layout.row_button_width, menu_kit::button_height}},
                engine::bind_action(match, e.op),
                x == layout.row_first_x ? menu_kit::button_style{} : menu_kit::secondary_button());
            x += layout.row_step;
        }
        // Keys and gamepad: the first button has the focus; Escape / B to the main menu.
        menu_kit::add_focus_scope(row, nullptr, engine::bind_action(match, &in_game_settings::go_to_menu));
        row.set_active(false);
        return &row;
    };
    const entry win[3] = {{"win_level_select_button", "NEXT MISSION", &in_game_settings::go_to_level_select},
                          {"win_restart_button", "REPLAY", &in_game_settings::restart_one_way},
                          {"win_menu_button", "MAIN MENU", &in_game_settings::go_to_menu}};
    // The first entry takes the focus and the prominent look, so the order is a choice: after a
    // loss that is trying again, after a win it is going on to the level select.
    const entry loss[3] = {{"loss_restart_button", "RETRY", &in_game_settings::restart_one_way},
                           {"loss_level_select_button", "MISSIONS", &in_game_settings::go_to_level_select},
                           {"loss_menu_button", "MAIN MENU", &in_game_settings::go_to_menu}};
    hud.win_buttons = add_row("win_buttons", win);
    hud.loss_buttons = add_row("loss_buttons", loss);
}

}  // namespace

// Creation order counts here: the layouts must exist before the help captions that pair with them,
// and build_pause must have run before its button and panel are handed on. The result is completed
// by add_distance_labels and then add_guidance.
hud_parts build_hud(engine::world& w, const mission_info& mission, rig_parts& rig, in_game_settings& match) {
    hud_parts hud;
    hud.canvas = &menu_kit::add_canvas(w, "hud", 10);
    hud.play_root = &menu_kit::add_fill_group(*hud.canvas, "play_hud");
    // Made first under play_root, so the labels and markers that follow objects are drawn below
    // the controls and the fixed texts.
    hud.labels = &menu_kit::add_fill_group(*hud.play_root, "distance_labels");

    // The crosshair trails the stick's knob: its holder in the middle of the screen has
    // the knob's local frame (magnified), so a deflected stick leads the aim.
    engine::scene_object& holder = widget(*hud.play_root, "crosshair_holder", layout.crosshair_holder);
    // At a reach of 1 the knob's offset carries over unchanged: a knob 60 units to the right puts
    // the crosshair 60 units right of its holder. A larger reach would magnify that.
    holder.transform().local_scale = vec3(crosshair_reach, crosshair_reach, 1.0f);
    // The lock-on area is wider than the aim dot drawn in it: aiming on a phone is rough.
    // Brackets mark the area's corners.
    constexpr float lock_box = layout.lock_box;
    hud.crosshair = &widget(holder, "crosshair", {{0.5f, 0.5f}, {0.0f, 0.0f}, {lock_box, lock_box}});
    engine::scene_object& reticle = widget(*hud.crosshair, "crosshair_reticle", layout.reticle);
    auto& cross_image = disc(reticle, {0.0f, 1.0f, 0.0f, 0.4f});
    cross_image.raycast_target = false;
    auto& dot = menu_kit::add_panel(reticle, "crosshair_dot", layout.crosshair_dot, {1, 1, 1, 0.9f}, 5.0f);
    dot.raycast_target = false;
    add_corner_brackets(*hud.crosshair, lock_box * 0.5f, layout.bracket_arm, layout.bracket_thickness,
                        {1, 1, 1, 0.55f});
    // The trigger area takes its rectangle from the crosshair widget, so it covers the full 270 x
    // 270 box and moves along with it. Resizing the widget resizes the lock-on area.
    auto& area = hud.crosshair->add_component<engine::trigger_area_2d>();
    area.source = engine::trigger_area_2d::area_source::widget;
    area.shape = engine::trigger_area_2d::area_shape::rectangle;
    area.use_widget_rect = true;
    auto& lock = hud.crosshair->add_component<lockon_enemies>();
    // The component sits on the wide crosshair object, which has no image of its own, so it is
    // given the reticle's.
    lock.image = &cross_image;

    hud.health = &build_health_bar(*hud.play_root);
    hud.fixed_texts.push_back(hud.health->object().self());
    // These are looked up among the bar's direct children and dereferenced at once, so a name
    // changed in build_health_bar has to change here as well or the build would follow a null
    // pointer.
    for (const char* part : {"PercentTxt", "health_caption", "health_warning"})
        hud.fixed_texts.push_back(hud.health->transform().find_child(part)->self());
    auto& left = menu_kit::add_label(*hud.play_root, "pirates_left", "", layout.pirates_left,
                                     layout.pirates_left_font, colours::gold);
    hud.play_root->add_component<pirates_left_label>().label = &left;
    hud.fixed_texts.push_back(left.object().self());
    auto& title = menu_kit::add_label(*hud.play_root, "mission_title",
                                      std::to_string(mission.number) + "  " + mission.name,
                                      layout.mission_title, layout.mission_title_font, colours::muted);
    hud.fixed_texts.push_back(title.object().self());
    // A mission without a briefing gets no label at all, which leaves the keep-out no empty text
    // to work around.
    if (!mission.briefing.empty()) {
        auto& briefing = menu_kit::add_label(*hud.play_root, "briefing", mission.briefing, layout.briefing,
                                             layout.briefing_font, colours::text);
        briefing.object().add_component<hide_after>().seconds = 9.0f;
        hud.fixed_texts.push_back(briefing.object().self());
    }

    // Both layouts are built, whichever is chosen, and their index is what links them to the help
    // captions below. `l` refers into the vector and is valid only until the next push_back, so it
    // is not kept beyond its turn of the loop.
    for (int i = 0; i < 2; ++i) {
        hud.layouts.push_back(build_layout(*hud.play_root, i, rig));
        const control_layout& l = hud.layouts.back();
        lock.all_joy_child_handle.emplace_back(*l.knob);
        for (engine::scene_object* c : {&l.stick->object(), l.fire, l.boost, l.roll_left, l.roll_right})
            hud.control_zones.push_back(c->self());
    }
    build_pause(w, hud, *hud.canvas, match);
    // The button is added only now because build_pause creates it; read earlier, the pointer would
    // still be null.
    hud.control_zones.push_back(hud.pause_button->self());
    hud.fixed_texts.push_back(hud.fps_overlay->self());

    // The red edge of the gravity warning: four strips along the screen's sides.
    hud.warning_edge = &menu_kit::add_fill_group(*hud.canvas, "gravity_warning_edge");
    constexpr float strip = layout.warning_strip;
    // The insets count inwards, so a negative one pushes an edge out from its anchor line: the
    // bottom strip has both anchors at y = 0 and grows 30 units up. The side strips are also cut
    // by 30 at both ends, so the half-clear strips do not overlap and darken in the corners.
    const struct {
        vec2 anchor_min, anchor_max, inset_min, inset_max;
    } strips[] = {{{0, 0}, {1, 0}, {0, 0}, {0, -strip}},
                  {{0, 1}, {1, 1}, {0, -strip}, {0, 0}},
                  {{0, 0}, {0, 1}, {0, strip}, {-strip, strip}},
                  {{1, 0}, {1, 1}, {-strip, strip}, {0, strip}}};
    for (const auto& s : strips) {
        engine::scene_object& o = w.create_object("gravity_warning_strip", hud.warning_edge);
        o.add_component<engine::rect_transform>().stretch(s.anchor_min, s.anchor_max, s.inset_min,
                                                          s.inset_max);
        auto& img = o.add_component<engine::image>();
        img.color = {1.0f, 0.08f, 0.02f, 0.5f};
        img.raycast_target = false;
    }
    hud.warning_edge->set_active(false);

    build_end_panels(hud, *hud.canvas, mission, match);

    // The first match's controls overlay: a caption over each control of both layouts.
    engine::scene_object& help_canvas = menu_kit::add_canvas(w, "controls_help", 20);
    engine::scene_object& help = menu_kit::add_fill_group(help_canvas, "controls_help_panel");
    // Pairs each group of captions with the root of the layout it explains, so that the overlay
    // can tell which group belongs to the layout in use.
    std::vector<std::pair<engine::object_ref, engine::object_ref>> sides;
    for (int i = 0; i < 2; ++i) {
        const control_layout& l = hud.layouts[static_cast<std::size_t>(i)];
        const bool stick_left = i == 0;
        engine::scene_object& side = menu_kit::add_fill_group(help, "controls_help_" + std::to_string(i));
        // The positions repeat the sums of build_layout with a little added to clear the control.
        // STEER is at 64 + 150 = 214 across and 64 + 300 + 22 = 386 up, just over the stick's top
        // at 364. A control moved there needs its caption moved here.
        const struct {
            const char* text;
            float x, y;  // from the stick's bottom corner, towards the middle
            bool stick_side;
        } captions[] = {
            {"STEER", edge_margin + stick_size * 0.5f, edge_margin + stick_size + 22.0f, true},
            {"ROLL", edge_margin + stick_size * 0.5f, edge_margin + stick_size + 70.0f + roll_size + 28.0f,
             true},
            {"FIRE (HOLD)", edge_margin + fire_size * 0.5f, edge_margin + fire_size + 28.0f, false},
            {"BOOST ON / OFF", edge_margin + fire_size + 60.0f + boost_size * 0.5f,
             edge_margin + boost_size + 40.0f, false},
        };
        for (const auto& c : captions) {
            // True when the caption belongs in the left corner. FIRE has stick_side false: in
            // layout 0 that differs from stick_left and puts it right, in layout 1 the two are
            // equal and put it left. The x offset then changes its sign with the anchor.
            const bool left = c.stick_side == stick_left;
            menu_kit::add_label(side, "controls_help_caption", c.text,
                                {{left ? 0.0f : 1.0f, 0.0f}, {left ? c.x : -c.x, c.y}, {330.0f, 50.0f}},
                                layout.help_font, colours::gold);
        }
        // The pause button does not mirror, so this caption is the same for both layouts. It is
        // centred under the button, 64 + 60 in from the right edge, and 30 below the button's
        // lower edge at -160.
        menu_kit::add_label(side, "controls_help_caption", "PAUSE",
                            {{1.0f, 1.0f}, {-edge_margin - 60.0f, -190.0f}, {200.0f, 50.0f}},
                            layout.help_font, colours::gold);
        side.set_active(false);
        sides.push_back({side.self(), l.root->self()});
    }
    help.set_active(false);
    // The component sits on the canvas, which stays active, and not on the panel, which starts
    // hidden and is what the component has to show.
    auto& overlay = help_canvas.add_component<controls_overlay>();
    overlay.panel = help.self();
    overlay.sides = std::move(sides);

    // Over everything, while the screen stands upright.
    engine::scene_object& turn_canvas = menu_kit::add_canvas(w, "turn_device", 60);
    engine::scene_object& turn = menu_kit::add_fill_group(turn_canvas, "turn_device_screen");
    menu_kit::add_fill_panel(turn, "turn_device_shade", {0.02f, 0.04f, 0.1f, 0.96f}, 0.0f, 0.0f);
    menu_kit::add_label(turn, "turn_device_title", "TURN YOUR DEVICE", layout.turn_title,
                        layout.turn_title_font, colours::gold);
    menu_kit::add_label(turn, "turn_device_hint", "Starward plays in landscape.\nThe match waits for you.",
                        layout.turn_hint, layout.turn_hint_font, colours::text);
    turn.set_active(false);
    // Likewise kept on the canvas instead of the hidden screen. It holds a plain pointer to the
    // match, so the match must live as long as this canvas.
    auto& turner = turn_canvas.add_component<turn_device_screen>();
    turner.match = &match;
    turner.screen = turn.self();
    turner.pause_button = hud.pause_button->self();
    turner.pause_panel = hud.pause_panel->self();
    return hud;
}

// Has to run after build_hud, whose label group and warning edge it uses, and before add_guidance,
// which copies the lists filled here. A label added after that copy would be unknown to the
// keep-out and to the colour options.
void add_distance_labels(engine::world& w, hud_parts& hud, const std::vector<label_request>& labels) {
    auto& marks = hud.labels->add_component<pirate_markers>();
    // The pirates' markers are a fixed pool made up front and hidden. Each one is listed twice:
    // for the component that places it, and in hud.markers for the keep-out that may hide it.
    for (int i = 0; i < layout.marker_count; ++i) {
        engine::scene_object& m = widget(*hud.labels, "pirate_marker",
                                         {{0.0f, 0.0f}, {0.0f, 0.0f}, vec2(2.0f * layout.marker_half)});
        add_corner_brackets(m, layout.marker_half, layout.marker_arm, layout.bracket_thickness,
                            {1.0f, 0.25f, 0.15f, 0.85f});
        m.set_active(false);
        marks.markers.emplace_back(m);
        hud.markers.push_back(m.self());
    }
    auto& visibility = hud.labels->add_component<label_visibility>();
    auto& blink = hud.labels->add_component<warning_blink>();
    blink.edge = *hud.warning_edge;
    int k = 0;
    for (const label_request& r : labels) {
        // The running number keeps the names of the labels apart, and the icon's name is built
        // from it.
        auto& text = menu_kit::add_label(*hud.labels, "distance_label_" + std::to_string(k++), r.caption,
                                         layout.distance_label, layout.distance_label_font, r.colour);
        engine::scene_object& label = text.object();
        // The label stands above the point it marks; its icon sits on the point.
        engine::scene_object& icon = widget(label, label.name + "_icon", layout.label_icon);
        auto& icon_image = icon.add_component<engine::image>();
        icon_image.color = r.colour;
        icon_image.corner_radius = 4.0f;
        icon_image.raycast_target = false;
        auto& tracker = label.add_component<label_tracker>();
        tracker.Objects = r.tracked;
        tracker.label_texts = &text;
        tracker.planet_images = &icon_image;
        tracker.check_list_if_calculate_warning = true;
        // The distance reads as the seconds the ship needs at cruise speed.
        tracker.factor_distance = 1.0f / cruise_units_per_second;
        tracker.show_planet_warning = r.planet;
        // Only planets get an animator with the \"blink\" parameter. The same animator goes to the
        // label's tracker and to the shared warning_blink component, together with the label
        // itself.
        if (r.planet) {
            auto& anim = label.add_component<engine::animator>();
            anim.add_parameter("blink");
            tracker.warning_animator = &anim;
            blink.animators.emplace_back(&anim);
            blink.labels.emplace_back(label);
        }
        // A request may come without a tracked object; it is then entered with an empty reference
        // instead of following a null pointer.
        visibility.entries.push_back({label.self(), r.tracked ? r.tracked->self() : engine::object_ref()});
        hud.moved_labels.push_back(label.self());
        // The tag is tested first and decides for hostile. What is left is friendly unless it is a
        // planet, and that includes a request with nothing to track. Planets go into neither list,
        // so the palette passes over them.
        if (r.tracked && r.tracked->tag == "enemy_ship") {
            hud.hostile_labels.emplace_back(&text);
            hud.hostile_icons.emplace_back(&icon_image);
        } else if (!r.planet) {
            hud.friendly_labels.emplace_back(&text);
            hud.friendly_icons.emplace_back(&icon_image);
        }
        label.set_active(false);
    }
    (void)w;
}

namespace {

// A chevron pointing along +x, drawn as a V of round dots: the overlay draws rectangles
// upright, but the dots' places turn with the arrow, so the V points wherever it turns.
void add_chevron(engine::scene_object& on, color c) {
    const float dot = layout.chevron_dot;
    // The tip is at (12, 0) and the two arms run back to x = -6 at ±16. The dots are children of
    // the arrow: turned by 90 degrees, the tip moves to (0, 12) and the V points up.
    const vec2 places[] = {{12.0f, 0.0f}, {3.0f, 8.0f}, {3.0f, -8.0f}, {-6.0f, 16.0f}, {-6.0f, -16.0f}};
    for (const vec2 p : places)
        menu_kit::add_panel(on, "chevron_dot", {{0.5f, 0.5f}, p, vec2(dot)}, c, 0.5f * dot).raycast_target =
            false;
}

// A widget the guidance moves by its screen position: no anchoring, sized `size`.
engine::scene_object& free_widget(engine::scene_object& parent, std::string_view name, vec2 size) {
    // Anchored to the parent's lower left corner, so a position set later counts from that corner,
    // as screen positions do.
    return widget(parent, name, {{0.0f, 0.0f}, {0.0f, 0.0f}, size});
}

}  // namespace

// Everything that adds to the lists in `hud` comes before hud_options and the keep-out, because
// both take copies. A new guidance widget that pushes into fixed_texts, moved_labels or markers
// must therefore be built above them.
void add_guidance(engine::world& w, hud_parts& hud, const rig_parts& rig) {
    engine::scene_object& root = menu_kit::add_fill_group(*hud.play_root, "guidance");
    const color hostile{1.0f, 0.3f, 0.18f, 0.95f};
    const color objective_colour = colours::gold;

    // Kept beside the component's own list, so the arrows can be passed to the keep-out at the end
    // without entering hud.moved_labels.
    std::vector<engine::object_ref> arrows_placed;
    auto& arrows = root.add_component<pirate_edge_arrows>();
    arrows.control_zones = hud.control_zones;
    arrows.ship = rig.ship->self();
    arrows.edge_margin = layout.edge_arrow_margin;
    for (int i = 0; i < layout.edge_arrow_count; ++i) {
        engine::scene_object& a = free_widget(root, "edge_arrow", {36.0f, 36.0f});
        add_chevron(a, hostile);
        a.set_active(false);
        arrows.arrows.push_back(a.self());
        arrows_placed.push_back(a.self());
    }

    auto& objective = root.add_component<objective_marker>();
    objective.control_zones = hud.control_zones;
    objective.ship = rig.ship->self();
    objective.waypoint_navigator = rig.arrow->self();
    objective.edge_margin = layout.edge_arrow_margin + 24.0f;
    // An 80 x 80 box with a line one unit thicker than that of the pirates' 52 wide markers, so
    // the objective stands out by size as well as by colour.
    engine::scene_object& bracket = free_widget(root, "objective_marker", vec2(2.0f * layout.objective_half));
    add_corner_brackets(bracket, layout.objective_half, layout.objective_arm, layout.bracket_thickness + 1.0f,
                        objective_colour);
    bracket.set_active(false);
    objective.on_screen_marker = bracket.self();
    engine::scene_object& pointer = free_widget(root, "objective_arrow", {48.0f, 48.0f});
    // Scaling the parent enlarges the spacing and the dots alike: the tip moves from 12 to 18
    // units out and the dots grow from 10 to 15 across.
    pointer.transform().local_scale = vec3(1.5f, 1.5f, 1.0f);
    add_chevron(pointer, objective_colour);
    pointer.set_active(false);
    objective.edge_arrow = pointer.self();

    auto& hits = root.add_component<hit_marker>();
    // A small pool, so that several hits close together can each show a marker.
    for (int i = 0; i < layout.hit_marker_count; ++i) {
        engine::scene_object& m = free_widget(root, "hit_marker", vec2(layout.hit_marker_size));
        disc(m, {1.0f, 0.95f, 0.6f, 1.0f}).raycast_target = false;
        // Four dots on the diagonals around the flash: an X that reads as a hit.
        for (int k = 0; k < 4; ++k) {
            const vec2 sign{k % 2 == 0 ? -1.0f : 1.0f, k < 2 ? -1.0f : 1.0f};
            // The dots stand 0.3 x 32 = 9.6 units from the centre along both axes, so they lie on
            // the diagonals and inside the 32 wide flash.
            const float r = 0.3f * layout.hit_marker_size;
            menu_kit::add_panel(m, "hit_tick", {{0.5f, 0.5f}, sign * r, vec2(layout.hit_tick)},
                                {1.0f, 1.0f, 1.0f, 0.9f}, 0.5f * layout.hit_tick)
                .raycast_target = false;
        }
        m.set_active(false);
        hits.markers.push_back(m.self());
        hud.markers.push_back(m.self());
    }

    auto& health = root.add_component<locked_health>();
    // The panel holds the bar and the hits left beside it, so keeping it clear keeps both.
    engine::scene_object& panel = widget(root, "locked_health", layout.locked_panel);
    engine::scene_object& bar = widget(panel, "locked_health_bar", layout.locked_bar);
    auto& back = bar.add_component<engine::image>();
    back.color = {0.0f, 0.0f, 0.0f, 0.6f};
    back.corner_radius = 4.0f;
    back.raycast_target = false;
    // Inset by 3 on each side, the fill measures 144 x 10 in a bar of 150 x 16. Filling it
    // horizontally shortens what is drawn without changing the widget's size.
    auto& fill = menu_kit::add_fill_panel(bar, "locked_health_fill", hostile, 3.0f, 3.0f);
    fill.fill_method = engine::image::fill::horizontal;
    fill.raycast_target = false;
    auto& hits_left =
        menu_kit::add_label(panel, "locked_health_hits", "", layout.locked_hits, layout.locked_hits_font,
                            colours::text, engine::text_label::alignment::middle_right);
    panel.set_active(false);
    health.panel = panel.self();
    health.filler = &fill;
    health.hits_left = &hits_left;
    health.control_zones = hud.control_zones;
    // The keep-out gets the panel alone, not its parts, so the bar and the count move as one
    // piece.
    hud.moved_labels.push_back(panel.self());

    auto& boost = root.add_component<boost_indicator>();
    // Placed under play_root and not under the guidance group, and added to fixed_texts, so moved
    // labels make room for it and it does not move itself.
    auto& boost_text = menu_kit::add_label(*hud.play_root, "boost_label", "BOOST", layout.boost_label,
                                           layout.boost_label_font, {1.0f, 0.62f, 0.12f, 1.0f});
    boost.label = boost_text.object().self();
    hud.fixed_texts.push_back(boost_text.object().self());
    for (const control_layout& l : hud.layouts)
        if (l.boost_lit) boost.buttons.emplace_back(l.boost_lit->get_component<engine::image>());

    auto& options = root.add_component<hud_options>();
    // The health bar goes in as a whole and the loop below leaves out the bar and its direct
    // children. They already scale with their parent; listed as well, a scale of 1.2 would reach
    // them twice and make 1.44.
    options.scaled_by_hud_scale = {hud.health->object().self()};
    for (const engine::object_ref& t : hud.fixed_texts)
        if (t && t.get() != &hud.health->object() && t->transform().parent() != &hud.health->object())
            options.scaled_by_hud_scale.push_back(t);
    options.health_bar = hud.health;
    options.friendly_labels = hud.friendly_labels;
    options.friendly_icons = hud.friendly_icons;
    options.hostile_labels = hud.hostile_labels;
    options.hostile_icons = hud.hostile_icons;
    // The entries depend on their order: stick, fire, boost, roll left, roll right, pause. There
    // is only one pause button, so both layouts name the same object.
    for (const control_layout& l : hud.layouts)
        options.layouts.push_back({l.stick->object().self(), l.fire->self(), l.boost->self(),
                                   l.roll_left->self(), l.roll_right->self(), hud.pause_button->self()});

    // Last: every label is placed for this frame when the keep-out runs.
    auto& keep_out = w.create_object("hud_keep_out", hud.play_root).add_component<hud_keep_out>();
    // From here on the component works with its own copies, so entries added to `hud` later do not
    // reach it.
    keep_out.control_zones = hud.control_zones;
    keep_out.fixed_texts = hud.fixed_texts;
    keep_out.labels = hud.moved_labels;
    // The objective's bracket and arrow and the pirates' edge arrows join the movable labels in
    // this copy only; hud.moved_labels stays without them.
    keep_out.labels.push_back(bracket.self());
    keep_out.labels.push_back(pointer.self());
    keep_out.labels.insert(keep_out.labels.end(), arrows_placed.begin(), arrows_placed.end());
    keep_out.markers = hud.markers;
    keep_out.padding = layout.keep_out_padding;
}

}  // namespace game::match_build
