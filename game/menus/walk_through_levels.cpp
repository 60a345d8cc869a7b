/*
 * Runs the mission select in two halves joined by member state. Each frame on_frame() reads the
 * snapped card's index from the store and caches that card's rewards; a button press then goes
 * through wave(), which decides from the cached index and the unlock level whether start_mission()
 * may run. Starting writes the mission's data to the store first and loads the match scene by a
 * delayed call, so the store is the only thing handed over here.
 */
#include "game/menus/walk_through_levels.h"

#include <cstdio>
#include <string>

#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/core/audio_manager.h"
#include "game/core/saved_progress.h"

namespace game {

namespace {

constexpr float menu_sky_exposure = 1.8f;
constexpr engine::color locked_color{1, 0, 0, 1};
// Missions after this one keep the rewards stored before them.
constexpr int last_mission_with_rewards = 12;
// Mission 13 clicks on every press; later missions never click.
constexpr int clicking_mission_without_position_check = 13;

}  // namespace

walk_through_levels::walk_through_levels() {
    bind_call<walk_through_levels>("wave_1", &walk_through_levels::wave_1);
    bind_call<walk_through_levels>("wave_2", &walk_through_levels::wave_2);
    bind_call<walk_through_levels>("wave_3", &walk_through_levels::wave_3);
    bind_call<walk_through_levels>("wave_4", &walk_through_levels::wave_4);
    bind_call<walk_through_levels>("wave_5", &walk_through_levels::wave_5);
    bind_call<walk_through_levels>("wave_6", &walk_through_levels::wave_6);
    bind_call<walk_through_levels>("wave_7", &walk_through_levels::wave_7);
    bind_call<walk_through_levels>("wave_8", &walk_through_levels::wave_8);
    bind_call<walk_through_levels>("wave_9", &walk_through_levels::wave_9);
    bind_call<walk_through_levels>("wave_10", &walk_through_levels::wave_10);
    bind_call<walk_through_levels>("wave_11", &walk_through_levels::wave_11);
    bind_call<walk_through_levels>("wave_12", &walk_through_levels::wave_12);
    bind_call<walk_through_levels>("wave_13", &walk_through_levels::wave_13);
    bind_call<walk_through_levels>("wave_14", &walk_through_levels::wave_14);
    bind_call<walk_through_levels>("wave_15", &walk_through_levels::wave_15);
    bind_call<walk_through_levels>("wave_16", &walk_through_levels::wave_16);
    bind_call<walk_through_levels>("wave_17", &walk_through_levels::wave_17);
    bind_call<walk_through_levels>("wave_18", &walk_through_levels::wave_18);
    bind_call<walk_through_levels>("back_to_menu", &walk_through_levels::back_to_menu);
    // These two names must match the strings passed to schedule(), which refers to the delayed
    // calls by name.
    bind_call<walk_through_levels>("load_the_scene", &walk_through_levels::load_the_scene);
    bind_call<walk_through_levels>("load_menu", &walk_through_levels::load_menu);
}

void walk_through_levels::on_start() {
    world().sky().set_float("_Exposure", menu_sky_exposure);
    // Read once, so a change to the stored level while this screen is open shows only after it
    // starts again.
    unlocked_levels = world().store().read_int(keys::unlocked_level);
    for (std::size_t i = 0; i < start_btn_texts.size(); ++i) {
        engine::text_label* label = start_btn_texts[i].get();
        if (!label) continue;
        // Card i is mission i + 1, so a stored level of 3 marks cards 0 to 3, missions 1 to 4, as
        // "Start".
        if (static_cast<int>(i) <= unlocked_levels) {
            label->text = "Start";  // keeps the colour the scene gave it
        } else {
            label->text = "Locked";
            label->color = locked_color;
        }
    }
}

void walk_through_levels::on_frame() {
    scroll_index = world().store().read_int(keys::weapon_index);
    // The hangar may have left an index beyond the cards; the rewards keep their last
    // values until the list snaps onto a card.
    const auto i = static_cast<std::size_t>(scroll_index);
    if (scroll_index >= 0 && i < level_bonus.size()) {
        reward = level_bonus[i];
        if (engine::text_label* label = level_reward.get()) {
            // Written only when it changes: the same text each frame would be a new string each frame.
            char text[48];
            // The fixed text takes 17 characters and a 32-bit int at most 11 with its sign, so 29
            // bytes with the terminator fit in the 48.
            std::snprintf(text, sizeof text, "Mission Reward : %d", reward);
            if (label->text != text) label->text = text;
        }
    }
    // Checked against its own length because the two reward lists are filled separately; past the
    // end of one, only that value stays as it was.
    if (scroll_index >= 0 && i < pirate_scores.size()) pirate_reward = pirate_scores[i];
}

// The rules differ by mission, deliberately: missions 1 to 12 start only from their own
// snapped card and click whenever it is snapped, locked or not; 13 to 18 start from any
// card; 13 clicks on every press and 14 to 18 never click.
void walk_through_levels::wave(int mission) {
    // Mission 5 sits on card 4 and, two lines down, needs a stored level of at least 4. Mission 1
    // is open whatever the store holds.
    const bool position_matches = scroll_index == mission - 1;
    const bool unlocked = mission == 1 || unlocked_levels >= mission - 1;
    if (mission <= last_mission_with_rewards) {
        // The cached rewards belong to the snapped card, so starting a mission from another card
        // would store the wrong amounts. Such a press does nothing and makes no sound.
        if (!position_matches) return;
        if (unlocked) start_mission(mission);
        play_sound(world(), "simple_click");
        return;
    }
    if (unlocked) start_mission(mission);
    if (mission == clicking_mission_without_position_check) play_sound(world(), "simple_click");
}

// Does not check the unlock level itself; wave() must have done so.
void walk_through_levels::start_mission(int mission) {
    engine::key_value_store& store = world().store();
    store.write_int(keys::level_no, mission);
    // From mission 13 on the pressed card need not be the snapped one, so the cached rewards may
    // belong to another card and are not written.
    if (mission <= last_mission_with_rewards) {
        store.write_int(keys::pirate_score, pirate_reward);
        store.write_int(keys::mission_reward, reward);
    }
    // The wait of invoke_time gives the loading animation time to show before the scene changes.
    // Without an animator the mission still starts, after the same delay.
    schedule("load_the_scene", invoke_time);
    if (scene_animator) scene_animator->set_bool("loading_screen", true);
}

// Leaves by the same delayed route as a mission start but writes nothing to the store, and works
// whichever card is snapped.
void walk_through_levels::back_to_menu() {
    if (scene_animator) scene_animator->set_bool("loading_screen", true);
    play_sound(world(), "simple_click");
    schedule("load_menu", invoke_time);
}

// Every mission opens this same scene; the number stored under keys::level_no beforehand is what
// tells them apart.
void walk_through_levels::load_the_scene() {
    world().load_scene("one_way");
}
void walk_through_levels::load_menu() {
    world().load_scene("main_menu");
}

// The bound calls take no argument, so each button has its own method that supplies the mission
// number, one more than its card's index. A new mission needs a method, a binding in the
// constructor and a look at the limits in wave().
void walk_through_levels::wave_1() {
    wave(1);
}
void walk_through_levels::wave_2() {
    wave(2);
}
void walk_through_levels::wave_3() {
    wave(3);
}
void walk_through_levels::wave_4() {
    wave(4);
}
void walk_through_levels::wave_5() {
    wave(5);
}
void walk_through_levels::wave_6() {
    wave(6);
}
void walk_through_levels::wave_7() {
    wave(7);
}
void walk_through_levels::wave_8() {
    wave(8);
}
void walk_through_levels::wave_9() {
    wave(9);
}
void walk_through_levels::wave_10() {
    wave(10);
}
void walk_through_levels::wave_11() {
    wave(11);
}
void walk_through_levels::wave_12() {
    wave(12);
}
void walk_through_levels::wave_13() {
    wave(13);
}
void walk_through_levels::wave_14() {
    wave(14);
}
void walk_through_levels::wave_15() {
    wave(15);
}
void walk_through_levels::wave_16() {
    wave(16);
}
void walk_through_levels::wave_17() {
    wave(17);
}
// The last card, index 17, needs a stored level of at least 17.
void walk_through_levels::wave_18() {
    wave(18);
}

}  // namespace game
