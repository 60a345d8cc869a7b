// Runs the game from the command line's options: headless at a fixed frame length, or
// in a window; applies the input script, and writes the state dump at the end. The pieces:
// session.h (set-up and one frame), script_driver.h, recording.h, state_dump.h.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace starward {

struct run_options {
    bool headless = false;
    std::string scene = "main_menu";
    std::uint64_t seed = 1;
    std::optional<std::string> save_dir;
    std::optional<long long> frames;
    std::optional<double> seconds;
    std::optional<std::string> log_file;
    std::optional<std::string> script_file;
    std::optional<std::string> dump_state;
    bool dump_objects = false;
    std::optional<std::string> screenshot;
    int fps = 60;
    std::optional<std::string> record_file;
    std::optional<std::string> replay_file;
    long long hash_every = 0;  // print the state hash every N physics steps (0: never)
    bool bot = false;
    bool campaign = false;  // play mission after mission through the menus (soak runs)
    double report_every = 0;
    // Log lines and sound plays kept in memory for the state dump (0: all of them).
    std::size_t history = 0;  // print resident memory every S seconds of unscaled time (0: never)
    std::vector<std::pair<std::string, int>> int_prefs;
    std::vector<std::pair<std::string, float>> float_prefs;
};

// Exit codes of the program.
enum exit_code : int { exit_ok = 0, exit_internal_error = 1, exit_bad_input = 2 };

// Runs the game; returns the exit code. Problems with the inputs print a message and
// return exit_bad_input.
int run(const run_options& options);

}  // namespace starward
