// An input script that names something the game does not have stops the run with exit 2
// naming the line, where a typo once went by as a log line: a `load` of an unknown scene is
// refused when the script is read, before anything runs; an unknown object, component or
// operation when the line comes due, and the state dump is still written.
#include <gtest/gtest.h>

#include <fstream>

#include "game_run.h"

namespace {

namespace fs = std::filesystem;
using game_run::save_dir;

TEST(ScriptNames, AnUnknownNameStopsTheRunWithExitTwoNamingTheLine) {
    struct name_case {
        const char* line;     // the script's third line
        const char* problem;  // in the message
        bool runs;            // false: refused before the first frame, no dump
    };
    const name_case cases[] = {
        {"0.5 button no_such_button click", "button no_such_button: no active object", true},
        {"0.5 scroll no_such_scroll_bar 0.5", "scroll no_such_scroll_bar", true},
        {"0.5 call no_such_component go", "no active component no_such_component", true},
        {"0.5 call audio_manager no_such_operation", "audio_manager has no operation no_such_operation",
         true},
        {"0.5 load hangr", "no scene named \"hangr\"", false},
    };
    save_dir dir;
    const fs::path script = dir.path() / "typo.txt";
    for (const auto& c : cases) {
        std::ofstream(script, std::ios::trunc) << "# a typo on line 3\n0.1 joystick 0 0\n"
                                               << c.line << "\n30 quit\n";
        const auto r = game_run::run(dir, {"--script", script.string(), "--seconds", "20"});
        EXPECT_EQ(r.exit_code, 2) << c.line << ": " << r.output;
        EXPECT_NE(r.output.find(script.string() + ": line 3: "), std::string::npos)
            << c.line << ": " << r.output;
        EXPECT_NE(r.output.find(c.problem), std::string::npos) << c.line << ": " << r.output;
        if (!c.runs) {
            EXPECT_TRUE(r.dump.is_null()) << c.line;
            continue;
        }
        // Stopped at the line: the dump is there, written at 0.5 s, not after 20.
        ASSERT_TRUE(r.dump.is_object()) << c.line << ": " << r.output;
        EXPECT_LT(r.dump.at("unscaled_time").get<double>(), 1.0) << c.line;
        EXPECT_EQ(r.log_with("line 3").size(), 1u) << c.line;
    }
    // The same script without the typo runs to its end.
    std::ofstream(script, std::ios::trunc) << "0.1 joystick 0 0\n0.5 load setting\n2 quit\n";
    const auto r = game_run::run(dir, {"--script", script.string(), "--seconds", "20"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

}  // namespace
