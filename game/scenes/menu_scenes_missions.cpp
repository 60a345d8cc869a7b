// The mission select: 18 mission cards in a snapping horizontal list across the lower half
// of the screen, the reward of the card under the snap at the top, and behind them a
// camera that glides from station to station, each with a view of its mission: the
// mission's planet, its pirates circling, a boss from mission 4 on, drones, satellites
// and rocks.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/portable_math.h"
#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/core/saved_progress.h"
#include "game/menus/option_controls.h"
#include "game/menus/scrol_view_snappig.h"
#include "game/menus/slerp_camera_level_select.h"
#include "game/menus/walk_through_levels.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/art_motion.h"
#include "game/scenes/game_data.h"
#include "game/scenes/menu_scenes.h"
#include "game/scenes/menu_scenes_kit.h"

namespace game {

namespace {

using namespace menu_kit;
using engine::vec2;
using engine::vec3;

// One card per mission; the mission select's component has a start operation for each.
constexpr int card_count = mission_count;
// Card layout in the list's own units; the snapping list scales the snapped card by
// (1.6, 2.3) and the others by (0.8, 1.1).
constexpr vec2 card_size{280.0f, 230.0f};
constexpr float card_spacing = 360.0f;
constexpr float list_height = 560.0f;

// Where the mission select's widgets sit, and their type sizes: the card's parts in the
// card's own units, the list, its scroll bar and the reward panel on the reference canvas.
struct mission_select_layout {
    placement card_stripe;
    placement card_number;
    float card_number_font;
    placement card_name;
    float card_name_font;
    placement card_reward;
    float card_reward_font;
    placement card_start;
    float card_start_font;
    placement reward_panel;
    float reward_font;
    placement list;
    placement scroll_bar;
    float scroll_bar_corner;
    placement loading_text;
    placement loading_track;
};

constexpr mission_select_layout select_layout{
    .card_stripe = {{0.5f, 1.0f}, {0.0f, 0.0f}, {card_size.x, 5.0f}, {0.5f, 1.0f}},
    .card_number = {{0.5f, 1.0f}, {0.0f, -10.0f}, {card_size.x - 16.0f, 30.0f}, {0.5f, 1.0f}},
    .card_number_font = 25.0f,
    .card_name = {{0.5f, 1.0f}, {0.0f, -42.0f}, {card_size.x - 16.0f, 60.0f}, {0.5f, 1.0f}},
    .card_name_font = 25.0f,
    .card_reward = {{0.5f, 1.0f}, {0.0f, -106.0f}, {card_size.x - 16.0f, 60.0f}, {0.5f, 1.0f}},
    .card_reward_font = 25.0f,
    .card_start = {{0.5f, 0.0f}, {0.0f, 10.0f}, {200.0f, 46.0f}, {0.5f, 0.0f}},
    .card_start_font = 25.0f,
    // Under the top bar's right end, clear of the title on a 4:3 screen too.
    .reward_panel = {{1.0f, 0.0f}, {-40.0f, -20.0f}, {640.0f, button_height}, {1.0f, 1.0f}},
    .reward_font = 44.0f,
    .list = {{0.5f, 0.0f}, {0.0f, 110.0f}, {1920.0f, list_height}, {0.5f, 0.0f}},
    .scroll_bar = {{0.5f, 0.0f}, {0.0f, 50.0f}, {1200.0f, 34.0f}, {0.5f, 0.0f}},
    .scroll_bar_corner = 17.0f,
    .loading_text = {{0.5f, 0.5f}, {0.0f, 60.0f}, {900.0f, 120.0f}},
    .loading_track = {{0.5f, 0.5f}, {0.0f, -50.0f}, {720.0f, 26.0f}},
};
// The camera stations lie on an arc about the world origin, one per card, far enough
// apart that a station's view holds only its own mission, on a radius so large that the
// arc is nearly straight: the camera keeps its direction, so on a tighter arc the next
// station's view would come into sight ahead.
constexpr float station_radius = 30000.0f;
constexpr float station_spacing = 600.0f;
constexpr float preview_distance = 70.0f;

// Splits a long name at the space nearest its middle, for two lines on a card.
std::string two_lines(const std::string& name, std::size_t max_line) {
    if (name.size() <= max_line) return name;
    const std::size_t middle = name.size() / 2;
    std::size_t best = std::string::npos;
    std::size_t best_gap = name.size();
    for (std::size_t i = 0; i < name.size(); ++i) {
        const std::size_t gap = i > middle ? i - middle : middle - i;
        if (name[i] == ' ' && gap < best_gap) best = i, best_gap = gap;
    }
    if (best == std::string::npos) return name;
    return name.substr(0, best) + "\n" + name.substr(best + 1);
}

vec3 station_position(int card) {
    const float angle =
        (static_cast<float>(card) - (card_count - 1) * 0.5f) * station_spacing / station_radius;
    return {station_radius * engine::portable::sin(angle), 0.0f,
            -station_radius * engine::portable::cos(angle)};
}

// What the camera looks at from a mission's station: the camera keeps looking along +Z,
// so the view is built straight ahead of the station, a little above the cards. It shows
// the mission's own planet and pirate models, its boss, drones and satellites.
void build_preview(engine::world& w, const mission_info& m, const vec3& station) {
    const std::string n = std::to_string(m.number);
    auto& view = w.create_object("mission_view_" + n);
    view.transform().local_position = station + vec3(0.0f, 15.0f, preview_distance);
    engine::random_generator rng(1000u + static_cast<std::uint64_t>(m.number));

    auto& planet = w.create_object("mission_planet_" + n, &view);
    planet.transform().local_position = {rng.range(-60.0f, 60.0f), rng.range(15.0f, 35.0f), 230.0f};
    planet.transform().local_rotation =
        engine::euler(engine::vec3{rng.range(-20.0f, 20.0f), 0.0f, rng.range(-25.0f, 25.0f)});
    const int style = m.planets.empty() ? m.backdrop_style : m.planets.front().style;
    const bool rings = m.planets.empty() ? false : m.planets.front().rings;
    art::add_planet_model(planet, style, rng.range(30.0f, 45.0f), rings);
    planet.add_component<art::art_spin>().degrees_per_second = {0.0f, 3.0f, 0.0f};

    // The mission's pirates and bosses, in the order its way points bring them.
    std::vector<int> pirate_looks;
    int boss_look = -1;
    for (const auto& wp : m.way_points)
        for (const auto& squad : wp.herd) {
            if (squad.boss && boss_look < 0) boss_look = squad.look;
            if (!squad.boss) pirate_looks.push_back(squad.look);
        }
    if (pirate_looks.empty()) pirate_looks.push_back(0);

    // Pirates circle the middle of the view; more of them when the mission has more.
    auto& ring = w.create_object("mission_pirates_" + n, &view);
    ring.transform().local_rotation = engine::euler(8.0f, 0.0f, 0.0f);
    ring.add_component<art::art_spin>().degrees_per_second = {
        0.0f, 16.0f + 2.0f * static_cast<float>(m.number % 4), 0.0f};
    const int pirates = std::clamp(m.required / 4 + 1, 1, 5);
    for (int i = 0; i < pirates; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(pirates);
        auto& pirate = w.create_object("mission_pirate_" + n + "_" + std::to_string(i), &ring);
        pirate.transform().local_position = {18.0f * engine::portable::cos(a), rng.range(-3.0f, 3.0f),
                                             18.0f * engine::portable::sin(a)};
        // Nose along the circle, the way the ring turns.
        pirate.transform().local_rotation =
            engine::look_rotation(vec3(engine::portable::sin(a), 0.0f, -engine::portable::cos(a)));
        pirate.transform().local_scale = vec3(5.0f);
        art::add_pirate_ship_model(
            pirate, pirate_looks[static_cast<std::size_t>(i) % pirate_looks.size()],
            std::string(art::pirate_body_prefix) + "preview_" + n + "_" + std::to_string(i));
    }

    if (boss_look >= 0) {
        auto& boss = w.create_object("mission_boss_" + n, &view);
        boss.transform().local_position = {rng.range(-14.0f, 14.0f), 20.0f, 70.0f};
        boss.transform().local_rotation = engine::euler(8.0f, 200.0f + rng.range(-25.0f, 25.0f), 0.0f);
        boss.transform().local_scale = vec3(2.0f);
        art::add_boss_model(boss, boss_look, std::string(art::pirate_body_prefix) + "preview_boss_" + n);
    }
    if (!m.satellites.empty()) {
        auto& satellite = w.create_object("mission_satellite_" + n, &view);
        satellite.transform().local_position = {-26.0f, -6.0f, 10.0f};
        satellite.transform().local_scale = vec3(3.0f);
        art::add_satellite_model(satellite, m.satellites.front().look);
        satellite.add_component<art::art_spin>().degrees_per_second = {4.0f, 12.0f, 0.0f};
    }
    if (!m.drones.empty()) {
        auto& drone = w.create_object("mission_drone_" + n, &view);
        drone.transform().local_position = {24.0f, -4.0f, 4.0f};
        drone.transform().local_scale = vec3(3.0f);
        art::add_drone_model(drone, m.drones.front().look);
        drone.add_component<art::art_spin>().degrees_per_second = {0.0f, 40.0f, 10.0f};
    }
    const int rocks = m.asteroids > 0 ? 7 : 2;
    for (int i = 0; i < rocks; ++i) {
        auto& rock = w.create_object("mission_rock_" + n + "_" + std::to_string(i), &view);
        rock.transform().local_position = {rng.range(-55.0f, 55.0f), rng.range(-22.0f, 22.0f),
                                           rng.range(10.0f, 90.0f)};
        // One draw per statement: the order of function arguments is up to the compiler.
        const int variant = rng.range(0, art::asteroid_variant_count);
        const float radius = rng.range(0.7f, 2.8f) * std::max(m.asteroid_size, 0.5f);
        art::add_asteroid_model(rock, variant, radius);
        rock.add_component<art::art_spin>().degrees_per_second = {rng.range(-20.0f, 20.0f),
                                                                  rng.range(-20.0f, 20.0f), 0.0f};
    }
}

struct card_parts {
    engine::scene_object* card = nullptr;
    engine::text_label* start_text = nullptr;
};

card_parts build_card(engine::scene_object& content, walk_through_levels& screen, const mission_info& m,
                      bool open) {
    const std::string n = std::to_string(m.number);
    card_parts parts;
    auto& card_image =
        add_panel(content, "mission_card_" + n,
                  {{0.5f, 0.5f},
                   {(static_cast<float>(m.number - 1) - (card_count - 1) * 0.5f) * card_spacing, 0.0f},
                   card_size},
                  open ? colours::panel_light : colours::locked, 14.0f);
    parts.card = &card_image.object();
    auto& card = *parts.card;
    // Resting size from the first frame, so the list does not open with every card full size.
    card.transform().local_scale = vec3(0.8f, 1.1f, 0.0f);

    constexpr const mission_select_layout& l = select_layout;
    auto& stripe = add_panel(card, "mission_card_" + n + "_stripe", l.card_stripe,
                             open ? colours::edge : colours::muted, 2.0f);
    stripe.raycast_target = false;
    add_label(card, "mission_card_" + n + "_number", "MISSION " + n, l.card_number, l.card_number_font,
              open ? colours::gold : colours::muted);
    add_label(card, "mission_card_" + n + "_name", two_lines(m.name, 12), l.card_name, l.card_name_font,
              open ? colours::text : colours::muted);
    add_label(card, "mission_card_" + n + "_reward",
              "Reward " + std::to_string(m.reward) + "\nPirate +" + std::to_string(m.pirate_score),
              l.card_reward, l.card_reward_font, colours::muted);
    button_style style;
    style.font_size = l.card_start_font;
    style.corner_radius = 10.0f;
    if (!open) style.fill = colours::secondary;
    auto start = add_button(card, "start_mission_" + n, "Start", l.card_start,
                            engine::call_action(screen, "wave_" + n), style);
    parts.start_text = start.caption;
    return parts;
}

// The loading screen, shown through the animator's "loading_screen".
engine::scene_object& build_loading_screen(engine::world& w, engine::animator& animator) {
    auto& overlay = add_canvas(w, "loading_screen", 20);
    auto& shade = add_fill_panel(overlay, "loading_shade", {0.0f, 0.01f, 0.04f, 0.92f}, 0.0f, 0.0f);
    shade.raycast_target = true;
    auto& caption =
        add_label(overlay, "loading_text", "LOADING", select_layout.loading_text, title_font, colours::text);
    auto& track =
        add_panel(overlay, "loading_track", select_layout.loading_track, {0.1f, 0.16f, 0.3f, 1.0f}, 13.0f);
    auto& bar = add_fill_panel(track.object(), "loading_bar", colours::edge, 4.0f, 9.0f);
    bar.fill_method = engine::image::fill::horizontal;
    bar.fill_amount = 0.0f;
    auto& anim = overlay.add_component<loading_animation>();
    anim.bar = &bar;
    anim.caption = &caption;
    overlay.set_active(false);
    animator.bind("loading_screen", [screen = overlay.self()](bool on) {
        if (screen) screen->set_active(on);
    });
    return overlay;
}

}  // namespace

void build_level_select(engine::world& w) {
    const std::vector<mission_info>& missions = shipped_data().missions;
    const int unlocked = w.store().read_int(keys::unlocked_level);

    add_menu_sound_manager(w);
    add_menu_music(w);
    // The nebula surrounds the stations, far out from the origin.
    add_menu_space(w, 2, station_position(card_count / 2), 12000.0f);

    auto& screen_object = w.create_object("mission_select");
    auto& screen = screen_object.add_component<walk_through_levels>();
    auto& animator = screen_object.add_component<engine::animator>();
    screen.scene_animator = &animator;

    // The camera and its stations; it starts a little behind the first one and glides in.
    auto& camera =
        add_menu_camera(w, station_position(0) * 1.03f, station_position(0) * 1.03f + vec3(0, 0, 1), 55.0f);
    auto& glide = camera.object().add_component<slerp_camera_level_select>();
    for (int i = 0; i < card_count; ++i) {
        auto& station = w.create_object("camera_station_" + std::to_string(i + 1));
        station.transform().local_position = station_position(i);
        glide.traversePoints.push_back(station.self());
        build_preview(w, missions[static_cast<std::size_t>(i)], station_position(i));
    }

    auto& canvas = add_canvas(w, "mission_select_canvas");
    auto& bar = add_top_bar(canvas, "SELECT MISSION", engine::call_action(screen, "back_to_menu"));
    constexpr const mission_select_layout& l = select_layout;
    auto& reward_panel = add_panel(bar, "reward_panel", l.reward_panel, colours::panel, 22.0f);
    auto& reward = add_fill_label(reward_panel.object(), "reward_label", "Mission Reward : ", l.reward_font,
                                  colours::gold);
    screen.level_reward = &reward;

    // The list: a viewport over the full width, its content as wide as the viewport plus
    // the distance from the first card to the last, so that scroll position i / 17 puts
    // card i in the middle.
    auto& viewport = add_group(canvas, "mission_list", l.list);
    auto* viewport_rt = viewport.get_component<engine::rect_transform>();
    viewport_rt->anchor_min = {0.0f, 0.0f};
    viewport_rt->anchor_max = {1.0f, 0.0f};
    viewport_rt->size_delta = {0.0f, list_height};
    viewport_rt->set_anchored_position(l.list.position);
    viewport.add_component<engine::rect_mask>();
    // A clear image takes the drags that start between the cards.
    viewport.add_component<engine::image>().color = {0.0f, 0.0f, 0.0f, 0.0f};
    auto& content = w.create_object("mission_list_content", &viewport);
    content.add_component<engine::rect_transform>().stretch(vec2(0.0f), vec2(1.0f), vec2(0.0f), vec2(0.0f));
    auto* content_rt = content.get_component<engine::rect_transform>();
    content_rt->pivot = {0.0f, 0.5f};
    content_rt->size_delta = {card_spacing * (card_count - 1), 0.0f};
    content_rt->set_anchored_position({0.0f, 0.0f});
    for (const mission_info& m : missions) {
        const card_parts card = build_card(content, screen, m, m.number - 1 <= unlocked);
        screen.start_btn_texts.push_back(card.start_text);
        screen.level_bonus.push_back(m.reward);
        screen.pirate_scores.push_back(m.pirate_score);
    }

    add_snapping_scroll(viewport, content, canvas, "mission_scroll_bar", l.scroll_bar, l.scroll_bar_corner);

    // Keys and gamepad: the list's bar steps the cards; of the start buttons only the
    // snapped card's takes the focus, and it has it when the screen opens.
    std::vector<engine::ref<engine::focus_item>> starts;
    for (const mission_info& m : missions) {
        engine::scene_object* b = w.find("start_mission_" + std::to_string(m.number));
        if (b) starts.emplace_back(&b->add_component<engine::focus_item>());
    }
    // The hook runs before the scope each frame, so a focused start button whose card slid
    // away hands the focus to the new card's, not to the top of the screen.
    auto& follow = canvas.add_component<frame_hook>();
    auto& scope = add_focus_scope(canvas, nullptr, engine::call_action(screen, "back_to_menu"));
    auto* scroll = w.find("mission_scroll_bar")->get_component<engine::scroll_bar>();
    follow.run = [starts, bar = engine::ref<engine::scroll_bar>(scroll),
                  focus = engine::ref<engine::focus_scope>(&scope)](engine::world&) {
        if (!bar || starts.empty()) return;
        const auto snapped = static_cast<std::size_t>(
            std::lround(std::clamp(bar->value(), 0.0f, 1.0f) * static_cast<float>(starts.size() - 1)));
        for (std::size_t i = 0; i < starts.size(); ++i)
            if (starts[i]) starts[i]->focusable = i == snapped;
        if (!focus || !starts[snapped]) return;
        engine::scene_object& start = starts[snapped]->object();
        focus->first = start.self();
        const engine::scene_object* f = focus->focused();
        if (f && f != &start && f->name.rfind("start_mission_", 0) == 0) focus->set_focus(&start);
    };

    build_loading_screen(w, animator);
    apply_master_volume(w);
}

}  // namespace game
