#include "game/hud/lockon_enemies.h"

#include <algorithm>
#include <cstddef>

#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/core/player_options.h"
#include "game/core/saved_progress.h"
#include "game/core/static_astroid_name.h"
#include "game/hud/hud_palette.h"

namespace game {

namespace {

constexpr float crosshair_alpha = 0.4f;

engine::color with_alpha(engine::color c) {
    c.a = crosshair_alpha;
    return c;
}
constexpr float start_delay = 3.0f;
constexpr float list_check_interval = 1.0f;
constexpr float follow_factor = 0.08f;
// A pirate's screen area sits this many levels below the object holding its body.
constexpr int area_depth = 4;

}  // namespace

lockon_enemies::lockon_enemies() {
    bind_call<lockon_enemies>("keep_checking_if_list_is_zero",
                              &lockon_enemies::keep_checking_if_list_is_zero);
}

void lockon_enemies::on_start() {
    start_routine(LateStart(start_delay));
    keep_checking_if_list_is_zero();
}

engine::routine lockon_enemies::LateStart(float wait_time) {
    co_await engine::wait_seconds{wait_time};
    const int layout = world().store().read_int(keys::button_type);
    if (layout >= 0 && static_cast<std::size_t>(layout) < all_joy_child_handle.size()) {
        joy_child_handle = all_joy_child_handle[static_cast<std::size_t>(layout)];
    } else if (!all_joy_child_handle.empty()) {
        world().log().write("lockon_enemies: saved \"button_type\" " + std::to_string(layout) +
                            " has no joystick knob; using layout 0");
        joy_child_handle = all_joy_child_handle.front();
    }
    enable_update = true;
}

void lockon_enemies::keep_checking_if_list_is_zero() {
    // Only ever turns the crosshair green; red comes from a new lock alone.
    if (static_astroid_name::current_locked_ship_list.empty()) set_color(false);
    schedule("keep_checking_if_list_is_zero", list_check_interval);
}

void lockon_enemies::on_physics_step() {
    if (!enable_update || !joy_child_handle) return;
    auto& p = transform().local_position;
    p = engine::lerp(p, joy_child_handle->transform().local_position, follow_factor);
}

void lockon_enemies::on_trigger_enter_2d(engine::scene_object& other) {
    if (!enable_update) return;
    engine::scene_object* body = locked_body(other);
    if (!body) return;
    // The same pirate may be listed more than once; each overlap end takes one entry off.
    static_astroid_name::current_locked_ship_list.push_back(body->name);
    set_color(true);
}

void lockon_enemies::on_trigger_exit_2d(engine::scene_object& other) {
    if (!enable_update) return;
    engine::scene_object* body = locked_body(other);
    if (!body) return;
    auto& list = static_astroid_name::current_locked_ship_list;
    if (auto it = std::find(list.begin(), list.end(), body->name); it != list.end()) list.erase(it);
    // Green even if other pirates are still locked; the list keeps them.
    set_color(false);
}

engine::scene_object* lockon_enemies::locked_body(engine::scene_object& area) const {
    engine::scene_object* ancestor = &area;
    for (int i = 0; i < area_depth && ancestor; ++i) ancestor = ancestor->transform().parent();
    // An area placed too close to the root has no pirate above it.
    if (!ancestor) return nullptr;
    return GetChildWithName(*ancestor, first_half_child_object_name);
}

engine::scene_object* lockon_enemies::GetChildWithName(engine::scene_object& obj, const std::string& prefix) {
    for (engine::scene_object* child : obj.transform().children())
        if (child->name.starts_with(prefix)) return child;
    return nullptr;
}

void lockon_enemies::set_color(bool locked) {
    shows_locked = locked;
    has_colour = true;
    shown_palette = current_options(world()).hud_palette;
    const hud_palette& p = palette_for(shown_palette);
    temp_color = with_alpha(locked ? p.locked : p.unlocked);
    if (image) image->color = temp_color;
}

// A palette chosen on the pause panel shows at once, without waiting for the next lock.
void lockon_enemies::on_frame() {
    if (has_colour && current_options(world()).hud_palette != shown_palette) set_color(shows_locked);
}

}  // namespace game
