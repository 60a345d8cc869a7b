// The hangar: the ship on its pad in the middle of the screen, turning, with the previous
// and next arrows either side and the ship's name, power and price on the left; the weapon
// tab swaps that for a snapping list of the weapons along the bottom with the name and
// price of the one under the snap. The balance sits top right, a panel says when it is
// not enough, and a bought ship launches off the pad.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/core/saved_progress.h"
#include "game/menus/loadouts.h"
#include "game/menus/option_controls.h"
#include "game/menus/scrol_view_snappig.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/art_motion.h"
#include "game/scenes/art/art_parts.h"
#include "game/scenes/game_data.h"
#include "game/scenes/menu_scenes.h"
#include "game/scenes/menu_scenes_kit.h"

namespace game {

namespace {

using namespace menu_kit;
using engine::vec2;
using engine::vec3;

// Where the hangar's widgets sit, and their type sizes: the tabs, the balance and the
// launch banner on the reference canvas, the arrows either side of the ship, each tab's
// information panel on the left with its parts in the panel's own units, the weapon list
// along the bottom with its cards' parts in the card's own units, and the dialog that says
// the credits are not enough.
struct hangar_layout {
    // The top bar's balance, at its right end.
    placement balance;
    placement balance_caption;
    float balance_caption_font;
    placement balance_value;
    float balance_value_font;
    // The tab headers under the top bar, and the banner of a launched ship beside them.
    placement ship_tab;
    placement weapon_tab;
    placement launch_banner;
    float launch_banner_font;
    // Ship tab: the arrows either side of the ship, and the panel with name, power and price.
    placement previous_ship;
    // With the canvas 1920 wide the arrows' centres lie at 760 and 1800, so the middle between
    // them is 1280, right of the canvas's own middle at 960. That matches the camera, which puts
    // the ship right of the middle; move the arrows and the camera's aim together.
    placement next_ship;
    float arrow_font;
    // Just under half of the 130 unit button, so the arrows look almost round.
    float arrow_corner;
    placement ship_panel;
    placement ship_caption;
    float ship_caption_font;
    placement ship_name;
    float ship_name_font;
    placement ship_power;
    float ship_power_font;
    placement ship_power_track;
    float ship_power_track_corner;
    // The gap between the track and the bar on every side. The track is 22 high, so an inset of 3
    // leaves a bar 16 high, and the bar's corner of 8 is half of that. Changing the track's height
    // means changing both corners and perhaps the inset as well.
    float ship_power_bar_inset;
    float ship_power_bar_corner;
    placement ship_price_caption;
    float ship_price_caption_font;
    placement ship_price;
    float ship_price_font;
    placement buy_ship;
    // Weapon tab: the panel with name, rate, speed and price.
    placement weapon_panel;
    placement weapon_caption;
    float weapon_caption_font;
    placement weapon_name;
    float weapon_name_font;
    placement weapon_stats;
    float weapon_stats_font;
    placement weapon_price_caption;
    float weapon_price_caption_font;
    placement weapon_price;
    float weapon_price_font;
    placement buy_weapon;
    // The weapon list across the screen's width (its own x and width stretch to the
    // screen), the cards in it a spacing apart, and its scroll bar.
    placement weapon_list;
    // Measured from centre to centre, not edge to edge: cards 220 wide at a spacing of 290 leave
    // 70 between them at full size. At the rest scale of 0.8 a card is 176 wide, and two resting
    // neighbours stand 114 apart.
    float weapon_card_spacing;
    vec2 weapon_card_size;
    vec3 weapon_card_rest_scale;  // the snapping list's scale of a card off the snap
    placement weapon_card_glow;
    placement weapon_card_bolt;
    placement weapon_card_name;
    float weapon_card_name_font;
    placement weapon_card_price;
    float weapon_card_price_font;
    placement weapon_scroll_bar;
    float weapon_scroll_bar_corner;
    // The dialog over everything when a purchase costs more than the balance.
    placement not_enough_dialog;
    placement not_enough_title;
    float not_enough_title_font;
    placement not_enough_text;
    float not_enough_text_font;
    placement not_enough_close;
};

// Each placement gives the anchor, the position, the size and, where a fourth pair stands, the
// pivot; without one the widget is placed by its centre. The entries must keep the order in which
// the struct declares its fields, and a field left out would be zero or its default without an
// error. Neighbours are spaced by hand: the ship tab starts at 40 and is 310 wide, so the weapon
// tab at 370 leaves a gap of 20, and the tabs end 300 below the top, 20 above the panels at 320.
constexpr hangar_layout hangar_place{
    .balance = {{1.0f, 0.5f}, {-40.0f, 0.0f}, {560.0f, button_height}, {1.0f, 0.5f}},
    .balance_caption = {{0.0f, 0.5f}, {30.0f, 0.0f}, {220.0f, 80.0f}, {0.0f, 0.5f}},
    .balance_caption_font = 36.0f,
    .balance_value = {{1.0f, 0.5f}, {-30.0f, 0.0f}, {300.0f, 80.0f}, {1.0f, 0.5f}},
    .balance_value_font = 56.0f,
    .ship_tab = {{0.0f, 1.0f}, {40.0f, -200.0f}, {310.0f, 100.0f}, {0.0f, 1.0f}},
    .weapon_tab = {{0.0f, 1.0f}, {370.0f, -200.0f}, {310.0f, 100.0f}, {0.0f, 1.0f}},
    .launch_banner = {{0.5f, 1.0f}, {300.0f, -200.0f}, {620.0f, 100.0f}, {0.5f, 1.0f}},
    .launch_banner_font = 50.0f,
    .previous_ship = {{0.0f, 0.5f}, {760.0f, 0.0f}, {130.0f, 130.0f}},
    .next_ship = {{1.0f, 0.5f}, {-120.0f, 0.0f}, {130.0f, 130.0f}},
    .arrow_font = 90.0f,
    .arrow_corner = 60.0f,
    .ship_panel = {{0.0f, 1.0f}, {40.0f, -320.0f}, {640.0f, 600.0f}, {0.0f, 1.0f}},
    .ship_caption = {{0.0f, 1.0f}, {40.0f, -30.0f}, {560.0f, 44.0f}, {0.0f, 1.0f}},
    .ship_caption_font = 34.0f,
    .ship_name = {{0.0f, 1.0f}, {40.0f, -76.0f}, {560.0f, 80.0f}, {0.0f, 1.0f}},
    .ship_name_font = 68.0f,
    .ship_power = {{0.0f, 1.0f}, {40.0f, -190.0f}, {560.0f, 50.0f}, {0.0f, 1.0f}},
    .ship_power_font = 40.0f,
    .ship_power_track = {{0.5f, 1.0f}, {0.0f, -256.0f}, {560.0f, 22.0f}, {0.5f, 1.0f}},
    .ship_power_track_corner = 11.0f,
    .ship_power_bar_inset = 3.0f,
    .ship_power_bar_corner = 8.0f,
    .ship_price_caption = {{0.0f, 1.0f}, {40.0f, -320.0f}, {260.0f, 60.0f}, {0.0f, 1.0f}},
    .ship_price_caption_font = 34.0f,
    .ship_price = {{1.0f, 1.0f}, {-40.0f, -320.0f}, {300.0f, 60.0f}, {1.0f, 1.0f}},
    .ship_price_font = 54.0f,
    .buy_ship = {{0.5f, 0.0f}, {0.0f, 40.0f}, {560.0f, button_height}, {0.5f, 0.0f}},
    .weapon_panel = {{0.0f, 1.0f}, {40.0f, -320.0f}, {640.0f, 380.0f}, {0.0f, 1.0f}},
    .weapon_caption = {{0.0f, 1.0f}, {40.0f, -22.0f}, {300.0f, 40.0f}, {0.0f, 1.0f}},
    .weapon_caption_font = 32.0f,
    .weapon_name = {{0.0f, 1.0f}, {40.0f, -58.0f}, {560.0f, 70.0f}, {0.0f, 1.0f}},
    .weapon_name_font = 56.0f,
    .weapon_stats = {{0.0f, 1.0f}, {40.0f, -130.0f}, {560.0f, 40.0f}, {0.0f, 1.0f}},
    .weapon_stats_font = 32.0f,
    .weapon_price_caption = {{0.0f, 1.0f}, {40.0f, -186.0f}, {260.0f, 56.0f}, {0.0f, 1.0f}},
    .weapon_price_caption_font = 34.0f,
    .weapon_price = {{1.0f, 1.0f}, {-40.0f, -186.0f}, {300.0f, 56.0f}, {1.0f, 1.0f}},
    .weapon_price_font = 50.0f,
    .buy_weapon = {{0.5f, 0.0f}, {0.0f, 30.0f}, {560.0f, 110.0f}, {0.5f, 0.0f}},
    .weapon_list = {{0.5f, 0.0f}, {0.0f, 70.0f}, {1920.0f, 330.0f}, {0.5f, 0.0f}},
    .weapon_card_spacing = 290.0f,
    .weapon_card_size = {220.0f, 140.0f},
    .weapon_card_rest_scale = {0.8f, 1.1f, 0.0f},
    .weapon_card_glow = {{0.5f, 1.0f}, {0.0f, -22.0f}, {150.0f, 16.0f}, {0.5f, 1.0f}},
    .weapon_card_bolt = {{0.5f, 1.0f}, {0.0f, -26.0f}, {120.0f, 8.0f}, {0.5f, 1.0f}},
    .weapon_card_name = {{0.5f, 1.0f}, {0.0f, -40.0f}, {210.0f, 60.0f}, {0.5f, 1.0f}},
    .weapon_card_name_font = 25.0f,
    .weapon_card_price = {{0.5f, 0.0f}, {0.0f, 6.0f}, {210.0f, 32.0f}, {0.5f, 0.0f}},
    .weapon_card_price_font = 25.0f,
    .weapon_scroll_bar = {{0.5f, 0.0f}, {0.0f, 26.0f}, {1100.0f, 32.0f}, {0.5f, 0.0f}},
    .weapon_scroll_bar_corner = 16.0f,
    .not_enough_dialog = {{0.5f, 0.5f}, {0.0f, 0.0f}, {980.0f, 480.0f}},
    .not_enough_title = {{0.5f, 1.0f}, {0.0f, -50.0f}, {900.0f, 90.0f}, {0.5f, 1.0f}},
    .not_enough_title_font = 66.0f,
    .not_enough_text = {{0.5f, 1.0f}, {0.0f, -160.0f}, {900.0f, 60.0f}, {0.5f, 1.0f}},
    .not_enough_text_font = 42.0f,
    .not_enough_close = {{0.5f, 0.0f}, {0.0f, 50.0f}, {360.0f, button_height}, {0.5f, 0.0f}},
};

// The weapon under the snap as the hangar shows it: an index the mission list left beyond
// the weapons shows the last one.
int shown_weapon(engine::world& w, std::size_t count) {
    const int i = w.store().read_int(keys::weapon_index);
    // With 5 weapons a stored 9 gives 4 and a stored -1 gives 0. The inner max keeps the upper
    // bound from falling to -1 for an empty list, since std::clamp needs its bounds in order. The
    // 0 returned for an empty list is no valid index, so a caller must check for emptiness before
    // using it.
    return std::clamp(i, 0, std::max(static_cast<int>(count) - 1, 0));
}

// std::to_string would print six decimals; here 6.6667 becomes "6.7". snprintf never writes past
// the buffer and ends the text with a null even if it has to cut it.
std::string one_decimal(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
    return text;
}

void build_pad(engine::world& w) {
    using namespace art::detail;
    auto& pad = w.create_object("hangar_pad");
    pad.transform().local_position = {0.0f, -0.24f, 0.0f};
    add_mesh_child(pad, "hangar_pad_deck",
                   shared_mesh("art/menus/hangar_pad",
                               [] {
                                   parts p;
                                   p.add(engine::meshes::cylinder(0.95f, 0.06f, 48), vec3(0.0f), vec3(0.0f),
                                         vec3(1.0f), {0.2f, 0.22f, 0.27f, 1.0f});
                                   // The inner disc is both thicker and raised a little, so its
                                   // top lies above the outer disc's top. Were the two level, they
                                   // would share one plane and flicker against each other.
                                   p.add(engine::meshes::cylinder(0.72f, 0.07f, 48), vec3(0.0f, 0.015f, 0.0f),
                                         vec3(0.0f), vec3(1.0f), {0.13f, 0.14f, 0.18f, 1.0f});
                                   return p.take();
                               }),
                   hull_material(0.6f, 0.4f));
    // The ring is a child of its own because it glows while the deck uses the hull material. Its
    // radius of 0.85 lies between the inner disc's 0.72 and the deck's edge at 0.95, and the turn
    // of 90 degrees about x lays it flat on the deck.
    add_mesh_child(pad, "hangar_pad_ring",
                   shared_mesh("art/menus/hangar_pad_ring",
                               [] {
                                   parts p;
                                   p.add(ring(0.85f, 0.025f, 0.015f, 64), vec3(0.0f, 0.045f, 0.0f),
                                         vec3(90.0f, 0.0f, 0.0f));
                                   return p.take();
                               }),
                   glow_material(colours::edge, 3.0f));
}

// The carousel: every ship model under the holder that the launch moves, one shown at a time.
void build_carousel(engine::world& w, loadouts& hangar, engine::animator& animator,
                    engine::scene_object& banner) {
    auto& carousel = w.create_object("carousel");
    // The ships hang under this holder and not directly under the carousel, so moving the holder
    // carries whichever ship is shown, while each ship keeps its own spin.
    auto& holder = w.create_object("ship_child", &carousel);
    hangar.ship_child = holder.self();
    const auto& ships = shipped_data().ships;
    for (std::size_t i = 0; i < ships.size(); ++i) {
        auto& ship = w.create_object("hangar_ship_" + std::to_string(i), &holder);
        ship.transform().local_rotation = engine::euler(0.0f, 215.0f, 0.0f);
        art::add_player_ship_model(ship, static_cast<int>(i));
        art::add_engine_flames(ship, static_cast<int>(i));
        // At 22 degrees a second a full turn takes a little over 16 seconds. The yaw of 215 set
        // above is where the spin starts from.
        ship.add_component<art::art_spin>().degrees_per_second = {0.0f, 22.0f, 0.0f};
        ship.set_active(false);
        // Index i here must mean the same ship as index i in the name, price and power lists that
        // build_load_out fills. All of them walk the shipped ship data in its order, without
        // skipping an entry.
        hangar.all_ships.push_back(ship.self());
    }
    auto& launch = carousel.add_component<launch_animation>();
    launch.animator = &animator;
    launch.holder = holder.self();
    // Handed over once the loop has filled the list; before it there would be no ships to pass on.
    launch.ships = hangar.all_ships;
    launch.banner = banner.self();
}

// Builds the ship tab in two parts that hang side by side on the canvas: the group with the arrows
// and the information panel. Both are handed to the hangar, since there is no common parent to
// switch. The labels for the name, power and price start empty and the hangar receives them to
// fill in, while the arrow glyphs and the power bar are kept up to date by frame hooks added here.
void build_ship_tab(engine::scene_object& canvas, loadouts& hangar) {
    // A constexpr reference can bind to the layout because that constant has static storage. It is
    // a short name for the same object, not a copy.
    constexpr const hangar_layout& l = hangar_place;
    const auto& ships = shipped_data().ships;
    auto& arrows = add_fill_group(canvas, "ship_selection");
    hangar.ship_selection = arrows.self();
    button_style arrow = secondary_button();
    arrow.font_size = l.arrow_font;
    arrow.corner_radius = l.arrow_corner;
    auto previous = add_button(arrows, "previous_ship_button", "<", l.previous_ship,
                               engine::call_action(hangar, "previous_ship"), arrow);
    auto next = add_button(arrows, "next_ship_button", ">", l.next_ship,
                           engine::call_action(hangar, "next_ship"), arrow);
    // The wheel calls the same two actions as the arrow buttons, so both ways of stepping through
    // the ships obey the same limits.
    add_wheel_steps(arrows, engine::call_action(hangar, "previous_ship"),
                    engine::call_action(hangar, "next_ship"));
    hangar.left_button = previous.background;
    hangar.right_button = next.background;
    // The hangar turns an arrow black at the end of the row; its glyph fades with it.
    for (const button_widget& b : {previous, next})
        b.object->add_component<frame_hook>().run =
            [img = engine::ref<engine::image>(b.background),
             glyph = engine::ref<engine::text_label>(b.caption)](engine::world&) {
                if (!img || !glyph) return;
                const engine::color c = img->color;
                // The arrow's state is read from its colour. Only a colour with red, green and
                // blue all exactly 0 counts as the end of the row; its alpha is not looked at. The
                // glyph then drops to 0.25 alpha and returns to 1 on the first frame the image has
                // another colour, so a change to the hangar's black has to be matched here.
                glyph->color.a = c.r == 0 && c.g == 0 && c.b == 0 ? 0.25f : 1.0f;
            };

    auto& panel = add_panel(canvas, "ship_selection_panel", l.ship_panel, colours::panel, 24.0f);
    hangar.ship_selection_panel = panel.object().self();
    auto& p = panel.object();
    const auto left = engine::text_label::alignment::middle_left;
    const auto right = engine::text_label::alignment::middle_right;
    add_label(p, "ship_caption", "SHIP", l.ship_caption, l.ship_caption_font, colours::muted, left);
    hangar.current_ship_name_txt =
        &add_label(p, "ship_name", "", l.ship_name, l.ship_name_font, colours::text, left);

    hangar.display_ship_power_txt =
        &add_label(p, "ship_power", "", l.ship_power, l.ship_power_font, colours::text, left);
    auto& power_track = add_panel(p, "ship_power_track", l.ship_power_track, {0.02f, 0.04f, 0.1f, 1.0f},
                                  l.ship_power_track_corner);
    auto& power_bar = add_fill_panel(power_track.object(), "ship_power_bar", colours::edge,
                                     l.ship_power_bar_inset, l.ship_power_bar_corner);
    power_bar.fill_method = engine::image::fill::horizontal;
    // The strongest ship sets the scale of the bar: if it has a power of 80, a ship with 40 fills
    // half the bar and the strongest itself fills it whole. It is worked out once here, as the
    // hook needs it each frame.
    float strongest = 0.0f;
    for (const auto& s : ships) strongest = std::max(strongest, s.power);
    power_track.object().add_component<frame_hook>().run = [bar = engine::ref<engine::image>(&power_bar),
                                                            shop = engine::ref<loadouts>(&hangar),
                                                            strongest](engine::world&) {
        const auto& list = shipped_data().ships;
        // With no ships the strongest power stays 0, so this return covers the empty list too. It
        // has to come before the clamp, whose upper bound would then be -1, and before the
        // division.
        if (!bar || !shop || strongest <= 0) return;
        const auto i =
            static_cast<std::size_t>(std::clamp(shop->shown_ship(), 0, static_cast<int>(list.size()) - 1));
        bar->fill_amount = list[i].power / strongest;
    };

    add_label(p, "ship_price_caption", "PRICE", l.ship_price_caption, l.ship_price_caption_font,
              colours::muted, left);
    hangar.current_ship_price_txt =
        &add_label(p, "ship_price", "", l.ship_price, l.ship_price_font, colours::gold, right);
    auto buy =
        add_button(p, "buy_ship_button", "Buy", l.buy_ship, engine::call_action(hangar, "save_ship_loadout"));
    hangar.buy_equip_ship_text = buy.caption;
}

// Builds the weapon tab under a single group, so that switching the group shows or hides the
// panel, the list and the scroll bar together. The panel's name and price labels go to the hangar,
// while the stats line and the cards' prices read the store themselves in frame hooks. The list is
// a viewport that clips, a wider content object inside it and one card per weapon on that content.
void build_weapon_tab(engine::world& w, engine::scene_object& canvas, loadouts& hangar) {
    constexpr const hangar_layout& l = hangar_place;
    const auto& weapons = shipped_data().weapons;
    auto& tab = add_fill_group(canvas, "weapon_selection");
    hangar.weapon_selection = tab.self();
    const auto left = engine::text_label::alignment::middle_left;
    const auto right = engine::text_label::alignment::middle_right;

    auto& panel = add_panel(tab, "weapon_panel", l.weapon_panel, colours::panel, 24.0f);
    auto& p = panel.object();
    add_label(p, "weapon_caption", "WEAPON", l.weapon_caption, l.weapon_caption_font, colours::muted, left);
    hangar.weapon_label =
        &add_label(p, "weapon_name", "", l.weapon_name, l.weapon_name_font, colours::text, left);
    auto& stats = add_label(p, "weapon_stats", "", l.weapon_stats, l.weapon_stats_font, colours::muted, left);
    // The saved weapon index is read again every frame, so the line follows a change of weapon
    // without having to be told of it. The weapon list is fetched anew in the hook as well, so
    // nothing local to this function is captured by reference.
    p.add_component<frame_hook>().run = [label =
                                             engine::ref<engine::text_label>(&stats)](engine::world& world) {
        const auto& list = shipped_data().weapons;
        if (!label || list.empty()) return;
        const auto& wpn = list[static_cast<std::size_t>(shown_weapon(world, list.size()))];
        // The fire rate is the time between two shots, so its inverse is the number of shots a
        // second: 0.25 shows as "4.0 shots/s". The speed loses its fraction, so 137.9 shows as
        // 137.
        label->text = one_decimal(1.0f / wpn.fire_rate) + " shots/s   speed " +
                      std::to_string(static_cast<int>(wpn.initial_speed));
    };
    add_label(p, "weapon_price_caption", "PRICE", l.weapon_price_caption, l.weapon_price_caption_font,
              colours::muted, left);
    hangar.weapon_price =
        &add_label(p, "weapon_price", "", l.weapon_price, l.weapon_price_font, colours::gold, right);
    auto buy = add_button(p, "buy_weapon_button", "Buy", l.buy_weapon,
                          engine::call_action(hangar, "save_weapon_loadout"));
    hangar.buyOrEquipBtnText = buy.caption;

    // The list along the bottom; scroll position i / (n - 1) puts weapon i in the middle.
    auto& viewport = add_group(tab, "weapon_list", l.weapon_list);
    auto* viewport_rt = viewport.get_component<engine::rect_transform>();
    // The group was placed with the layout's fixed width of 1920. Spreading the anchors to both
    // bottom corners makes the width follow the screen: a size_delta of 0 in x then means exactly
    // the parent's width, and only the height still comes from the layout. The position is set
    // again after the anchors, since it is measured from them.
    viewport_rt->anchor_min = {0.0f, 0.0f};
    viewport_rt->anchor_max = {1.0f, 0.0f};
    viewport_rt->size_delta = {0.0f, l.weapon_list.size.y};
    viewport_rt->set_anchored_position(l.weapon_list.position);
    viewport.add_component<engine::rect_mask>();
    // The image has an alpha of 0 and so shows nothing, but it gives the viewport a graphic over
    // its whole area, including the gaps between the cards.
    viewport.add_component<engine::image>().color = {0.0f, 0.0f, 0.0f, 0.0f};
    auto& content = w.create_object("weapon_list_content", &viewport);
    auto& content_rt = content.add_component<engine::rect_transform>();
    content_rt.stretch();
    content_rt.pivot = {0.0f, 0.5f};
    // The span is the distance from the first card's centre to the last one's. With 5 weapons it
    // is 4 times 290, or 1160; with one weapon it is 0 and there is nothing to scroll.
    const float span = l.weapon_card_spacing * static_cast<float>(weapons.size() - 1);
    // As the content is stretched to the viewport, this makes it wider than the viewport by
    // exactly the span, whatever the screen's width. The scroll's full travel is therefore the
    // span, and with 5 weapons a step of 1/4 moves the list by 290, one card. The pivot at the
    // left edge makes position 0 the start of the list.
    content_rt.size_delta = {span, 0.0f};
    content_rt.set_anchored_position({0.0f, 0.0f});
    for (std::size_t i = 0; i < weapons.size(); ++i) {
        const auto& wpn = weapons[i];
        const std::string name = "weapon_card_" + std::to_string(i);
        // Cards are placed from the content's centre. With 5 weapons and a viewport 1920 wide the
        // content is 3080 wide and its centre lies at 1540; card 0 sits 580 to the left of that,
        // at 960, which is the middle of the viewport at scroll 0. Anchoring the cards to the left
        // edge instead would tie this to the screen's width.
        auto& card = add_panel(content, name,
                               {{0.5f, 0.5f},
                                {static_cast<float>(i) * l.weapon_card_spacing - span * 0.5f, 0.0f},
                                l.weapon_card_size},
                               colours::panel_light, 12.0f)
                         .object();
        card.transform().local_scale = l.weapon_card_rest_scale;
        const art::weapon_look& look = art::player_weapon_look(wpn.look);
        // The glow and the bolt are pills: half their height rounds their ends.
        auto& glow =
            add_panel(card, name + "_glow", l.weapon_card_glow,
                      {look.glow.r, look.glow.g, look.glow.b, 0.45f}, l.weapon_card_glow.size.y * 0.5f);
        // The glow and the bolt are decoration and take no presses, so a press on them goes to
        // what lies behind.
        glow.raycast_target = false;
        // The bolt lies in the middle of the glow: from the card's top the glow covers 22 to 38
        // and the bolt 26 to 34, both centred on 30. Move or resize the two together.
        auto& bolt =
            add_panel(card, name + "_bolt", l.weapon_card_bolt, look.core, l.weapon_card_bolt.size.y * 0.5f);
        bolt.raycast_target = false;
        // Two lines for a long name; the side cards' type stays readable.
        add_label(card, name + "_name", wpn.name, l.weapon_card_name, l.weapon_card_name_font, colours::text);
        auto& price = add_label(card, name + "_price", "", l.weapon_card_price, l.weapon_card_price_font,
                                colours::gold);
        // Key and cost are captured by value, so each card keeps its own weapon's. Reading the
        // store each frame turns the price into "OWNED" after a purchase without any link from the
        // purchase to the card.
        card.add_component<frame_hook>().run = [label = engine::ref<engine::text_label>(&price),
                                                key = wpn.save_name, cost = wpn.price](engine::world& world) {
            if (!label) return;
            const bool owned = world.store().read_int(key) == 1;
            // Ownership is tested first, so a weapon that costs nothing reads "FREE" until its key
            // holds 1 and "OWNED" from then on. Any stored value other than 1 counts as not owned.
            label->text = owned ? "OWNED" : cost == 0 ? "FREE" : std::to_string(cost);
            label->color = owned ? colours::success : colours::gold;
        };
    }
    add_snapping_scroll(viewport, content, tab, "weapon_scroll_bar", l.weapon_scroll_bar,
                        l.weapon_scroll_bar_corner);
    // Switched off last, once everything in the tab is built, so the hangar is built with the ship
    // tab showing.
    tab.set_active(false);
}

// Builds the dialog on a canvas of its own with a higher order than the hangar's, so it lies over
// both tabs. It starts hidden, and the hangar gets a reference to the whole overlay, so shade and
// dialog appear and go together.
void build_not_enough_panel(engine::world& w, loadouts& hangar) {
    constexpr const hangar_layout& l = hangar_place;
    auto& overlay = add_canvas(w, "not_enough_panel", 10);
    auto& shade = add_fill_panel(overlay, "not_enough_shade", colours::shade, 0.0f, 0.0f);
    // The shade covers the screen and takes presses, so the hangar's buttons under it cannot be
    // pressed while the dialog is open.
    shade.raycast_target = true;
    auto& dialog = add_panel(overlay, "not_enough_dialog", l.not_enough_dialog, colours::panel_light, 28.0f);
    add_label(dialog.object(), "not_enough_title", "NOT ENOUGH CREDITS", l.not_enough_title,
              l.not_enough_title_font, colours::gold);
    add_label(dialog.object(), "not_enough_text", "Win missions to earn more credits.", l.not_enough_text,
              l.not_enough_text_font, colours::text);
    add_button(dialog.object(), "not_enough_close_button", "OK", l.not_enough_close,
               engine::call_action(hangar, "disable_not_enough_panel_object"));
    // The dialog has its own focus scope whose way out is the same action as the OK button's, so
    // Escape or B closes the dialog and does not leave for the main menu.
    add_focus_scope(overlay, nullptr, engine::call_action(hangar, "disable_not_enough_panel_object"), 1);
    overlay.set_active(false);
    hangar.not_enough_panel = overlay.self();
}

}  // namespace

// Builds the scene in an order the parts depend on. The hangar component comes first, because the
// buttons bind their actions to it and the tabs store their labels in it. Its lists are filled
// next, then come the camera, the pad and the backdrop, and last the canvas with the tabs, the
// launch banner, the carousel and the dialog.
void build_load_out(engine::world& w) {
    const game_data& data = shipped_data();
    add_menu_sound_manager(w);
    add_menu_music(w);
    add_menu_space(w, 3);

    auto& hangar_object = w.create_object("hangar");
    auto& hangar = hangar_object.add_component<loadouts>();
    auto& animator = hangar_object.add_component<engine::animator>();
    // The same animator is given to the launch animation in build_carousel, so what the hangar
    // sets on it is there for the launch to read.
    hangar.ship_animator = &animator;
    // These lists are parallel: entry i of each belongs to ship i. Every pass must add one entry
    // to each list, or the ships after it would show another ship's name or price.
    for (const ship_info& s : data.ships) {
        hangar.ship_save_names.push_back(s.save_name);
        hangar.display_ship_names.push_back(s.name);
        hangar.ship_prices.push_back(s.price);
        hangar.ship_power.push_back(s.power);
        hangar.ship_power_to_display_as.push_back(s.power_text);
    }
    // The weapon lists are parallel in the same way, and their order is also that of the cards and
    // of the saved weapon index.
    for (const weapon_info& wpn : data.weapons) {
        hangar.bullet_save_names.push_back(wpn.save_name);
        hangar.bullet_display_names.push_back(wpn.name);
        hangar.bulletPrices.push_back(wpn.price);
    }

    // The ship stands at the origin; the camera looks past it on the left, so the ship sits
    // right of the middle, clear of the information panel.
    add_menu_camera(w, {0.0f, 0.62f, -2.5f}, {-0.62f, -0.02f, 0.0f}, 42.0f);
    build_pad(w);
    auto& backdrop = w.create_object("hangar_planet");
    backdrop.transform().local_position = {-40.0f, 110.0f, 900.0f};
    art::add_planet_model(backdrop, 2, 45.0f, false);
    backdrop.transform().local_scale = vec3(1.6f);

    constexpr const hangar_layout& l = hangar_place;
    auto& canvas = add_canvas(w, "hangar_canvas");
    auto& bar = add_top_bar(canvas, "HANGAR", engine::call_action(hangar, "main_menu"));
    auto& balance_panel = add_panel(bar, "balance_panel", l.balance, colours::panel, 22.0f);
    add_label(balance_panel.object(), "balance_caption", "CREDITS", l.balance_caption, l.balance_caption_font,
              colours::muted, engine::text_label::alignment::middle_left);
    // Holds the bare number: purchases read the balance back from this label.
    hangar.userPriceTxt =
        &add_label(balance_panel.object(), "balance_value", "0", l.balance_value, l.balance_value_font,
                   colours::gold, engine::text_label::alignment::middle_right);

    auto ship_tab = add_button(canvas, "ship_tab_button", "SHIPS", l.ship_tab,
                               engine::call_action(hangar, "ship_selection_menu"), secondary_button());
    auto weapon_tab = add_button(canvas, "weapon_tab_button", "WEAPONS", l.weapon_tab,
                                 engine::call_action(hangar, "weapon_selection_menu"), secondary_button());

    build_ship_tab(canvas, hangar);
    build_weapon_tab(w, canvas, hangar);
    // Comes after both tabs are built, since the objects paired with the buttons here are the ones
    // those two calls stored in the hangar.
    auto& lights = canvas.add_component<tab_lights>();
    lights.tabs.push_back({ship_tab.background, hangar.ship_selection_panel});
    lights.tabs.push_back({weapon_tab.background, hangar.weapon_selection});

    auto& banner = add_panel(canvas, "launch_banner", l.launch_banner, colours::success, 22.0f);
    banner.raycast_target = false;
    add_fill_label(banner.object(), "launch_banner_text", "SHIP EQUIPPED", l.launch_banner_font);
    banner.object().set_active(false);
    // The carousel needs the finished banner to hand to the launch animation, so it is built after
    // it, although it stands in the world and not on the canvas.
    build_carousel(w, hangar, animator, banner.object());
    // Keys and gamepad: tabs, arrows, the list and the buy buttons; Escape / B leaves.
    add_focus_scope(canvas, ship_tab.object, engine::call_action(hangar, "main_menu"));
    build_not_enough_panel(w, hangar);
    apply_master_volume(w);
}

}  // namespace game
