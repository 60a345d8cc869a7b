/*
 * Feeds a loaded script into a running game. The driver keeps two independent cursors, one over
 * the timed actions and one over the recorded frame lengths, and both only move forward. Due
 * actions pass one by one to apply_action, which records them where needed and then calls the
 * input state, the frontend or the world.
 */
#include "app/script_driver.h"

#include <string>

#include "app/frontend.h"
#include "app/recording.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "game/game.h"

namespace starward {

void script_driver::load(const std::string& path, const std::vector<std::string>& scenes) {
    path_ = path;
    script_ = engine::load_input_script(path, &scenes);
}

void script_driver::apply_due(engine::world& w, frontend& fe, double elapsed, recorder* rec) {
    // Stops at the first action not yet due, so the list has to be in time order. The small
    // tolerance covers rounding in summed frame lengths: an action at 0.1 still runs when elapsed
    // is 0.0999999999999. The cursor moves before the call, so an action that throws is not tried
    // again.
    while (next_action_ < script_.actions.size() && script_.actions[next_action_].time <= elapsed + 1e-9)
        apply_action(w, fe, script_.actions[next_action_++], rec, path_);
}

std::optional<float> script_driver::next_frame_length() {
    // Frame lengths are handed out once each; afterwards the result is empty and the caller needs
    // another source.
    if (frame_lengths_used_up()) return std::nullopt;
    return script_.frame_lengths[next_frame_++];
}

// A null rec records nothing. Actions recorded as they stand are written before they are applied,
// so they appear ahead of the events they cause.
void apply_action(engine::world& w, frontend& fe, const engine::script_action& a, recorder* rec,
                  const std::string& file) {
    // Always throws, so the code after a failed check, such as the use of c below, is not reached
    // with a null pointer.
    const auto fail = [&](const std::string& problem) { throw engine::script_error(file, a.line, problem); };
    using kind = engine::script_action::kind;
    // Actions that feed the input state are recorded as the raw events they cause.
    if (rec && a.what != kind::key && a.what != kind::button && a.what != kind::scroll &&
        a.what != kind::pointer && a.what != kind::axis && a.what != kind::focus)
        rec->action(a);
    switch (a.what) {
        // An argument other than "down" or "move" lifts the pointer.
        case kind::pointer:
            if (a.argument == "down")
                w.input().pointer_down(a.pointer_id, {a.x, a.y});
            else if (a.argument == "move")
                w.input().pointer_move(a.pointer_id, {a.x, a.y});
            else
                w.input().pointer_up(a.pointer_id);
            break;
        case kind::axis:
            w.input().set_raw_axis(a.target, a.x);
            break;
        case kind::key:
            w.input().set_key(a.target, a.argument == "down");
            break;
        case kind::button:
            if (const std::string problem = fe.press_widget(w, a.target, a.argument); !problem.empty())
                fail(problem);
            break;
        case kind::joystick:
            fe.set_joystick(w, a.x, a.y);
            break;
        case kind::scroll:
            if (const std::string problem = fe.scroll_widget(w, a.target, a.x); !problem.empty())
                fail(problem);
            break;
        case kind::call: {
            engine::component* c = w.find_component_by_type_name(a.target);
            if (!c) fail("no active component " + a.target);
            // The component reports an unknown operation by returning false, which ends the script
            // with an error.
            if (!c->call(a.argument)) fail(a.target + " has no operation " + a.argument);
            break;
        }
        case kind::load:
            // Scripts are checked against the registered scenes when read; this guards a
            // script made by hand in code.
            if (!engine::scene_registry::find(a.target)) fail("no scene named \"" + a.target + "\"");
            w.load_scene(a.target);
            break;
        case kind::bot:
            // A scene without an autopilot is only logged, unlike the missing names above, so the
            // script goes on.
            if (!game::set_autopilot(w, a.argument == "on"))
                w.log().write("script line " + std::to_string(a.line) + ": this scene has no autopilot");
            break;
        case kind::focus:
            w.input().on_focus_changed(a.argument == "on");
            break;
        case kind::quit:
            w.quit();
            break;
    }
}

}  // namespace starward
