#include "app/runner.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/frontend.h"
#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/script/input_script.h"
#include "engine/store/store.h"
#include "game/core/game_statics.h"
#include "game/scenes/scenes.h"

namespace starward {

namespace {

using nlohmann::json;

json vec_json(const engine::vec3& v) { return json::array({v.x, v.y, v.z}); }

json state_json(engine::world& w, bool with_objects) {
    json out;
    out["scene"] = w.scene_name();
    out["frames"] = w.frame_count();
    out["physics_steps"] = w.physics_step_count();
    out["unscaled_time"] = w.unscaled_time();
    out["game_time"] = w.game_time();
    out["time_scale"] = w.time_scale();
    json ints = json::object(), floats = json::object();
    for (const auto& [k, v] : w.store().all_ints()) ints[k] = v;
    for (const auto& [k, v] : w.store().all_floats()) floats[k] = v;
    out["prefs"] = {{"int", ints}, {"float", floats}};
    out["log"] = w.log().lines();
    json sounds = json::array();
    for (const auto& s : w.audio().sound_log()) sounds.push_back({{"name", s.name}, {"time", s.time}});
    out["sounds"] = sounds;
    json loads = json::array();
    for (const auto& l : w.scene_loads()) loads.push_back({{"name", l.name}, {"time", l.time}});
    out["scene_loads"] = loads;
    out["statics"] = game::dump_statics();
    if (with_objects) {
        json objects = json::array();
        for (const auto& o : w.objects()) {
            json types = json::array();
            for (const auto& c : o->components()) types.push_back(std::string(c->type_name()));
            objects.push_back({{"name", o->name},
                               {"tag", o->tag},
                               {"active", o->active_in_hierarchy()},
                               {"position", vec_json(o->transform().position())},
                               {"components", types}});
        }
        out["objects"] = objects;
    }
    return out;
}

// Applies one scripted action to the world, before the frame it falls in.
void apply_action(engine::world& w, frontend& fe, const engine::script_action& a) {
    using kind = engine::script_action::kind;
    switch (a.what) {
        case kind::key: w.input().set_key(a.target, a.argument == "down"); break;
        case kind::button: fe.press_widget(w, a.target, a.argument); break;
        case kind::joystick: fe.set_joystick(w, a.x, a.y); break;
        case kind::scroll: fe.scroll_widget(w, a.target, a.x); break;
        case kind::call: {
            engine::component* c = w.find_component_by_type_name(a.target);
            if (!c)
                w.log().write("script line " + std::to_string(a.line) + ": no active " + a.target);
            else if (!c->call(a.argument))
                w.log().write("script line " + std::to_string(a.line) + ": " + a.target + " has no operation " +
                              a.argument);
            break;
        }
        case kind::load: w.load_scene(a.target); break;
        case kind::bot:
            if (!game::set_autopilot(w, a.argument == "on"))
                w.log().write("script line " + std::to_string(a.line) + ": this scene has no autopilot");
            break;
        case kind::quit: w.quit(); break;
    }
}

}  // namespace

int run(const run_options& opt) {
    game::register_scenes();
    if (!engine::scene_registry::find(opt.scene)) {
        std::fprintf(stderr, "starward: no scene named \"%s\"; scenes:", opt.scene.c_str());
        for (const auto& n : engine::scene_registry::names()) std::fprintf(stderr, " %s", n.c_str());
        std::fprintf(stderr, "\n");
        return exit_bad_input;
    }
    engine::input_script script;
    if (opt.script_file) {
        try {
            script = engine::load_input_script(*opt.script_file);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "starward: %s\n", e.what());
            return exit_bad_input;
        }
    }

    engine::world_config config;
    config.seed = opt.seed;
    auto w = std::make_unique<engine::world>(config);
    if (opt.log_file && !w->log().open_file(*opt.log_file)) {
        std::fprintf(stderr, "starward: cannot write the log file %s\n", opt.log_file->c_str());
        return exit_bad_input;
    }

    auto fe = make_frontend(opt);
    std::string problem;
    if (!fe->open(*w, problem)) {
        std::fprintf(stderr, "starward: %s\n", problem.c_str());
        return exit_bad_input;
    }
    game::install_game(*w);

    for (const auto& [key, value] : opt.int_prefs) w->store().write_int(key, value);
    for (const auto& [key, value] : opt.float_prefs) w->store().write_float(key, value);
    w->store().commit();

    w->load_scene_now(opt.scene);

    std::size_t next_action = 0;
    std::size_t next_frame_length = 0;
    const float fixed_frame = 1.0f / float(opt.fps);
    double elapsed = 0;  // unscaled seconds since the start, as the script counts them
    while (!w->quit_requested() && !fe->close_requested()) {
        if (opt.frames && (long long)w->frame_count() >= *opt.frames) break;
        if (opt.seconds && elapsed >= *opt.seconds - 1e-9) break;
        while (next_action < script.actions.size() && script.actions[next_action].time <= elapsed + 1e-9)
            apply_action(*w, *fe, script.actions[next_action++]);
        if (w->quit_requested()) break;
        float dt = fixed_frame;
        if (next_frame_length < script.frame_lengths.size())
            dt = script.frame_lengths[next_frame_length++];
        else if (!opt.headless)
            dt = fe->wait_for_frame();
        fe->poll(*w);
        w->advance(dt);
        elapsed += dt;
        fe->present(*w);
    }

    w->store().commit();
    int code = exit_ok;
    if (opt.screenshot && !fe->screenshot(*w, *opt.screenshot, problem)) {
        std::fprintf(stderr, "starward: %s\n", problem.c_str());
        code = exit_internal_error;
    }
    if (opt.dump_state) {
        std::ofstream out(*opt.dump_state);
        out << state_json(*w, opt.dump_objects).dump(2) << "\n";
        if (!out) {
            std::fprintf(stderr, "starward: cannot write the state dump %s\n", opt.dump_state->c_str());
            code = exit_internal_error;
        }
    }
    fe->close(*w);
    return code;
}

}  // namespace starward
