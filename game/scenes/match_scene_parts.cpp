/*
 * Per-frame and per-step helpers that tie the match's controls, HUD and view to the state of the
 * game. They do not call each other: each reads input, animator flags, tagged objects or a shared
 * counter and writes to sticks, labels, images, the camera or the sky. Their references are filled
 * in from outside and may be empty, so they are checked before use. Many write only when a value
 * changes. Escape and an upright screen follow the same rule for pausing: the pause button must be
 * visible and the pause panel must not.
 */
#include "game/scenes/match_scene_parts.h"

#include <cmath>

#include "engine/core/portable_math.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/store/store.h"
#include "game/core/static_astroid_name.h"
#include "game/enemies/enemy_ship_paths.h"
#include "game/environment/skybox_runtime_modify.h"
#include "game/hud/hud_geometry.h"
#include "game/match/in_game_settings.h"
#include "game/ship/ship_controller.h"

namespace game {

void desktop_controls::on_frame() {
    engine::input_state& in = world().input();
    const engine::vec2 axes{in.axis("Horizontal"), in.axis("Vertical")};
    engine::joystick* shown = nullptr;
    // Only the first active stick is driven by the keys, so the order of `sticks` decides when
    // several are shown.
    for (const auto& s : sticks)
        if (s && s->active_and_enabled()) {
            shown = s.get();
            break;
        }
    if (axes != engine::vec2(0.0f)) {
        // A thumb on the stick wins over the keys.
        if (shown && !shown->held()) {
            shown->set_deflection(axes);
            // Remembered so that the same stick is centred when the keys are let go, even if
            // another one is shown by then. A stick held by a thumb is left alone.
            driven_ = shown;
        }
    } else if (engine::joystick* driven = driven_.get()) {
        if (!driven->held()) driven->set_deflection(engine::vec2(0.0f));
        driven_.reset();
    }

    if (in.key_down("left shift"))
        if (ship_controller* s = ship.get()) s->speed_up_from_ui();
    if (in.key_down("escape"))
        if (in_game_settings* m = match.get()) {
            if (pause_panel && pause_panel->active_in_hierarchy())
                m->resume_the_game();
            else if (pause_button && pause_button->active_in_hierarchy())
                m->pause_the_game();
        }
}

void label_visibility::on_frame() {
    for (const entry& e : entries) {
        engine::scene_object* label = e.label.get();
        if (!label) continue;
        const engine::scene_object* tracked = e.tracked.get();
        const bool show = tracked && !tracked->destroyed() && tracked->active_in_hierarchy();
        // Compares first, so the label is switched only when the tracked object appears or goes.
        if (label->active_self() != show) label->set_active(show);
    }
}

void pirates_left_label::on_frame() {
    engine::text_label* l = label.get();
    if (!l) return;
    // The counter belongs to this match only once the mission's herd manager has set it.
    if (seconds_since_scene_load(world()) < 0.5) {
        l->text.clear();
        // No real count is negative, so this forces the text to be written again after the wait.
        shown_ = -1;
        return;
    }
    const int left = std::max(0, static_astroid_name::destoy_for_win);
    if (left == shown_ && !l->text.empty()) return;
    shown_ = left;
    l->text = "PIRATES LEFT  " + std::to_string(left);
}

void sky_exposure_dip::on_physics_step() {
    skybox_runtime_modify* s = sky.get();
    const engine::animator* a = animator.get();
    if (!s || !a) return;
    const float step = world().delta_time();
    if (a->get_bool("lower")) {
        // A dip starts from the normal exposure only when none is under way. If the flag returns
        // during the rise, the exposure falls on from where it is, without a jump.
        if (!s->set_exposure) s->exposure_value = normal;
        s->set_exposure = true;
        s->exposure_value = engine::move_towards(s->exposure_value, low, fall_per_second * step);
    } else if (s->set_exposure) {
        s->exposure_value = engine::move_towards(s->exposure_value, normal, rise_per_second * step);
        // Back at rest the sky keeps the exposure it has; nothing needs applying any more.
        if (s->exposure_value >= normal) s->set_exposure = false;
    }
}

void boost_view::on_frame() {
    const engine::animator* a = animator.get();
    if (!a) return;
    const bool on = a->get_bool("speed_active");
    if (engine::camera* cam = camera.get()) {
        const float goal = on ? boosted_fov : normal_fov;
        // Closes a share of the remaining gap each frame: 8 percent at 0.02 seconds. The cap at 1
        // keeps a frame longer than a quarter of a second from overshooting the goal.
        cam->field_of_view =
            engine::lerp(cam->field_of_view, goal, std::min(1.0f, 4.0f * world().delta_time()));
    }
    // The streaks are started and stopped only on a change; calling play every frame would keep
    // restarting the request.
    if (on != was_on_) {
        if (engine::particle_emitter* e = streaks.get()) {
            if (on)
                e->play();
            else
                e->stop();
        }
        was_on_ = on;
    }
}

void warning_blink::on_frame() {
    bool any = false;
    // Swings between 0 and 1 a little over twice a second, as 14 radians a second is about 2.2
    // cycles. All labels and the edge share it and so blink together.
    const float pulse = 0.5f + 0.5f * engine::portable::sin(static_cast<float>(world().game_time()) * 14.0f);
    for (std::size_t i = 0; i < animators.size(); ++i) {
        const engine::animator* a = animators[i].get();
        const bool blink = a && a->get_bool("blink");
        any = any || blink;
        // Label i belongs to animator i. An animator without a label still counts towards lighting
        // the edge.
        if (i < labels.size())
            if (engine::scene_object* l = labels[i].get()) {
                l->transform().local_scale = engine::vec3(blink ? 1.0f + 0.18f * pulse : 1.0f);
                if (auto* text = l->get_component<engine::text_label>())
                    text->font_size = blink ? warning_font : normal_font;
            }
    }
    if (engine::scene_object* e = edge.get()) {
        if (e->active_self() != any) e->set_active(any);
        if (any)
            for (engine::scene_object* strip : e->transform().children())
                if (auto* img = strip->get_component<engine::image>()) img->color.a = 0.25f + 0.45f * pulse;
    }
}

void pirate_markers::on_frame() {
    const engine::camera* cam = world().main_camera();
    // Markers are a fixed pool handed out from the front. Once it is used up, the remaining
    // pirates go unmarked this frame.
    std::size_t used = 0;
    if (cam) {
        const engine::vec3 eye = cam->transform().position();
        const engine::vec2 screen = world().screen_size();
        world().find_all_with_tag("enemy_ship", pirates_);
        for (engine::scene_object* p : pirates_) {
            if (used >= markers.size()) break;
            const engine::vec3 at = p->transform().position();
            if (engine::distance(at, eye) > range) continue;
            const engine::vec3 s = cam->world_to_screen(at);
            // A point behind the camera can still project to coordinates inside the screen, so the
            // depth has to be tested as well.
            if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x > screen.x || s.y > screen.y) continue;
            engine::scene_object* m = markers[used++].get();
            if (!m) continue;
            m->transform().set_position(engine::vec3(s.x, s.y, 1.0f));
            const auto* pilot = p->get_component<enemy_ship_paths>();
            const float size = pilot && pilot->boss_type ? boss_scale : 1.0f;
            m->transform().local_scale = engine::vec3(size, size, 1.0f);
            if (!m->active_self()) m->set_active(true);
        }
    }
    // Switches off the markers left over from earlier frames. Without a camera `used` stays 0, so
    // all of them are hidden.
    for (std::size_t i = used; i < markers.size(); ++i)
        if (engine::scene_object* m = markers[i].get(); m && m->active_self()) m->set_active(false);
}

