/*
 * Seeds the starting progress behind a first_time gate, and resets by reopening that gate and
 * clearing the owned flags.
 */
#include "game/core/saved_progress.h"

namespace game {

bool seed_first_launch(engine::key_value_store& store) {
    if (store.read_int(keys::first_time) != 0) return false;
    store.write_int(keys::unlocked_level, 0);
    // Closes the gate: the next call returns at the check above.
    store.write_int(keys::first_time, 1);
    store.write_int(keys::user_price, 2000);
    store.write_int(keys::ship_index, 0);
    store.write_float(keys::ship_endurance_capacity, 0.015f);
    store.write_int(keys::current_bullet_index, 0);
    store.write_int(keys::level_no, 1);
    store.write_int(keys::pirate_score, 200);
    store.write_int(keys::mission_reward, 1000);
    return true;
}

void reset_saved_progress(engine::key_value_store& store, const std::vector<std::string>& saved_bullet_names,
                          const std::vector<std::string>& saved_ship_names) {
    store.write_int(keys::button_type, 0);
    store.write_int(keys::first_time, 0);
    // Seeding does not touch the owned flags, so they have to be cleared here.
    for (const auto& name : saved_bullet_names) store.write_int(name, 0);
    for (const auto& name : saved_ship_names) store.write_int(name, 0);
}

}  // namespace game
