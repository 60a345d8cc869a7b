// The desktop window's focus callback, as the front end hands it to the platform: a focus
// loss during a match opens the pause panel and pauses the sound, coming back leaves the
// match paused; in a menu only the sound pauses. (That SDL's window events reach the
// callback is the platform tests' part.)
#include <gtest/gtest.h>

#include <string>

#include "../engine/platform/offscreen_app.h"
#include "app/frontend.h"
#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/core/saved_progress.h"
#include "game/game.h"
#include "game/scenes/scenes.h"

namespace {

class window_focus : public offscreen_app_test {
protected:
    engine::memory_store store;
    engine::world w;
    engine::null_audio_backend* audio = nullptr;

    void SetUp() override {
        offscreen_app_test::SetUp();
        if (IsSkipped()) return;
        static const bool registered = [] {
            game::register_scenes();
            return true;
        }();
        (void)registered;
        game::reset_statics();
        auto backend = std::make_unique<engine::null_audio_backend>();
        audio = backend.get();
        w.audio().set_backend(std::move(backend));
        w.set_store(&store);
        w.set_screen_size({1920.0f, 1080.0f});
        w.log().set_echo(false);
        game::install_game(w);
        game::seed_first_launch(store);
        app().on_focus_changed = [this](bool focused) { starward::on_window_focus(w, focused); };
    }
    void TearDown() override {
        if (!IsSkipped()) app().on_focus_changed = nullptr;
        game::reset_statics();
    }
    void run(double seconds) {
        const double end = w.unscaled_time() + seconds;
        while (w.unscaled_time() < end - 1e-6) {
            app().pump_events(w);
            w.advance(1.0f / 60.0f);
        }
    }
    // What the platform does on a window focus event.
    static void focus_event(bool focused) { app().on_focus_changed(focused); }
};

TEST_F(window_focus, AMatchPausesAndStaysPausedWhenTheWindowComesBack) {
    w.load_scene_now("one_way");
    run(3.5);
    ASSERT_EQ(w.time_scale(), 1.0f);
    focus_event(false);
    run(0.1);
    EXPECT_TRUE(audio->paused);
    EXPECT_EQ(w.time_scale(), 0.0f);
    EXPECT_NE(w.find("pause_panel"), nullptr) << "the pause panel opens as the pause button would";
    focus_event(true);
    run(1.0);
    EXPECT_FALSE(audio->paused);
    EXPECT_EQ(w.time_scale(), 0.0f) << "paused until the player resumes";
    EXPECT_NE(w.find("pause_panel"), nullptr);
}

TEST_F(window_focus, AMenuOnlyGoesQuiet) {
    w.load_scene_now("main_menu");
    run(0.5);
    focus_event(false);
    run(0.1);
    EXPECT_TRUE(audio->paused);
    EXPECT_EQ(w.scene_name(), "main_menu");
    EXPECT_EQ(w.time_scale(), 1.0f);
    focus_event(true);
    run(0.1);
    EXPECT_FALSE(audio->paused);
}

}  // namespace
