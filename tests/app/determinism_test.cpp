// Same inputs, same game: a recorded run replays to the same state hash, headless or in a
// window, with fixed or uneven frame lengths.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "game_run.h"

namespace {

using game_run::run;
using game_run::save_dir;

// A run in a window (SDL's offscreen driver where there is no display).
game_run::result run_windowed(const save_dir& dir, std::vector<std::string> args) {
    return run(dir, std::move(args), false, game_run::frontend::window);
}

std::string hash_of(const game_run::result& r) {
    return r.dump.value("state_hash", std::string("missing"));
}

// The "step S hash H" lines of a run's output.
std::vector<std::string> hash_lines(const std::string& output) {
    std::vector<std::string> out;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned long long step = 0;
        char hash[17] = {};
        if (std::sscanf(line.c_str(), "step %llu hash %16[0-9a-f]", &step, hash) == 2 &&
            std::strlen(hash) == 16)
            out.push_back(line);
    }
    return out;
}

TEST(Determinism, ABotMatchReplaysToTheSameHashes) {
    save_dir dir;
    const auto recording = (dir.path() / "match.rec").string();
    auto args = game_run::seeded_prefs();
    for (const char* a : {"--scene", "one_way", "--pref", "level_no=3", "--seed", "11", "--bot", "--seconds",
                          "25", "--hash-every", "100", "--record"})
        args.push_back(a);
    args.push_back(recording);
    const auto recorded = run(dir, args);
    ASSERT_EQ(recorded.exit_code, 0) << recorded.output;
    const auto recorded_hashes = hash_lines(recorded.output);
    ASSERT_GE(recorded_hashes.size(), 10u);

    for (int i = 0; i < 2; ++i) {
        save_dir fresh;
        const auto replayed = run(fresh, {"--replay", recording, "--hash-every", "100"});
        ASSERT_EQ(replayed.exit_code, 0) << replayed.output;
        EXPECT_EQ(hash_of(replayed), hash_of(recorded));
        EXPECT_EQ(hash_lines(replayed.output), recorded_hashes);
    }

    // A different seed is a different game.
    save_dir other;
    auto reseeded = args;
    reseeded.back() = (other.path() / "other.rec").string();
    reseeded[std::find(reseeded.begin(), reseeded.end(), "11") - reseeded.begin()] = "12";
    EXPECT_NE(hash_of(run(other, reseeded)), hash_of(recorded));
}

// A recording as a window makes it: uneven frames, 200 ms hitches, keys held across them.
std::string window_like_recording() {
    std::string text = "# starward recording seed=5 scene=one_way\n";
    for (const auto& p : game_run::seeded_prefs())
        if (p.find('=') != std::string::npos)
            text += (p.find('.') != std::string::npos ? "# pref-float " : "# pref ") + p + "\n";
    double t = 0;
    for (int frame = 0; frame < 240; ++frame) {
        const float dt = frame % 60 == 59 ? 0.2f : (frame % 3 == 0 ? 0.033f : 0.0167f);
        if (frame == 200) text += std::to_string(t) + " key w down\n";
        if (frame == 210) text += std::to_string(t) + " key space down\n";
        if (frame == 230) text += std::to_string(t) + " key w up\n";
        text += "frame " + std::to_string(dt) + "\n";
        t += dt;
    }
    return text;
}

TEST(Determinism, AnUnevenRecordingReplaysTheSameHeadlessAndInAWindow) {
    save_dir dir;
    const auto recording = dir.path() / "window.rec";
    std::ofstream(recording) << window_like_recording();
    save_dir a, b, c;
    const auto first = run(a, {"--replay", recording.string()});
    const auto second = run(b, {"--replay", recording.string()});
    ASSERT_EQ(first.exit_code, 0) << first.output;
    EXPECT_EQ(hash_of(first), hash_of(second));
    EXPECT_EQ(first.dump.at("frames"), 240);

    // The same recording in a window (offscreen on machines without a display).
    const auto windowed = run_windowed(c, {"--replay", recording.string()});
    if (windowed.exit_code == 2 && windowed.output.find("cannot open the game window") != std::string::npos)
        GTEST_SKIP() << "no window system here: " << windowed.output;
    ASSERT_EQ(windowed.exit_code, 0) << windowed.output;
    EXPECT_EQ(hash_of(windowed), hash_of(first));
}

