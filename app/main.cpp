// starward: the game, and its headless runner for tests, bots and benchmarks.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "app/options_check.h"
#include "app/runner.h"
#include "engine/store/store.h"

namespace {

// True when all of `text` is one number of type T, in T's range (no sign on an unsigned
// type, no hex, no exponent on an integer; NaN and infinity are numbers here).
template <class T>
bool parse_all(const std::string& text, T& value) {
    // from_chars ignores the locale and skips neither leading spaces nor a plus sign, so " 5" and
    // "+5" fail. It stops at the first character that does not fit: "12x" yields 12 with the
    // pointer short of the end, which the last test below refuses.
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// A whole number of type T from min to max. CLI11's own conversion turns "-1" into the
// largest unsigned value and takes "0x10", so the text is checked first.
template <class T>
CLI::Validator whole_number(T min, T max) {
    // The lambda keeps its own copies of the limits and this text, because the validator is used
    // after this function has returned.
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    return CLI::Validator(
        [min, max, range](std::string& text) -> std::string {
            T v{};
            // CLI11 reads an empty result as accepted and other text as the error. With limits 1
            // and 1000, "1001" parses but fails the upper bound; "-1" for an unsigned type already
            // fails to parse.
            if (parse_all(text, v) && v >= min && v <= max) return "";
            return "expected a whole number from " + range + ", got \"" + text + "\"";
        },
        "in [" + std::to_string(min) + ", " + std::to_string(max) + "]");
}

// A finite number of seconds, zero or more (NaN would make a run that never ends).
CLI::Validator seconds_value() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double v = 0;
            // The parser accepts "nan" and "inf" as numbers, so finiteness needs its own test;
            // "2.5" and "0" pass.
            if (parse_all(text, v) && std::isfinite(v) && v >= 0) return "";
            return "expected a finite number of seconds, 0 or more, got \"" + text + "\"";
        },
        "finite, >= 0");
}

// Splits "KEY=VALUE"; the key must be non-empty and the value a finite number of type T.
template <class T>
bool split_pref(const std::string& text, std::string& key, T& value) {
    // The first equals sign splits the text: "a=3" gives key "a" and value 3, while "a=b=3" leaves
    // "b=3", which is no number. The key is written before the value is checked, so callers may
    // use it only when the result is true.
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    key = text.substr(0, eq);
    if (!parse_all(text.substr(eq + 1), value)) return false;
    // Integers have no NaN or infinity, so this test is compiled for floating-point types alone.
    if constexpr (std::is_floating_point_v<T>) return std::isfinite(value);
    return true;
}

// A --pref key the store would refuse is a bad option: said now, not midway through the run.
bool bad_pref_key(const char* option, const std::string& key) {
    // An empty answer means the store accepts the key. Otherwise the message is printed here, and
    // the caller only has to return the exit code.
    const std::string problem = engine::key_problem(key);
    if (problem.empty()) return false;
    std::fprintf(stderr, "starward: %s: bad key \"%s\": %s\n", option, engine::escaped_key(key).c_str(),
                 problem.c_str());
    return true;
}

