// starward: the game, and its headless runner for tests, bots and benchmarks.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <exception>
#include <string>

#include "app/runner.h"

namespace {

// Splits "KEY=VALUE"; the key must be non-empty and the value parse completely.
template <class T>
bool split_pref(const std::string& text, std::string& key, T& value) {
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    key = text.substr(0, eq);
    const std::string v = text.substr(eq + 1);
    const auto result = std::from_chars(v.data(), v.data() + v.size(), value);
    return !v.empty() && result.ec == std::errc() && result.ptr == v.data() + v.size();
}

}  // namespace

int main(int argc, char** argv) {
    starward::run_options opt;
    CLI::App app{"Starward, a 3D space shooter"};
    app.set_version_flag("--version", "starward " STARWARD_VERSION);
    std::vector<std::string> int_prefs, float_prefs;
    app.add_flag("--headless", opt.headless, "No window and no sound device; fixed frame length");
    app.add_option("--scene", opt.scene, "First scene")->capture_default_str();
    app.add_option("--seed", opt.seed, "Seed of the game's random generator")->capture_default_str();
    app.add_option("--save-dir", opt.save_dir, "Directory of the saved progress");
    app.add_option("--frames", opt.frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
    app.add_option("--seconds", opt.seconds, "Stop after this many seconds of unscaled time")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--log", opt.log_file, "Also write the debug log to this file");
    app.add_option("--script", opt.script_file, "Timed input script");
    app.add_option("--dump-state", opt.dump_state, "Write the game state as JSON at exit");
    app.add_flag("--dump-objects", opt.dump_objects, "Include every scene object in the state dump");
    app.add_option("--screenshot", opt.screenshot, "Save the last frame as a PNG");
    app.add_option("--fps", opt.fps, "Frames per second of a headless run")->check(CLI::Range(1, 1000))
        ->capture_default_str();
    app.add_option("--record", opt.record_file, "Record every input and frame length of the run to a file");
    app.add_option("--replay", opt.replay_file, "Replay a recording frame for frame")->excludes("--script");
    app.add_option("--hash-every", opt.hash_every, "Print the state hash every N physics steps")
        ->check(CLI::NonNegativeNumber);
    app.add_flag("--bot", opt.bot, "Let the autopilot fly the match");
    app.add_flag("--campaign", opt.campaign,
                 "Play mission after mission through the menus and the hangar, with the autopilot");
    app.add_option("--history", opt.history,
                   "Keep only about the last N log lines and sound plays in memory (0: all; a window keeps 2000)");
    app.add_option("--report-every", opt.report_every,
                   "Print the scene and resident memory every S seconds of unscaled time (soak runs)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--pref", int_prefs, "KEY=INT written to the store before the first scene");
    app.add_option("--pref-float", float_prefs, "KEY=FLOAT written to the store before the first scene");
    app.add_option("--data-dir", opt.data_dir,
                   "Folder of the designer data (default: share/starward/data beside the game's bin folder)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? starward::exit_ok : starward::exit_bad_input;
    }
    for (const auto& p : int_prefs) {
        std::string key;
        int value = 0;
        if (!split_pref(p, key, value)) {
            std::fprintf(stderr, "starward: --pref expects KEY=INT, got \"%s\"\n", p.c_str());
            return starward::exit_bad_input;
        }
        opt.int_prefs.emplace_back(key, value);
    }
    for (const auto& p : float_prefs) {
        std::string key;
        float value = 0;
        if (!split_pref(p, key, value)) {
            std::fprintf(stderr, "starward: --pref-float expects KEY=FLOAT, got \"%s\"\n", p.c_str());
            return starward::exit_bad_input;
        }
        opt.float_prefs.emplace_back(key, value);
    }
    try {
        return starward::run(opt);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "starward: internal error: %s\n", e.what());
        return starward::exit_internal_error;
    }
}