void hide_after::on_frame() {
    if (seconds_since_scene_load(world()) >= seconds) object().set_active(false);
}

void turn_device_screen::on_frame() {
    const engine::vec2 size = world().screen_size();
    // A square screen does not count as upright.
    const bool upright = size.y > size.x;
    if (engine::scene_object* s = screen.get(); s && s->active_self() != upright) s->set_active(upright);
    if (!upright) return;
    const engine::scene_object* button = pause_button.get();
    const engine::scene_object* panel = pause_panel.get();
    // Checked every frame, so a player who resumes while the screen is still upright is paused
    // again.
    if (in_game_settings* m = match.get();
        m && button && button->active_in_hierarchy() && !(panel && panel->active_in_hierarchy()))
        m->pause_the_game();
}

void controls_overlay::on_start() {
    showing_ = world().store().read_int(controls_help_key) == 0;
    if (engine::scene_object* p = panel.get()) p->set_active(showing_);
    // Written as soon as the help appears, not when it closes, so leaving early does not bring it
    // back in the next match.
    if (showing_) world().store().write_int(controls_help_key, 1);
}

void controls_overlay::on_frame() {
    if (!showing_) return;
    bool any = false;
    for (const auto& [side, layout] : sides)
        if (engine::scene_object* s = side.get()) {
            const engine::scene_object* l = layout.get();
            const bool on = l && l->active_in_hierarchy();
            if (s->active_self() != on) s->set_active(on);
            any = any || on;
        }
    const engine::input_state& in = world().input();
    // A tap counts only while at least one side is showing, so a touch made before the controls
    // appear does not dismiss help nobody has seen. The time limit applies either way.
    const bool tapped = any && (in.touch_count() > 0 || in.mouse_button(0));
    if (seconds_since_scene_load(world()) < seconds && !tapped) return;
    showing_ = false;
    if (engine::scene_object* p = panel.get()) p->set_active(false);
}

// Taking the camera's own up vector keeps the bar level on the screen when the view rolls. With
// the bar at (0, 0, 10) and the eye at the origin, the target is (0, 0, 20), straight behind the
// bar.
void face_camera::on_frame() {
    if (const engine::camera* cam = world().main_camera()) {
        const engine::vec3 eye = cam->transform().position();
        // A world canvas faces along its -Z towards the viewer; look away from the eye.
        transform().look_at(2.0f * transform().position() - eye, cam->transform().up());
    }
}

}  // namespace game