// A real window recording: frame lengths from the wall clock (software GL makes them long
// and uneven), keys from a script; played back headless it ends in the same state.
TEST(Determinism, ARecordingMadeInAWindowReplaysHeadlessToTheSameHash) {
    save_dir dir;
    const auto script = dir.path() / "keys.txt";
    std::ofstream(script) << "0.5 key w down\n1.5 key w up\n1.6 key space down\n2.5 key space up\n";
    const auto recording = dir.path() / "window.rec";
    auto args = game_run::seeded_prefs();
    for (const std::string a : {"--scene", "one_way", "--seed", "4", "--seconds", "3", "--script"})
        args.push_back(a);
    args.push_back(script.string());
    args.push_back("--record");
    args.push_back(recording.string());
    const auto recorded = run_windowed(dir, args);
    if (recorded.exit_code == 2 && recorded.output.find("cannot open the game window") != std::string::npos)
        GTEST_SKIP() << "no window system here: " << recorded.output;
    ASSERT_EQ(recorded.exit_code, 0) << recorded.output;
    save_dir fresh;
    const auto replayed = run(fresh, {"--replay", recording.string()});
    ASSERT_EQ(replayed.exit_code, 0) << replayed.output;
    EXPECT_EQ(replayed.dump.at("frames"), recorded.dump.at("frames"));
    EXPECT_EQ(hash_of(replayed), hash_of(recorded));
}

// From the main menu into a match flown by the autopilot. A window builds the match over
// several frames (drawing none of them); the game is the same as when it is built at once.
TEST(Determinism, AMatchBuiltOverSeveralFramesInAWindowIsTheSameAsOneBuiltAtOnce) {
    save_dir dir;
    const auto recording = dir.path() / "menu.rec";
    {
        std::ofstream out(recording);
        out << "# starward recording seed=8 scene=main_menu\n";
        for (const auto& p : game_run::seeded_prefs())
            if (p.find('=') != std::string::npos)
                out << (p.find('.') != std::string::npos ? "# pref-float " : "# pref ") << p << "\n";
        for (int frame = 0; frame < 300; ++frame) {
            if (frame == 20) out << "0.33 load one_way\n";
            if (frame == 30) out << "0.5 bot on\n";
            out << "frame 0.0167\n";
        }
    }
    save_dir a, b;
    const auto headless = run(a, {"--replay", recording.string(), "--hash-every", "25"});
    ASSERT_EQ(headless.exit_code, 0) << headless.output;
    ASSERT_GE(hash_lines(headless.output).size(), 8u);
    // One piece per frame: every piece of the build has a frame of its own.
    const auto windowed = run(b, {"--replay", recording.string(), "--hash-every", "25"}, false,
                              game_run::frontend::window, game_run::binary(), {"STARWARD_BUILD_SLICE_MS=0"});
    if (windowed.exit_code == 2 && windowed.output.find("cannot open the game window") != std::string::npos)
        GTEST_SKIP() << "no window system here: " << windowed.output;
    ASSERT_EQ(windowed.exit_code, 0) << windowed.output;
    EXPECT_EQ(hash_lines(windowed.output), hash_lines(headless.output));
    EXPECT_EQ(hash_of(windowed), hash_of(headless));
    const std::string log = windowed.dump.at("log").dump();
    // 21 pieces, and one for each of mission 1's two planets (its route's and its backdrop).
    EXPECT_NE(log.find("scene one_way built over 23 frames"), std::string::npos) << log;
    EXPECT_EQ(headless.dump.at("log").dump().find("built over"), std::string::npos);

    save_dir c;
    const auto bad = run(c, {"--replay", recording.string()}, false, game_run::frontend::window,
                         game_run::binary(), {"STARWARD_BUILD_SLICE_MS=soon"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.output.find("STARWARD_BUILD_SLICE_MS"), std::string::npos) << bad.output;
}

TEST(Determinism, AMalformedRecordingIsRefusedBeforeAnythingRuns) {
    save_dir dir;
    const auto recording = dir.path() / "bad.rec";
    std::ofstream(recording) << "# starward recording seed=x1 scene=one_way\n";
    EXPECT_EQ(run(dir, {"--replay", recording.string()}).exit_code, 2);
    std::ofstream(recording) << "# starward recording seed=1 scene=one_way\nframe 0.016\n0 key w sideways\n";
    const auto r = run(dir, {"--replay", recording.string()});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.output.find("line 3"), std::string::npos) << r.output;
}

}  // namespace
