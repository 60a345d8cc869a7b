/*
 * Switches the boost on and off and keeps three ambience effects going: chase points from the
 * object pool, light camera shakes and electric bolts. Each effect does its work once and then
 * schedules itself by name after a random delay, so a single call from the start-up routine keeps
 * it running. The boost works through the shared speed, which the flight code turns into velocity
 * at the next physics step.
 */
#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/core/audio_manager.h"
#include "game/core/camera_shake.h"
#include "game/core/object_pooler.h"
#include "game/core/saved_progress.h"
#include "game/core/static_astroid_name.h"
#include "game/ship/ship_controller.h"

namespace game {

namespace {

constexpr float boost_factor = 20.0f;
constexpr float boost_shake_magnitude = 0.4f;

// Whole degrees from 0 to 359 about each axis.
engine::quat random_whole_degree_rotation(engine::random_generator& random) {
    const int x = random.range(0, 360);
    const int y = random.range(0, 360);
    const int z = random.range(0, 360);
    return engine::euler(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

}  // namespace

void ship_controller::speed_up_from_ui() {
    // While a turn-around zone has the boost locked, a press changes nothing in either direction,
    // so a boost that is already on stays on.
    if (!enable_speed_up_from_ui) return;
    // The sound, shake and shared-flag changes run once per listed button, as the
    // buttons are walked; with no buttons listed they do not happen at all.
    for (auto& button : disable_shoot_buttons) {
        if (if_speed_increased) {
            if (button) button->set_active(true);
            change_sound_volume(world(), "level_music", 0.4f);
            change_sound_volume(world(), "boosting", 0.0f);
            if (CameraShake* shake = find_camera_shake(world())) shake->stop_shake();
            static_astroid_name::ship_boosted = false;
        } else {
            if (button) button->set_active(false);
            change_sound_volume(world(), "boosting", 1.0f);
            change_sound_volume(world(), "level_music", 0.2f);
            if (CameraShake* shake = find_camera_shake(world())) {
                shake->stop_shake();
                shake->start_shake(boost_shake_magnitude);
            }
            static_astroid_name::ship_boosted = true;
        }
    }
    auto& store = world().store();
    // The flag still holds the state from before the press, because it is flipped below, after the
    // walk; otherwise the second button would undo what the first one did.
    if (if_speed_increased) {
        // Back to the speed recorded at start-up, not the one before the press.
        speed = increase_speed;
        if_speed_increased = false;
        if (camera_animator) camera_animator->set_bool("speed_active", false);
        store.write_int(keys::boosted, 0);
    } else {
        // With a start-up speed of 150 this gives 3000.
        speed = speed * boost_factor;
        if (camera_animator) camera_animator->set_bool("speed_active", true);
        if_speed_increased = true;
        store.write_int(keys::boosted, 1);
    }
}

void ship_controller::if_speed_incrase_false_maker() {
    if_speed_increased = false;
}

void ship_controller::chase_point_drop() {
    auto& random = world().random();
    const engine::quat rotation = random_whole_degree_rotation(random);
    // The upper bound is exclusive, so the spot is 0 or 1 and entries past the second are not
    // used. If the spot is missing, nothing is dropped but the next drop is still scheduled.
    const auto spot = static_cast<std::size_t>(random.range(0, 2));
    objectPooler = ObjectPooler::Instance;
    if (objectPooler && spot < instantate_chase_points.size() && instantate_chase_points[spot])
        objectPooler->SpawnFromPool("chase_points", instantate_chase_points[spot]->transform().position(),
                                    rotation);
    // Waits 5, 6, 7 or 8 whole seconds.
    schedule("chase_point_drop", static_cast<float>(random.range(5, 9)));
}

void ship_controller::keep_shaking_frequently() {
    auto& random = world().random();
    shake_camera_once(world(), 0.4f, random.range(0.01f, 0.2f));
    schedule("keep_shaking_frequently", static_cast<float>(random.range(3, 8)));
}

void ship_controller::instantiate_electric_thunder() {
    auto& random = world().random();
    const engine::quat rotation = random_whole_degree_rotation(random);
    if (electric_bolt && electric_bolt_point) {
        auto& bolt =
            world().instantiate(electric_bolt, electric_bolt_point->transform().position(), rotation);
        // Five seconds is shorter than the smallest gap of 9 between bolts, so one bolt is gone
        // before this loop makes the next.
        world().destroy(bolt, 5.0f);
    }
    schedule("instantiate_electric_thunder", static_cast<float>(random.range(9, 20)));
}

}  // namespace game
