// The main menu: the game's title over open space, a column of five buttons, the balance,
// and display ships racing past; a second group joins them 5 s after the menu opens.
#include <string>

#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/core/saved_progress.h"
#include "game/menus/level_select.h"
#include "game/menus/option_controls.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/art_motion.h"
#include "game/scenes/game_data.h"
#include "game/scenes/menu_scenes.h"
#include "game/scenes/menu_scenes_kit.h"
#include "game/scenes/save_notice.h"

namespace game {

namespace {

using namespace menu_kit;
using engine::vec2;
using engine::vec3;

// A player ship with its engine flames, as the display groups fly it.
engine::scene_object& display_ship(engine::scene_object& group, std::string_view name, int model,
                                   vec3 offset) {
    auto& ship = group.world().create_object(name, &group);
    ship.transform().local_position = offset;
    art::add_player_ship_model(ship, model);
    art::add_engine_flames(ship, model);
    return ship;
}

engine::scene_object& display_pirate(engine::scene_object& group, std::string_view name, int look,
                                     vec3 offset) {
    auto& ship = group.world().create_object(name, &group);
    ship.transform().local_position = offset;
    art::add_pirate_ship_model(ship, look,
                               std::string(art::pirate_body_prefix) + "display_" + std::to_string(look));
    return ship;
}

void build_main_menu_space(engine::world& w, level_select& menu) {
    add_menu_camera(w, vec3(0.0f), vec3(0.0f, 0.0f, 1.0f), 55.0f);
    add_menu_space(w, 1);

    // A gas giant low on the right, with rings, and a few rocks drifting before it.
    auto& planet = w.create_object("menu_planet");
    planet.transform().local_position = {120.0f, -75.0f, 260.0f};
    planet.transform().local_rotation = engine::euler(12.0f, 0.0f, -18.0f);
    planet.transform().local_scale = vec3(1.15f);
    art::add_planet_model(planet, 1, 45.0f, true);
    planet.add_component<art::art_spin>().degrees_per_second = {0.0f, 2.0f, 0.0f};
    const vec3 rocks[] = {{26, -9, 60},   {38, 6, 85},    {18, 12, 95},
                          {52, -20, 120}, {-30, 14, 110}, {-44, -16, 90}};
    for (int i = 0; i < 6; ++i) {
        auto& rock = w.create_object("menu_rock_" + std::to_string(i));
        rock.transform().local_position = rocks[i];
        art::add_asteroid_model(rock, i, 1.2f + 0.5f * static_cast<float>(i % 3));
        rock.add_component<art::art_spin>().degrees_per_second = {7.0f + 3.0f * static_cast<float>(i),
                                                                  11.0f - 2.0f * static_cast<float>(i), 4.0f};
    }

    // First group: three ships pass from right to left, side on, not far from the camera.
    auto& first = w.create_object("display_ships");
    display_ship(first, "display_ship_lead", 0, vec3(0.0f));
    display_ship(first, "display_ship_left", 1, vec3(-1.6f, -0.3f, -1.8f));
    display_ship(first, "display_ship_right", 2, vec3(1.6f, -0.3f, -1.8f));
    auto& first_path = first.add_component<flyby>();
    first.transform().local_scale = vec3(1.5f);
    first_path.from = {17.0f, -2.0f, 13.0f};
    first_path.to = {-32.0f, 3.0f, 24.0f};
    first_path.speed = 4.5f;
    first_path.pause = 1.0f;

    // Second group: a chase high across the view the other way, two ships with pirates on
    // their tails.
    auto& second = w.create_object("second_group_ships");
    second.transform().local_scale = vec3(4.5f);
    display_ship(second, "display_ship_runner", 3, vec3(0.0f));
    display_ship(second, "display_ship_wing", 4, vec3(1.5f, 0.4f, -1.6f));
    display_pirate(second, "display_pirate_0", 0, vec3(-0.8f, 0.6f, -6.0f));
    display_pirate(second, "display_pirate_1", 2, vec3(1.4f, -0.5f, -8.5f));
    auto& second_path = second.add_component<flyby>();
    second_path.from = {-75.0f, 7.0f, 44.0f};
    second_path.to = {85.0f, 4.0f, 40.0f};
    second_path.speed = 14.0f;
    second_path.pause = 4.0f;
    second_path.bank_degrees = 25.0f;
    second.set_active(false);
    menu.second_group_ship = second.self();
}

// Where the main menu's widgets sit on the reference canvas, and their type sizes: the
// title top left, the button column below it, the balance bottom right.
struct main_menu_layout {
    placement title_block;
    placement title;
    float title_font;
    placement subtitle;
    float subtitle_font;
    placement buttons;
    float button_width;
    float button_gap;
    float play_font;
    placement credits;
    placement credits_caption;
    float credits_caption_font;
    placement credits_value;
    float credits_value_font;
};

constexpr main_menu_layout main_layout{
    .title_block = {{0.0f, 1.0f}, {110.0f, -36.0f}, {1100.0f, 240.0f}, {0.0f, 1.0f}},
    .title = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1100.0f, 170.0f}, {0.0f, 1.0f}},
    .title_font = 150.0f,
    .subtitle = {{0.0f, 1.0f}, {8.0f, -178.0f}, {1100.0f, 60.0f}, {0.0f, 1.0f}},
    .subtitle_font = 40.0f,
    .buttons = {{0.0f, 0.5f}, {110.0f, -110.0f}, {620.0f, 700.0f}, {0.0f, 0.5f}},
    .button_width = 620.0f,
    .button_gap = 24.0f,
    .play_font = 46.0f,
    .credits = {{1.0f, 0.0f}, {-60.0f, 50.0f}, {520.0f, 110.0f}, {1.0f, 0.0f}},
    .credits_caption = {{0.0f, 0.5f}, {36.0f, 0.0f}, {220.0f, 80.0f}, {0.0f, 0.5f}},
    .credits_caption_font = 36.0f,
    .credits_value = {{1.0f, 0.5f}, {-36.0f, 0.0f}, {280.0f, 80.0f}, {1.0f, 0.5f}},
    .credits_value_font = 54.0f,
};

