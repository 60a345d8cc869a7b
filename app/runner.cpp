#include "app/runner.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/frontend.h"
#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/data/data_file.h"
#include "game/scenes/game_data.h"
#include "engine/input/input.h"
#include "engine/render/render_test_scene.h"
#include "engine/script/input_script.h"
#include "engine/store/sqlite_store.h"
#include "engine/store/store.h"
#include "engine/widgets/widget_system.h"
#include "game/core/game_statics.h"
#include "game/scenes/campaign.h"
#include "game/scenes/scenes.h"

namespace starward {

namespace {

using nlohmann::json;

json vec_json(const engine::vec3& v) { return json::array({v.x, v.y, v.z}); }

json state_json(engine::world& w, bool with_objects) {
    json out;
    char hash[24];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(state_hash(w)));
    out["state_hash"] = hash;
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
    out["log_dropped"] = w.log().dropped();
    out["sounds_dropped"] = w.audio().sound_log_dropped();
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
                               {"tag", o->tag.str()},
                               {"active", o->active_in_hierarchy()},
                               {"position", vec_json(o->transform().position())},
                               {"components", types}});
        }
        out["objects"] = objects;
    }
    return out;
}

// FNV-1a, 64 bit: small, stable across compilers and libraries.
struct fnv_hash {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
    }
    void text(const std::string& s) {
        bytes(s.data(), s.size());
        bytes("", 1);
    }
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
};

// Writes the run's raw inputs and frame lengths as a replayable script.
class recorder {
public:
    explicit recorder(std::ofstream out) : out_(std::move(out)) {}
    // The start of the run: seed, first scene and the prefs given on the command line, so
    // a replay from the same save starts where the recording did.
    void header(const run_options& opt) {
        out_ << "# starward recording seed=" << opt.seed << " scene=" << opt.scene << "\n";
        for (const auto& [k, v] : opt.int_prefs) out_ << "# pref " << k << "=" << v << "\n";
        char f[32];
        for (const auto& [k, v] : opt.float_prefs) {
            std::snprintf(f, sizeof f, "%.9g", v);
            out_ << "# pref-float " << k << "=" << f << "\n";
        }
    }
    void action(const engine::script_action& a) { out_ << engine::format_action(a) << "\n"; }
    void event(double time, const engine::input_event& e) {
        engine::script_action a;
        a.time = time;
        using k = engine::input_event::kind;
        switch (e.what) {
            case k::key:
                a.what = engine::script_action::kind::key;
                a.target = e.name;
                a.argument = e.value != 0 ? "down" : "up";
                break;
            case k::pointer_down:
            case k::pointer_move:
            case k::pointer_up:
                a.what = engine::script_action::kind::pointer;
                a.pointer_id = e.id;
                a.argument = e.what == k::pointer_down ? "down" : e.what == k::pointer_move ? "move" : "up";
                a.x = e.position.x;
                a.y = e.position.y;
                break;
            case k::axis:
                a.what = engine::script_action::kind::axis;
                a.target = e.name;
                a.x = e.value;
                break;
        }
        action(a);
    }
    void frame(float dt) {
        char line[48];
        std::snprintf(line, sizeof line, "frame %.9g\n", dt);
        out_ << line;
    }
    bool good() const { return bool(out_); }

private:
    std::ofstream out_;
};

// Reads the header of a recording: "key=value" words of its first line and the prefs of
// the "# pref" lines after it. False with a message for a malformed header.
bool read_recording_header(const std::string& path, run_options& opt, std::string& problem) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line) || !line.starts_with("# starward recording")) return true;
    std::istringstream words(line.substr(20));
    std::string word;
    while (words >> word) {
        if (word.starts_with("seed=")) {
            const std::string v = word.substr(5);
            const auto r = std::from_chars(v.data(), v.data() + v.size(), opt.seed);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size()) {
                problem = path + ": line 1: bad seed \"" + v + "\"";
                return false;
            }
        }
        if (word.starts_with("scene=")) opt.scene = word.substr(6);
    }
    int line_no = 1;
    while (std::getline(in, line)) {
        ++line_no;
        const bool is_int = line.starts_with("# pref ");
        const bool is_float = line.starts_with("# pref-float ");
        if (!is_int && !is_float) break;
        const std::string kv = line.substr(is_int ? 7 : 13);
        const auto eq = kv.find('=');
        const std::string key = eq == std::string::npos ? "" : kv.substr(0, eq);
        const std::string v = eq == std::string::npos ? "" : kv.substr(eq + 1);
        bool ok = !key.empty() && !v.empty();
        if (ok && is_int) {
            int value = 0;
            const auto r = std::from_chars(v.data(), v.data() + v.size(), value);
            ok = r.ec == std::errc() && r.ptr == v.data() + v.size();
            if (ok) opt.int_prefs.emplace_back(key, value);
        } else if (ok) {
            float value = 0;
            const auto r = std::from_chars(v.data(), v.data() + v.size(), value);
            ok = r.ec == std::errc() && r.ptr == v.data() + v.size();
            if (ok) opt.float_prefs.emplace_back(key, value);
        }
        if (!ok) {
            problem = path + ": line " + std::to_string(line_no) + ": expected \"# pref KEY=VALUE\"";
            return false;
        }
    }
    return true;
}

