#include "game/match/herd_manager.h"

#include <cstddef>

#include "engine/core/world.h"
#include "game/core/static_astroid_name.h"

namespace game {

namespace {

constexpr float reach_distance = 1000.0f;
constexpr float check_interval = 0.5f;

void set_active_at(const std::vector<engine::object_ref>& list, std::size_t i, bool active) {
    if (i < list.size() && list[i]) list[i]->set_active(active);
}

}  // namespace

herd_manager::herd_manager() {
    bind_call<herd_manager>("update_status", &herd_manager::update_status);
}

void herd_manager::on_start() {
    player_ship = world().find("ship_child");
    set_active_at(all_way_points, 0, true);
    set_active_at(tracker_objects, 0, true);
    static_astroid_name::destoy_for_win = total_win_ship_count;
    update_status();
}

void herd_manager::update_status() {
    const auto w = static_cast<std::size_t>(way_point_iterator);
    engine::scene_object* point = w < all_way_points.size() ? all_way_points[w].get() : nullptr;
    // Without a ship or a way point there is nothing to reach; the check keeps running.
    if (point && player_ship &&
        engine::distance(point->transform().position(), player_ship->transform().position()) <
            reach_distance) {
        set_active_at(all_way_points, w, false);
        set_active_at(all_herds, w, true);
        set_active_at(tracker_objects, w, false);
        // At most one way point per check; the last one stays current.
        if (w + 1 < all_way_points.size()) {
            way_point_iterator = static_cast<int>(w + 1);
            set_active_at(all_way_points, w + 1, true);
            set_active_at(tracker_objects, w + 1, true);
        }
    }
    schedule("update_status", check_interval);
}

}  // namespace game
