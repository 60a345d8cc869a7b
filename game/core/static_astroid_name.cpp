/*
 * Defines the shared match variables and registers each with a pair of functions, one that reads
 * it as JSON and one that puts its start value back. Registration runs as a side effect of
 * initialising a constant, so no other code has to call it. The variables are defined above that
 * constant and are therefore initialised before it.
 */
#include "game/core/static_astroid_name.h"

#include "game/core/game_statics.h"

namespace game {

std::string static_astroid_name::name_of_astroid;
int static_astroid_name::hit_count_astroid = 0;
int static_astroid_name::count_to_destroy = 5;
std::string static_astroid_name::current_locked_ship;
std::vector<std::string> static_astroid_name::current_locked_ship_list;
bool static_astroid_name::ship_destroyed = false;
bool static_astroid_name::ship_boosted = false;
float static_astroid_name::damage_given_by_user = 0.0f;
int static_astroid_name::destoy_for_win = 0;

namespace {

// Lists the statics in the runner's state dump, in declaration order, with their start values.
[[maybe_unused]] const bool registered = [] {
    using s = static_astroid_name;
    // Both lambdas capture nothing and reach the variable through the class, so they see its value
    // at the time of the call.
    register_static(
        "name_of_astroid", [] { return nlohmann::json(s::name_of_astroid); }, [] { s::name_of_astroid.clear(); });
    register_static(
        "hit_count_astroid", [] { return nlohmann::json(s::hit_count_astroid); }, [] { s::hit_count_astroid = 0; });
    // The 5 repeats the initial value in the definition above; change both together, or a reset
    // would differ from a fresh start.
    register_static(
        "count_to_destroy", [] { return nlohmann::json(s::count_to_destroy); }, [] { s::count_to_destroy = 5; });
    register_static(
        "current_locked_ship", [] { return nlohmann::json(s::current_locked_ship); }, [] { s::current_locked_ship.clear(); });
    register_static(
        "current_locked_ship_list", [] { return nlohmann::json(s::current_locked_ship_list); }, [] { s::current_locked_ship_list.clear(); });
    register_static(
        "ship_destroyed", [] { return nlohmann::json(s::ship_destroyed); }, [] { s::ship_destroyed = false; });
    register_static(
        "ship_boosted", [] { return nlohmann::json(s::ship_boosted); }, [] { s::ship_boosted = false; });
    register_static(
        "damage_given_by_user", [] { return nlohmann::json(s::damage_given_by_user); }, [] { s::damage_given_by_user = 0.0f; });
    register_static(
        "destoy_for_win", [] { return nlohmann::json(s::destoy_for_win); }, [] { s::destoy_for_win = 0; });
    // The value itself is unused; the initialiser just needs a result.
    return true;
}();

}  // namespace

}  // namespace game
