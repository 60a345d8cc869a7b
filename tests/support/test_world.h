// The world every component test runs in: a clock run by hand at a fixed frame length, and
// what the tests read back (sounds played, log lines). game_world also puts the game's
// shared statics back to their start values before and after each test.
#pragma once
#include <algorithm>
#include <string>
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/core/world.h"

namespace test_support {

class test_world {
public:
    explicit test_world(float frame_length = 0.02f) : step(frame_length) {}

    // One frame of `step` seconds.
    void frame() { w.advance(step); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Runs frames until the game clock has reached `t` seconds.
    void run_until(double t) {
        while (w.game_time() < t - 1e-6) frame();
    }
    // Runs frames until the game clock has gone on by `t` seconds.
    void run_for(double t) { run_until(w.game_time() + t); }

    // How often a sound of this name was played.
    int plays(std::string_view name) const {
        const auto& log = w.audio().sound_log();
        return static_cast<int>(
            std::count_if(log.begin(), log.end(), [&](const auto& p) { return p.name == name; }));
    }
    int sounds_played() const { return static_cast<int>(w.audio().sound_log().size()); }
    // Some log line contains `fragment`.
    bool logged(std::string_view fragment) const {
        const auto& lines = w.log().lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
    }

    // The tests read and drive the world directly; const helpers read it too.
    mutable engine::world w;
    float step;
};

}  // namespace test_support