void build_main_menu_ui(engine::world& w, level_select& menu) {
    constexpr const main_menu_layout& l = main_layout;
    auto& canvas = add_canvas(w, "main_menu_canvas");
    add_save_notice(canvas);

    auto& title = add_group(canvas, "title_block", l.title_block);
    add_label(title, "game_title", "STARWARD", l.title, l.title_font, colours::text,
              engine::text_label::alignment::middle_left);
    add_label(title, "game_subtitle", "Pirates hold the outer lanes. Take them back.", l.subtitle,
              l.subtitle_font, colours::muted, engine::text_label::alignment::middle_left);

    // The five buttons, top to bottom. Each runs one operation of the menu component.
    struct entry {
        const char* name;
        const char* caption;
        const char* operation;
        button_style style;
    };
    const entry entries[] = {
        {"start_button", "PLAY", "start_level_1", {}},
        {"mission_select_button", "MISSIONS", "select_levels", secondary_button()},
        {"hangar_button", "HANGAR", "load_out", secondary_button()},
        {"settings_button", "SETTINGS", "settings", secondary_button()},
        {"quit_button", "QUIT", "exit_game", secondary_button()},
    };
    auto& column = add_group(canvas, "menu_buttons", l.buttons);
    engine::scene_object* direct_start = nullptr;
    float y = 0.0f;
    for (const entry& e : entries) {
        auto b = add_button(column, e.name, e.caption,
                            {{0.0f, 1.0f}, {0.0f, y}, {l.button_width, button_height}, {0.0f, 1.0f}},
                            engine::call_action(menu, e.operation), e.style);
        if (std::string(e.name) == "start_button") {
            // The direct start replays the stored mission; say which one.
            direct_start = b.object;
            b.caption->font_size = l.play_font;
            menu.start_caption = b.caption;
            menu.mission_count = mission_count;
        }
        y -= button_height + l.button_gap;
    }

    // The balance, bottom right.
    auto& credits = add_panel(canvas, "credits_panel", l.credits, colours::panel, 22.0f);
    add_label(credits.object(), "credits_caption", "CREDITS", l.credits_caption, l.credits_caption_font,
              colours::muted, engine::text_label::alignment::middle_left);
    auto& balance = add_label(credits.object(), "credits_value", "", l.credits_value, l.credits_value_font,
                              colours::gold, engine::text_label::alignment::middle_right);
    credits.object().add_component<frame_hook>().run =
        [label = engine::ref<engine::text_label>(&balance)](engine::world& world) {
            if (label) label->text = std::to_string(world.store().read_int(keys::user_price));
        };
    // Keys and gamepad: the direct start has the focus; Escape / B quits.
    add_focus_scope(canvas, direct_start, engine::call_action(menu, "exit_game"));
}

}  // namespace

void build_main_menu(engine::world& w) {
    auto& menu_object = w.create_object("main_menu");
    auto& menu = menu_object.add_component<level_select>();
    add_menu_sound_manager(w);
    add_menu_music(w);
    build_main_menu_space(w, menu);
    build_main_menu_ui(w, menu);
    apply_master_volume(w);
}

}  // namespace game
