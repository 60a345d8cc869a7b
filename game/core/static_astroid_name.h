// The match state the components of the match scene share without holding references
// to each other: the repeat-hit counter of the rock-breaking rule, the lock list, the
// boost flag and the pirates still to destroy. Plain process-wide variables: they keep
// their values across scene loads and are never saved.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace game {

// Only the holder of the statics; an instance in a scene does nothing.
class static_astroid_name final : public engine::component {
public:
    // Name of the object the last counted player shot hit.
    static std::string name_of_astroid;
    // Consecutive hits on objects of that name, back to 0 when one breaks.
    static int hit_count_astroid;
    // An object breaks at the hit that takes hit_count_astroid above this.
    static int count_to_destroy;
    static std::string current_locked_ship;
    // Names of the locked pirates, in the order they entered the crosshair.
    static std::vector<std::string> current_locked_ship_list;
    // A pirate was destroyed and the sky has not yet reacted.
    static bool ship_destroyed;
    // The player ship is boosting: the weapons hold fire.
    static bool ship_boosted;
    static float damage_given_by_user;
    // Pirates still to destroy in the running mission; the match is won at exactly 0.
    static int destoy_for_win;
};

}  // namespace game
