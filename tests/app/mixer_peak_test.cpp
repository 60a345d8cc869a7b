// The sound the player hears at the loudest: the last mission's opening fight, flown by the
// autopilot in a window, with SDL's disk driver writing the mixer's output (32-bit float
// samples) to a file. The limiter keeps every sample at or under -1 dBFS and none reaches
// full scale, while the fight is loud enough that the limiter really has to work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "game_run.h"

namespace {

TEST(MixerPeak, TheLoudestFightOfTheLastMissionStaysUnderMinusOneDecibelFullScale) {
    game_run::save_dir dir;
    const auto raw = dir.path() / "mix.raw";
    std::vector<std::string> args = game_run::seeded_prefs();
    for (std::string a :
         {"--scene", "one_way", "--pref", "level_no=18", "--seed", "1", "--bot", "--seconds", "12"})
        args.push_back(a);
    const auto r = game_run::run(dir, args, false, game_run::frontend::window, game_run::binary(),
                                 {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw.string()});
    ASSERT_EQ(r.exit_code, 0) << r.output;

    std::ifstream in(raw, std::ios::binary);
    ASSERT_TRUE(in) << "the disk driver wrote no file: " << r.output;
    std::vector<float> samples;
    float s = 0;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
    // 12 s at 48 kHz, at least one channel (allowing for the device's start-up).
    ASSERT_GT(samples.size(), 10u * 48000u) << "too little sound for a 12 s run";

    float peak = 0;
    std::size_t full_scale = 0;
    for (float v : samples) {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::abs(v));
        if (std::abs(v) >= 1.0f) ++full_scale;
    }
    const float peak_db = 20.0f * std::log10(peak);
    std::printf("mixer peak %.6f (%.3f dBFS) over %zu samples\n", peak, peak_db, samples.size());
    EXPECT_LE(peak, std::pow(10.0f, -1.0f / 20.0f)) << peak_db << " dBFS";
    EXPECT_EQ(full_scale, 0u);
    EXPECT_GT(peak_db, -3.0f) << "the fight was not loud: this run does not show the limiter at work";
}

}  // namespace
