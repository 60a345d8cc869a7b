// The match's pause, win and loss panels without a pointer: the pause panel opens on
// RESUME, Escape resumes once (the desktop controls own Escape, the panel B), and the win
// panel's buttons take the arrows, Enter and Escape. A gamepad feels the hits, unless
// reduce motion is on.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/store/store.h"
#include "engine/widgets/focus.h"
#include "game/core/player_options.h"
#include "game/core/saved_progress.h"
#include "game/core/static_astroid_name.h"
#include "game/game.h"
#include "game/scenes/scenes.h"
#include "game/ship/ship_controller.h"

namespace {

constexpr float frame_time = 1.0f / 60.0f;

struct match_keys : ::testing::Test {
    engine::memory_store store;
    engine::world w;

    match_keys() {
        static const bool registered = [] {
            game::register_scenes();
            return true;
        }();
        (void)registered;
        game::reset_statics();
        w.set_store(&store);
        w.set_screen_size({1920.0f, 1080.0f});
        w.log().set_echo(false);
        w.audio().set_sound_log_capacity(10000);
        game::install_game(w);
        game::seed_first_launch(store);
        w.load_scene_now("one_way");
    }
    ~match_keys() override { game::reset_statics(); }
    void run_until(double t) {
        while (w.game_time() < t - 1e-6) w.advance(frame_time);
    }
    // One tap: down for a frame, up the next.
    void tap(const std::string& key) {
        w.input().set_key(key, true);
        w.advance(frame_time);
        w.input().set_key(key, false);
        w.advance(frame_time);
    }
    int plays(const std::string& name) {
        int n = 0;
        for (const auto& s : w.audio().sound_log()) n += s.name == name;
        return n;
    }
    std::string focused_in(const char* panel) const {
        engine::scene_object* o = w.find(panel);
        auto* scope = o ? o->get_component<engine::focus_scope>() : nullptr;
        return scope && scope->focused() ? scope->focused()->name : std::string("none");
    }
};

TEST_F(match_keys, EscapeAndBEachResumeThePauseOnce) {
    run_until(3.3);
    for (const char* resume : {"escape", "gamepad b"}) {
        tap("escape");
        ASSERT_EQ(w.time_scale(), 0.0f);
        EXPECT_EQ(focused_in("pause_panel"), "resume_button");
        const int clicks = plays("simple_click");
        tap(resume);
        EXPECT_EQ(w.time_scale(), 1.0f) << resume;
        EXPECT_EQ(w.find("pause_panel"), nullptr) << resume;
        EXPECT_EQ(plays("simple_click"), clicks + 1) << resume << " resumes once";
    }
    // Enter on the focused RESUME does the same.
    tap("escape");
    tap("return");
    EXPECT_EQ(w.time_scale(), 1.0f);
    // Down to RESTART: the arrows move the panel's focus, not the ship.
    tap("escape");
    tap("down");
    EXPECT_EQ(focused_in("pause_panel"), "restart_button");
}

TEST_F(match_keys, TheWinPanelsButtonsTakeTheKeys) {
    run_until(3.3);
    game::static_astroid_name::destoy_for_win = 0;  // as if the last pirate had just gone
    run_until(12.4);
    ASSERT_NE(w.find("win_buttons"), nullptr);
    EXPECT_EQ(focused_in("win_buttons"), "win_level_select_button");
    tap("right");
    EXPECT_EQ(focused_in("win_buttons"), "win_restart_button");
    tap("escape");
    w.advance(frame_time);
    EXPECT_EQ(w.scene_name(), "main_menu") << "Escape leaves for the main menu";
}

TEST_F(match_keys, HitsRumbleTheGamepadUnlessReduceMotion) {
    run_until(3.3);
    auto* ship = w.find_component<game::ship_controller>();
    ASSERT_NE(ship, nullptr);
    engine::scene_object& rock = w.create_object("test_rock");
    (void)w.input().take_rumble();
    for (int reduce : {0, 1}) {
        store.write_int(game::keys::reduce_motion, reduce);
        w.advance(frame_time);
        static_cast<engine::component*>(ship)->on_trigger_enter(rock);  // as the physics delivers a hit
        const auto shake = w.input().take_rumble();
        if (reduce == 0) {
            EXPECT_GT(shake.strength, 0.0f);
            EXPECT_GT(shake.seconds, 0.0f);
        } else {
            EXPECT_EQ(shake.strength, 0.0f) << "reduce motion keeps the gamepad still";
        }
    }
}

}  // namespace
