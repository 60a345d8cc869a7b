#include "game/match/in_game_settings.h"

#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/core/saved_progress.h"
#include "game/ship/camera_shake.h"

namespace game {

void in_game_settings::game_over_operation() {
    for (auto& o : disable_object_at_over)
        if (o) o->set_active(false);
    for (auto& o : enable_object_at_over)
        if (o) o->set_active(true);
    shake_camera_once(world(), 1.3f, 1.0f);
    if (cameraAnimator) cameraAnimator->set_bool("speed_active", false);
    start_routine(enable_game_object_with_delay(game_over_button_groups, 1.2f));
}

engine::routine in_game_settings::enable_game_object_with_delay(engine::object_ref gamobj, float delay_time) {
    co_await engine::wait_seconds{delay_time};
    auto& store = world().store();
    const int p = store.read_int(keys::pirate_score);
    const int n = initial_pirate_count;
    const int r = store.read_int(keys::mission_reward);
    const int total = r + p * n;
    store.write_int(keys::user_price, store.read_int(keys::user_price) + total);
    if (gamobj) gamobj->set_active(true);
}

}  // namespace game
