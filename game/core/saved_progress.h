// The keys of the saved progress in the settings store, and the two operations that
// write many of them at once: the first-launch seeding (main menu) and the game reset
// (settings screen). Menus and match talk to each other only through these keys.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/store.h"

namespace game::keys {

// Integer keys unless marked float.
inline constexpr std::string_view first_time = "first_time";
inline constexpr std::string_view unlocked_level = "unlocked_level";
inline constexpr std::string_view user_price = "user_price";
inline constexpr std::string_view ship_index = "ship_index";
inline constexpr std::string_view ship_endurance_capacity = "ship_endurance_capacity";  // float
inline constexpr std::string_view current_bullet_index = "current_bullet_index";
inline constexpr std::string_view level_no = "level_no";
inline constexpr std::string_view pirate_score = "pirate_score";
inline constexpr std::string_view mission_reward = "mission_reward";
inline constexpr std::string_view button_type = "button_type";
inline constexpr std::string_view weapon_index = "weapon_index";
inline constexpr std::string_view boosted = "boosted";

}  // namespace game::keys

namespace game {

// Writes the first-launch values while "first_time" reads 0; does nothing otherwise.
// Returns whether it wrote them.
bool seed_first_launch(engine::key_value_store& store);

// "button_type" and "first_time" back to 0 and every owned flag of the two lists cleared,
// weapons first. The other keys are seeded again at the next start of the main menu.
void reset_saved_progress(engine::key_value_store& store, const std::vector<std::string>& saved_bullet_names,
                          const std::vector<std::string>& saved_ship_names);

}  // namespace game