// Applies one scripted action to the world, before the frame it falls in.
void apply_action(engine::world& w, frontend& fe, const engine::script_action& a, recorder* rec) {
    using kind = engine::script_action::kind;
    // Actions that feed the input state are recorded as the raw events they cause.
    if (rec && a.what != kind::key && a.what != kind::button && a.what != kind::scroll && a.what != kind::pointer &&
        a.what != kind::axis)
        rec->action(a);
    switch (a.what) {
        case kind::pointer:
            if (a.argument == "down")
                w.input().pointer_down(a.pointer_id, {a.x, a.y});
            else if (a.argument == "move")
                w.input().pointer_move(a.pointer_id, {a.x, a.y});
            else
                w.input().pointer_up(a.pointer_id);
            break;
        case kind::axis: w.input().set_raw_axis(a.target, a.x); break;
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

// Resident memory of this process in KiB, from /proc (0 where there is none).
long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

}  // namespace

std::uint64_t state_hash(engine::world& w) {
    fnv_hash h;
    h.text(w.scene_name());
    for (const auto& o : w.objects()) {
        h.text(o->name);
        h.value(o->active_self());
        const auto& t = o->transform();
        h.value(t.local_position);
        h.value(t.local_rotation);
        h.value(t.local_scale);
    }
    h.text(game::dump_statics().dump());
    for (const auto& [k, v] : w.store().all_ints()) {
        h.text(k);
        h.value(v);
    }
    for (const auto& [k, v] : w.store().all_floats()) {
        h.text(k);
        h.value(v);
    }
    h.value(w.random().state());
    h.value(w.random().increment());
    return h.h;
}

int run(const run_options& given) {
    run_options opt = given;
    if (opt.replay_file) {
        std::string problem;
        if (!read_recording_header(*opt.replay_file, opt, problem)) {
            std::fprintf(stderr, "starward: %s\n", problem.c_str());
            return exit_bad_input;
        }
    }
    engine::register_render_test_scene();
    game::register_scenes();
    if (!engine::scene_registry::find(opt.scene)) {
        std::fprintf(stderr, "starward: no scene named \"%s\"; scenes:", opt.scene.c_str());
        for (const auto& n : engine::scene_registry::names()) std::fprintf(stderr, " %s", n.c_str());
        std::fprintf(stderr, "\n");
        return exit_bad_input;
    }
    engine::input_script script;
    const auto& script_path = opt.replay_file ? opt.replay_file : opt.script_file;
    if (script_path) {
        try {
            script = engine::load_input_script(*script_path);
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

    // A game in a window may run for hours: it keeps only recent history in memory.
    const std::size_t history = opt.history > 0 ? opt.history : (opt.headless ? 0 : 2000);
    w->log().set_capacity(history);
    w->audio().set_sound_log_capacity(history);

    // The save outlives the world (the world commits at its end); its reports go to the
    // world's log until the world is about to go.
    engine::debug_log* report_log = &w->log();
    const auto save_dir = opt.save_dir ? std::filesystem::path(*opt.save_dir) : engine::default_save_dir();
    std::unique_ptr<engine::key_value_store> save = engine::open_save(save_dir, [&](const std::string& m) {
        if (report_log)
            report_log->write("save: " + m);
        else
            std::fprintf(stderr, "starward: save: %s\n", m.c_str());
    });
    w->set_store(save.get());
    struct save_closer {
        std::unique_ptr<engine::world>& world;
        std::unique_ptr<engine::key_value_store>& store;
        engine::debug_log*& log;
        ~save_closer() {
            if (world) world->store().commit();
            if (auto* s = dynamic_cast<engine::sqlite_store*>(store.get())) s->close();
            log = nullptr;
            world.reset();
        }
    } closer{w, save, report_log};

    auto fe = make_frontend(opt);
    std::string problem;
    if (!fe->open(*w, problem)) {
        std::fprintf(stderr, "starward: %s\n", problem.c_str());
        return exit_bad_input;
    }
    try {
        game::install_game(*w);
        (void)game::shipped_data();
    } catch (const engine::data_error& e) {
        std::fprintf(stderr, "starward: bad designer data: %s\n", e.what());
        return exit_bad_input;
    }

    for (const auto& [key, value] : opt.int_prefs) w->store().write_int(key, value);
    for (const auto& [key, value] : opt.float_prefs) w->store().write_float(key, value);
    w->store().commit();

    std::unique_ptr<recorder> rec;
    double elapsed = 0;  // unscaled seconds since the start, as the script counts them
    if (opt.record_file) {
        rec = std::make_unique<recorder>(std::ofstream(*opt.record_file));
        if (!rec->good()) {
            std::fprintf(stderr, "starward: cannot write the recording %s\n", opt.record_file->c_str());
            return exit_bad_input;
        }
        rec->header(opt);
        w->input().set_listener([&](const engine::input_event& e) { rec->event(elapsed, e); });
    }

    w->load_scene_now(opt.scene);
    if (opt.campaign) game::start_campaign(*w);
    if (opt.bot) {
        if (rec) {
            engine::script_action a;
            a.what = engine::script_action::kind::bot;
            a.argument = "on";
            rec->action(a);
        }
        if (!game::set_autopilot(*w, true)) w->log().write("the first scene has no autopilot");
    }

    std::size_t next_action = 0;
    std::size_t next_frame_length = 0;
    const float fixed_frame = 1.0f / float(opt.fps);
    std::uint64_t next_hash_step = opt.hash_every > 0 ? std::uint64_t(opt.hash_every) : 0;
    double next_report = opt.report_every;
    while (!w->quit_requested() && !fe->close_requested()) {
        if (opt.frames && (long long)w->frame_count() >= *opt.frames) break;
        if (opt.seconds && elapsed >= *opt.seconds - 1e-9) break;
        // A replay ends with its recording.
        if (opt.replay_file && next_frame_length >= script.frame_lengths.size()) break;
        while (next_action < script.actions.size() && script.actions[next_action].time <= elapsed + 1e-9)
            apply_action(*w, *fe, script.actions[next_action++], rec.get());
        if (w->quit_requested()) break;
        float dt = fixed_frame;
        if (next_frame_length < script.frame_lengths.size()) {
            dt = script.frame_lengths[next_frame_length++];
            if (!opt.headless) fe->wait_for_frame();
        } else if (!opt.headless) {
            dt = fe->wait_for_frame();
        }
        if (!opt.replay_file) fe->poll(*w);
        // Scripted presses and drags become pointer events, spread over frames.
        if (auto* ws = w->system<engine::widget_system>()) ws->feed_scripted_input(*w);
        if (rec) rec->frame(dt);
        w->advance(dt);
        elapsed += dt;
        if (next_hash_step > 0 && w->physics_step_count() >= next_hash_step) {
            std::printf("step %llu hash %016llx\n", static_cast<unsigned long long>(w->physics_step_count()),
                        static_cast<unsigned long long>(state_hash(*w)));
            while (next_hash_step <= w->physics_step_count()) next_hash_step += std::uint64_t(opt.hash_every);
        }
        if (opt.report_every > 0 && elapsed >= next_report - 1e-9) {
            std::error_code ec;
            const auto wal = std::filesystem::file_size(
                save_dir / (std::string(engine::save_file_name) + "-wal"), ec);
            std::printf("report time %.1f game_time %.1f scene %s rss_kib %ld objects %zu wal_bytes %llu\n", elapsed,
                        w->game_time(), w->scene_name().c_str(), resident_kib(), w->objects().size(),
                        ec ? 0ULL : static_cast<unsigned long long>(wal));
            std::fflush(stdout);
            next_report += opt.report_every;
        }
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