// Turns the command line into run_options in stages: CLI11 parses and validates single values,
// then the window size, the prefs and the output paths are checked by hand. A failure at one of
// these stages returns exit_bad_input before the game is started. Options bound to an
// std::optional field stay empty when they are not given, which keeps "not given" apart from zero
// or an empty text.
int start(int argc, char** argv) {
    starward::run_options opt;
    CLI::App app{"Starward, a 3D space shooter"};
    app.set_version_flag("--version", "starward " STARWARD_VERSION);
    // Collected as plain text and split after the parse, since one argument carries both a key and
    // a value.
    std::vector<std::string> int_prefs, float_prefs;
    app.add_flag("--headless", opt.headless, "No window and no sound device; fixed frame length");
    app.add_option("--scene", opt.scene, "First scene")->capture_default_str();
    app.add_option("--seed", opt.seed, "Seed of the game's random generator")
        ->check(whole_number<std::uint64_t>(0, std::numeric_limits<std::uint64_t>::max()))
        ->capture_default_str();
    app.add_option("--save-dir", opt.save_dir, "Directory of the saved progress");
    app.add_option("--frames", opt.frames, "Stop after this many frames")
        ->check(whole_number<long long>(0, std::numeric_limits<long long>::max()));
    app.add_option("--seconds", opt.seconds, "Stop after this many seconds of unscaled time")
        ->check(seconds_value());
    app.add_option("--log", opt.log_file, "Also write the debug log to this file");
    app.add_option("--script", opt.script_file, "Timed input script");
    app.add_option("--dump-state", opt.dump_state, "Write the game state as JSON at exit");
    app.add_flag("--dump-objects", opt.dump_objects, "Include every scene object in the state dump");
    app.add_option("--screenshot", opt.screenshot, "Save the last frame as a PNG");
    // T is deduced as int from the two limits, matching the type of opt.fps.
    app.add_option("--fps", opt.fps, "Frames per second of a headless run")
        ->check(whole_number(1, 1000))
        ->capture_default_str();
    app.add_option("--record", opt.record_file, "Record every input and frame length of the run to a file");
    // excludes() looks the other option up by name, so --script has to be registered before this
    // line. The two cannot be given together.
    app.add_option("--replay", opt.replay_file, "Replay a recording frame for frame")->excludes("--script");
    app.add_option("--hash-every", opt.hash_every, "Print the state hash every N physics steps")
        ->check(whole_number<long long>(0, std::numeric_limits<long long>::max()));
    app.add_flag("--bot", opt.bot, "Let the autopilot fly the match");
    app.add_flag("--campaign", opt.campaign,
                 "Play mission after mission through the menus and the hangar, with the autopilot");
    app.add_option(
           "--history", opt.history,
           "Keep only about the last N log lines and sound plays in memory (0: all; a window keeps 2000)")
        ->check(whole_number<std::size_t>(0, std::numeric_limits<std::size_t>::max()));
    app.add_option("--report-every", opt.report_every,
                   "Print the scene and resident memory every S seconds of unscaled time (soak runs)")
        ->check(seconds_value());
    app.add_option("--pref", int_prefs, "KEY=INT written to the store before the first scene");
    app.add_option("--pref-float", float_prefs, "KEY=FLOAT written to the store before the first scene");
    // Not part of run_options: the size reaches the platform layer through an environment variable
    // set below.
    std::optional<std::string> window_size;
    app.add_option("--window-size", window_size,
                   "WIDTHxHEIGHT in pixels of the window, and of the frame of a headless --screenshot");
    app.add_option("--data-dir", opt.data_dir,
                   "Folder of the designer data (default: share/starward/data beside the game's bin folder)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also throws for --help and --version, with code 0. exit() prints the help, the
        // version or the error, and its various non-zero codes are folded into exit_bad_input.
        const int code = app.exit(e);
        return code == 0 ? starward::exit_ok : starward::exit_bad_input;
    }
    if (window_size) {
        int width = 0, height = 0;
        char rest = 0;
        // sscanf counts the fields it filled. "1280x720" fills two and passes, "1280" fills one,
        // and "1280x720p" fills three because %c catches the trailing letter.
        if (std::sscanf(window_size->c_str(), "%dx%d%c", &width, &height, &rest) != 2 || width < 1 ||
            height < 1 || width > 16384 || height > 16384) {
            std::fprintf(stderr,
                         "starward: --window-size expects WIDTHxHEIGHT, each from 1 to 16384, got \"%s\"\n",
                         window_size->c_str());
            return starward::exit_bad_input;
        }
        // The platform layer opens its window and its offscreen surface at this size.
        setenv("STARWARD_WINDOW", window_size->c_str(), 1);
    }
    // Prefs are stored in the order given, and a key given twice is kept twice.
    for (const auto& p : int_prefs) {
        std::string key;
        int value = 0;
        if (!split_pref(p, key, value)) {
            std::fprintf(stderr,
                         "starward: --pref expects KEY=INT, INT a whole number from %d to %d, got \"%s\"\n",
                         std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), p.c_str());
            return starward::exit_bad_input;
        }
        if (bad_pref_key("--pref", key)) return starward::exit_bad_input;
        opt.int_prefs.emplace_back(key, value);
    }
    for (const auto& p : float_prefs) {
        std::string key;
        float value = 0;
        // The value is parsed as a float, so "1e50" is out of range and refused, and "nan" fails
        // the finite test.
        if (!split_pref(p, key, value)) {
            std::fprintf(stderr,
                         "starward: --pref-float expects KEY=FLOAT, FLOAT a finite number, got \"%s\"\n",
                         p.c_str());
            return starward::exit_bad_input;
        }
        if (bad_pref_key("--pref-float", key)) return starward::exit_bad_input;
        opt.float_prefs.emplace_back(key, value);
    }
    // Files written at the end of the run are checked now, not after a whole match.
    const std::pair<const char*, const std::optional<std::string>*> outputs[] = {
        {"--dump-state", &opt.dump_state},
        {"--screenshot", &opt.screenshot},
        {"--record", &opt.record_file},
        {"--log", &opt.log_file},
    };
    // Each entry points at an optional: *path tells whether the option was given, **path is its
    // text. An option left out is skipped, but one given as an empty text is checked and refused.
    // The first bad path ends the program.
    for (const auto& [name, path] : outputs) {
        if (!*path) continue;
        if (const std::string problem = starward::output_path_problem(**path); !problem.empty()) {
            std::fprintf(stderr, "starward: %s: cannot write \"%s\": %s\n", name, (*path)->c_str(),
                         problem.c_str());
            return starward::exit_bad_input;
        }
    }
    return starward::run(opt);
}

}  // namespace

// Exceptions derived from std::exception that reach this point end with code 1, which scripts can
// tell from code 2 for bad input.
int main(int argc, char** argv) {
    try {
        return start(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "starward: internal error: %s\n", e.what());
        return starward::exit_internal_error;
    }
}
