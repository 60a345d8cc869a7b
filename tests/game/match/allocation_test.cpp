// A match flown by the autopilot from its first frame to its end allocates nothing inside
// its physics steps: what the fight does for the first time (the first shot, the first hit
// on a rock, the first pickup, the first pirate down) finds its storage made as the match
// was built, and what it does again reuses it. Counted on the test's own thread, which runs
// the world (the sound bank's worker allocates as it makes the sounds).
//
// Desktop builds only: the browser build's C++ library (libc++, 32-bit) keeps strings of up
// to 10 characters inline, so there a few longer names still allocate inside steps.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/bot/autopilot.h"
#include "game/core/saved_progress.h"
#include "game/match/in_game_settings.h"
#include "game/scenes/scenes.h"
#include "support/counting_new.h"
#include "support/game_world.h"

#ifndef __EMSCRIPTEN__

namespace {

constexpr float frame_time = 1.0f / 60.0f;
// Longer than the autopilot takes to win any mission.
constexpr int frame_cap = 600 * 60;

// What the steps allocate. The opening half is added before the game's systems and the
// closing half after them, so that a step is counted from its first call to its last.
struct step_tally {
    std::size_t at_begin = 0, in_steps = 0;
    long long steps = 0;
    long long first_step = -1;  // the first step that allocated
    double first_time = 0.0;
};

class step_opens final : public engine::world_system {
public:
    explicit step_opens(step_tally& t) : t_(t) {}
    void on_physics_step_begin(engine::world&) override { t_.at_begin = thread_allocations; }

private:
    step_tally& t_;
};

class step_closes final : public engine::world_system {
public:
    explicit step_closes(step_tally& t) : t_(t) {}
    void on_physics_step(engine::world& w, float) override {
        const std::size_t n = thread_allocations - t_.at_begin;
        if (n > 0 && t_.first_step < 0) {
            t_.first_step = t_.steps;
            t_.first_time = w.game_time();
        }
        t_.in_steps += n;
        ++t_.steps;
    }

private:
    step_tally& t_;
};

struct match_case {
    int mission;
    int weapon;  // the equipped one (current_bullet_index)
};

void PrintTo(const match_case& c, std::ostream* os) {
    *os << "mission " << c.mission << " weapon " << c.weapon;
}

class MatchAllocations : public ::testing::TestWithParam<match_case> {};

TEST_P(MatchAllocations, NoPhysicsStepAllocates) {
    const match_case c = GetParam();
    static const bool registered = [] {
        game::register_scenes();
        return true;
    }();
    (void)registered;
    game::reset_statics();
    engine::memory_store store;
    engine::world w;
    w.set_store(&store);
    w.log().set_echo(false);
    // What a game in a window keeps: capped logs make their buffers as they are capped.
    w.log().set_capacity(2000);
    w.audio().set_sound_log_capacity(2000);
    step_tally tally;
    w.add_system<step_opens>(tally);
    game::install_game(w);
    w.add_system<step_closes>(tally);
    game::seed_first_launch(store);
    store.write_int(game::keys::level_no, c.mission);
    store.write_int(game::keys::current_bullet_index, c.weapon);
    w.load_scene_now("one_way");
    ASSERT_TRUE(game::set_autopilot(w, true));
    const engine::ref<game::in_game_settings> match = w.find_component<game::in_game_settings>();
    ASSERT_TRUE(match);

    bool won = false;
    for (int frame = 0; frame < frame_cap && match; ++frame) {
        won = won || match->won();
        w.advance(frame_time);
    }
    EXPECT_TRUE(won) << "the autopilot should win: a lost or unfinished match leaves parts of it untried";
    EXPECT_EQ(tally.in_steps, 0u) << "the first at step " << tally.first_step << ", " << tally.first_time
                                  << " s into the match (alloc_bench --mission " << c.mission
                                  << " --sites 10 names the places)";
    std::printf("[ allocations ] mission %d weapon %d: %lld physics steps, %zu allocations inside them\n",
                c.mission, c.weapon, tally.steps, tally.in_steps);
    game::reset_statics();
}

std::vector<match_case> every_mission() {
    std::vector<match_case> out;
    for (int m = 1; m <= 18; ++m) out.push_back({m, 0});
    // The heavy battery (a shot every third step from a row of muzzles) and a single-muzzle gun.
    out.push_back({5, 10});
    out.push_back({9, 3});
    return out;
}

INSTANTIATE_TEST_SUITE_P(EveryMission, MatchAllocations, ::testing::ValuesIn(every_mission()),
                         [](const ::testing::TestParamInfo<match_case>& info) {
                             return "mission_" + std::to_string(info.param.mission) + "_weapon_" +
                                    std::to_string(info.param.weapon);
                         });

}  // namespace

#endif  // __EMSCRIPTEN__
