/*
 * Exercises a match from its start to its exits: the reset of shared state, the delayed start-up
 * steps, the periodic win check, the two end sequences, the single payment, pausing and scene
 * changes. Tests seed stored values and static counters, start the controller, then run the clock
 * to just before and just after a due time. The counter destoy_for_win links the parts: it is
 * copied at 3 s for the score and sampled from 10 s on for the win. The timed steps run on game
 * time, so a pause holds them back.
 */
#include "game/match/in_game_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/widgets/controls.h"
#include "engine/widgets/widgets.h"
#include "game/core/static_astroid_name.h"
#include "match_scene.h"

namespace {

using game::static_astroid_name;

// Holds handles to the objects the controller switches on and off. The controller is not made on
// construction, so a test can first store the values that are read at the start.
class MatchControllerTest : public ::testing::Test, public match_test::scene {
protected:
    // Builds the controller's scene; tests set store values and statics before it.
    void build() {
        auto& hud = w.create_object("hud");
        // The position in this list is the button_type value, so 0 and 1 have controls here and a
        // larger number has none.
        layouts = {&w.create_object("layout_0"), &w.create_object("layout_1")};
        win_panel = &hidden("win_panel");
        loss_panel = &hidden("loss_panel");
        win_buttons = &hidden("win_buttons");
        loss_buttons = &hidden("loss_buttons");
        pause_panel = &hidden("pause_panel");
        fps = &hidden("fps");
        fps->add_component<engine::frame_rate_counter>();
        auto& fps_switch = w.create_object("fps_switch");
        tg = &fps_switch.add_component<engine::toggle>();
        camera_rig = &camera->add_component<engine::animator>();
        // Starts true so that a loss, which clears it, can be told from a win, which leaves it.
        camera_rig->set_bool("speed_active", true);
        auto label = [&](const char* name) {
            return &w.create_object(name).add_component<engine::text_label>();
        };

        auto& holder = w.create_object("match");
        match = &holder.add_component<game::in_game_settings>();
        for (auto* l : layouts) match->button_types.emplace_back(l);
        match->tg = tg;
        match->frame_rate_calculator = fps;
        match->pause_panel_obj = pause_panel;
        // The HUD is hidden at either ending. The loss panel two lines down opens at a loss but
        // not at a win, although both lists are named "at_over".
        match->disable_object_at_over.emplace_back(&hud);
        match->enable_object_at_win.emplace_back(win_panel);
        match->enable_object_at_over.emplace_back(loss_panel);
        match->game_over_button_groups = loss_buttons;
        match->game_win_button_groups = win_buttons;
        match->cameraAnimator = camera_rig;
        match->pirate_score_board = label("pirate_score_board");
        match->level_bouns_score = label("level_bouns_score");
        match->final_score = label("final_score");
        // The local reference above hides the member of the same name, hence the explicit this.
        this->hud = &hud;
        // The controller starts here, after its references are set; flushing earlier would start
        // it without them.
        w.flush_pending();
    }

    // The stored user_price is the balance the match score is added to.
    int balance() { return w.store().read_int("user_price"); }

    std::vector<engine::scene_object*> layouts;
    engine::scene_object* hud = nullptr;
    engine::scene_object* win_panel = nullptr;
    engine::scene_object* loss_panel = nullptr;
    engine::scene_object* win_buttons = nullptr;
    engine::scene_object* loss_buttons = nullptr;
    engine::scene_object* pause_panel = nullptr;
    engine::scene_object* fps = nullptr;
    engine::toggle* tg = nullptr;
    engine::animator* camera_rig = nullptr;
    game::in_game_settings* match = nullptr;
};

TEST_F(MatchControllerTest, StartUpResetsTheSharedStateDropsTheMenuMusicAndStartsTheBoostSoundQuietly) {
    // These statics outlive a world, so values left by an earlier match would leak into this one
    // if the start did not clear them.
    static_astroid_name::ship_boosted = true;
    static_astroid_name::current_locked_ship = "pirate_drone_1";
    static_astroid_name::current_locked_ship_list = {"pirate_drone_1", "pirate_drone_2"};
    // Made before build(), because the controller removes it as it starts.
    auto& menu_music = w.create_object("intro_music");
    build();

    EXPECT_FALSE(static_astroid_name::ship_boosted);
    EXPECT_TRUE(static_astroid_name::current_locked_ship.empty());
    EXPECT_TRUE(static_astroid_name::current_locked_ship_list.empty());
    EXPECT_TRUE(menu_music.destroyed()) << "the menu music object is destroyed at the match start";
    EXPECT_EQ(plays("boosting"), 1);
    // The sound is already playing at a tenth of full volume, although the boost flag has just
    // been cleared.
    EXPECT_FLOAT_EQ(volume("boosting"), 0.1f);
}

TEST_F(MatchControllerTest, TheChosenLayoutShowsAt3Point1SecondsAndThePirateCountIsTakenAt3) {
    w.store().write_int("button_type", 1);
    build();
    // Set after the start but before 3 s: the number that counts is the one standing when the copy
    // is made.
    static_astroid_name::destoy_for_win = 6;

    run_until(3.06);
    EXPECT_EQ(match->pirates_required(), 6) << "copied at 3 s";
    EXPECT_TRUE(layouts[0]->active_self()) << "layouts keep their scene state until 3.1 s";
    // Changing the counter after the copy tells the two apart: the number required stays 6 while
    // the counter moves on.
    static_astroid_name::destoy_for_win = 5;
    run_until(3.14);
    EXPECT_FALSE(layouts[0]->active_self());
    EXPECT_TRUE(layouts[1]->active_self());
    EXPECT_EQ(match->pirates_required(), 6) << "the count is taken once";
}

TEST_F(MatchControllerTest, AStoredLayoutWithoutControlsShowsLayoutZeroAndSaysSo) {
    // Only indices 0 and 1 exist in this scene. The fallback to layout 0 keeps the player from a
    // match without controls, and the log names the bad value.
    w.store().write_int("button_type", 7);
    build();
    run_until(3.2);
    EXPECT_TRUE(layouts[0]->active_self());
    EXPECT_FALSE(layouts[1]->active_self());
    EXPECT_TRUE(logged("\"button_type\" 7"));
}

TEST(MissionMusic, FollowsTheFourStepCycleUpTo15AndKeepsTheLastTrackFrom16) {
    struct music_case {
        int level_no;
        const char* track;
    };
    // Up to 15 the track follows (level_no - 1) % 4: for 13 that is 12 % 4 = 0, the first track,
    // and for 15 it is 2. From 16 on the track is fixed: 17 would give 0 in the cycle but keeps
    // level_music_3. Zero and negative numbers yield an empty name.
    constexpr music_case cases[] = {
        {1, "level_music"},
        {5, "level_music"},
        {13, "level_music"},
        {2, "level_music_1"},
        {14, "level_music_1"},
        {3, "level_music_2"},
        {15, "level_music_2"},
        {4, "level_music_3"},
        {12, "level_music_3"},
        {16, "level_music_3"},
        {17, "level_music_3"},
        {18, "level_music_3"},
        {40, "level_music_3"},
        {0, ""},
        {-2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(game::mission_music(c.level_no), c.track) << "level_no " << c.level_no;
}

TEST_F(MatchControllerTest, TheMissionMusicStartsAt3SecondsAndMissionZeroPlaysNone) {
    w.store().write_int("level_no", 17);
    build();
    // The two times lie a 0.02 s frame either side of the due time, so an early or late start
    // fails.
    run_until(2.98);
    EXPECT_EQ(music_plays(), 0);
    run_until(3.02);
    EXPECT_EQ(plays("level_music_3"), 1);
    EXPECT_EQ(music_plays(), 1) << "exactly one track";
}

TEST_F(MatchControllerTest, MissionZeroPlaysNoMusic) {
    // No level_no was stored, so the match runs as mission 0.
    build();
    run_until(4.0);
    EXPECT_EQ(music_plays(), 0);
}

TEST_F(MatchControllerTest, ACounterAlreadyAtZeroWinsAtTheTenSecondCheckAndPaysAt12Point2) {
    w.store().write_int("level_no", 3);
    // Higher than the mission being won, to show that the win overwrites this value instead of
    // keeping the larger one.
    w.store().write_int("unlocked_level", 9);
    w.store().write_int("mission_reward", 100);
    build();

    // The timeline is a check at 10 s, the end sequence 1 s later, then the buttons and the
    // payment 1.2 s after that, at 12.2 s. won() turns true at the check, a second before anything
    // is visible.
    run_until(9.98);
    EXPECT_FALSE(match->won()) << "no check before 10 s";
    run_until(10.02);
    EXPECT_TRUE(match->won());
    EXPECT_EQ(w.store().read_int("unlocked_level"), 3)
        << "winning an earlier mission lowers the unlocked one";
    run_until(10.98);
    EXPECT_FALSE(win_panel->active_self());
    run_until(11.02);
    EXPECT_TRUE(win_panel->active_self()) << "the win sequence runs 1 s after the check";
    EXPECT_FALSE(hud->active_self());
    EXPECT_FALSE(loss_panel->active_self());
    EXPECT_TRUE(camera_rig->get_bool("speed_active")) << "a win leaves the camera rig alone";
    run_until(12.18);
    EXPECT_FALSE(win_buttons->active_self());
    EXPECT_EQ(balance(), 0);
    run_until(12.24);
    EXPECT_TRUE(win_buttons->active_self());
    // No pirate score was stored, so the total is the reward alone.
    EXPECT_EQ(balance(), 100);
}

// The counter is sampled every 3 s, not watched: here it reads 2 at 10 s and -1 at 13 s. Running
// on to 40 s shows that no later check accepts a negative value.
TEST_F(MatchControllerTest, OnlyACounterOfExactlyZeroAtACheckWins) {
    static_astroid_name::destoy_for_win = 2;
    build();
    run_until(11.0);
    static_astroid_name::destoy_for_win = 0;  // reached between the checks at 10 and 13 …
    run_until(12.5);
    static_astroid_name::destoy_for_win = -1;  // … and overshot before the next one
    run_until(40.0);
    EXPECT_FALSE(match->won()) << "the counter went past 0 between two checks";
    EXPECT_FALSE(win_panel->active_self());
}

TEST_F(MatchControllerTest, ALaterCheckWinsWhenTheCounterStandsAtZeroThen) {
    static_astroid_name::destoy_for_win = 1;
    build();
    run_until(14.5);
    // Reached after the check at 13 s, so the win waits for the one at 16 s.
    static_astroid_name::destoy_for_win = 0;
    run_until(15.98);
    EXPECT_FALSE(match->won());
    run_until(16.02);
    EXPECT_TRUE(match->won()) << "the checks run at 10, 13, 16 …";
    EXPECT_EQ(plays("win_sting"), 0) << "the sting opens the win sequence, 1 s after the check";
    run_until(17.02);
    EXPECT_TRUE(win_panel->active_self());
    EXPECT_EQ(plays("win_sting"), 1);
    // The counter still stands at 0 for the checks at 19, 22, 25 and 28 s, so the controller has
    // to remember that it has already won.
    run_until(30.0);
    EXPECT_EQ(plays("win_sting"), 1) << "later checks do not win again";
    EXPECT_EQ(plays("loss_sting"), 0);
}

TEST_F(MatchControllerTest, TheScoreLabelsShowTheProductTheRewardAndTheTotalPaid) {
    w.store().write_int("pirate_score", 200);
    w.store().write_int("mission_reward", 100);
    w.store().write_int("user_price", 50);
    // Set before build() and still 4 when it is copied at 3 s, so the start-up reset leaves this
    // counter alone.
    static_astroid_name::destoy_for_win = 4;
    build();
    run_until(3.1);
    // The score must use the copied count: with the live counter, now 0, the label would read "200
    // x 0".
    static_astroid_name::destoy_for_win = 0;
    run_until(12.3);

    EXPECT_EQ(match->pirate_score_board->text, "200 x 4");
    EXPECT_EQ(match->level_bouns_score->text, "100");
    // 200 x 4 + 100 = 900. The stored 50 is not part of the score shown, but the payment adds to
    // it, giving 950.
    EXPECT_EQ(match->final_score->text, "900");
    EXPECT_EQ(balance(), 950);
}

TEST_F(MatchControllerTest, TheLossSequenceHidesTheHudShakesStopsTheSpeedEffectAndShowsItsButtonsLater) {
    w.store().write_int("mission_reward", 100);
    static_astroid_name::destoy_for_win = 3;
    build();
    run_until(5.0);

    // Called directly, since a loss is reported to the controller and not found by its timed
    // check. The sting, the panels and the shake are checked before a frame runs, so they belong
    // to the call itself.
    match->game_over_operation();
    EXPECT_EQ(plays("loss_sting"), 1);
    EXPECT_EQ(plays("win_sting"), 0);
    EXPECT_FALSE(hud->active_self());
    EXPECT_TRUE(loss_panel->active_self());
    EXPECT_FALSE(win_panel->active_self());
    EXPECT_FALSE(camera_rig->get_bool("speed_active"));
    EXPECT_NE(camera->transform().local_rotation, engine::identity_rotation) << "the camera shakes";
    // The wait is 1.2 s from the report at 5 s, so the buttons and the payment are due at 6.2 s.
    run_until(6.18);
    EXPECT_FALSE(loss_buttons->active_self());
    run_until(6.24);
    EXPECT_TRUE(loss_buttons->active_self());
    // No pirate_score was stored, so the three pirates add nothing and the reward makes up the
    // whole score.
    EXPECT_EQ(balance(), 100) << "a lost match pays its score too";
    EXPECT_EQ(match->final_score->text, "100");
}

// A match pays its score once, however its end sequences follow one another.
TEST_F(MatchControllerTest, AMatchPaysItsScoreOnceWhateverEndSequencesRun) {
    // A row says whether the match is won first and how many loss reports then follow.
    struct ending {
        const char* what;
        bool win;
        int losses;
    };
    constexpr ending endings[] = {{"two loss reports", false, 2},
                                  {"a loss after the win", true, 1},
                                  {"three loss reports after the win", true, 3}};
    for (const auto& e : endings) {
        SCOPED_TRACE(e.what);
        // Each row needs its own world and store; a balance left from the row before would spoil
        // the check for a single payment.
        match_test::scene fresh;
        fresh.w.store().write_int("mission_reward", 100);
        fresh.w.store().write_int("pirate_score", 10);
        // 0 makes the check at 10 s win, while 5 keeps the match open. The same number is copied
        // as the pirate count.
        static_astroid_name::destoy_for_win = e.win ? 0 : 5;
        auto& loss_buttons = fresh.hidden("loss_buttons");
        auto& loss_panel = fresh.hidden("loss_panel");
        auto& score = fresh.w.create_object("final_score").add_component<engine::text_label>();
        auto& controller = fresh.w.create_object("match").add_component<game::in_game_settings>();
        controller.game_over_button_groups = &loss_buttons;
        controller.enable_object_at_over.emplace_back(&loss_panel);
        controller.final_score = &score;
        fresh.w.flush_pending();
        // 12.5 s is past the payment of a win at 12.2 s, so the loss reports arrive at a match
        // that has already paid.
        fresh.run_until(e.win ? 12.5 : 5.0);

        for (int i = 0; i < e.losses; ++i) {
            // Hidden again before each report; otherwise the panel would still be open from the
            // one before and the check would prove nothing.
            loss_panel.set_active(false);
            controller.game_over_operation();
            EXPECT_TRUE(loss_panel.active_self()) << "each report runs the loss sequence, report " << i + 1;
            // Half a second is shorter than the 1.2 s wait, so a second report comes while the
            // first one's payment is still pending.
            fresh.run_until(fresh.w.game_time() + 0.5);
        }
        // With the 0.5 s above this gives the last report 2 s, enough for its own wait to run out.
        fresh.run_until(fresh.w.game_time() + 1.5);
        EXPECT_EQ(controller.loss_reports(), e.losses);
        EXPECT_EQ(fresh.plays("loss_sting"), 1) << "a repeated loss report does not replay the sting";
        EXPECT_TRUE(loss_buttons.active_self());
        // A win was flown with a count of 0 and pays 100; the lost match pays 100 + 10 x 5 = 150.
        // Paying on each of the two reports would give 300.
        const int total = 100 + 10 * (e.win ? 0 : 5);
        EXPECT_EQ(score.text, std::to_string(total)) << "the score is shown at every end";
        EXPECT_EQ(fresh.w.store().read_int("user_price"), total) << "but paid only once";
    }
}

TEST_F(MatchControllerTest, PauseFreezesDelayedCallsAndRoutinesUntilResumed) {
    w.store().write_int("level_no", 1);
    w.store().write_int("mission_reward", 100);
    build();
    run_until(1.0);
    // This starts a routine that waits, while the music is a delayed call due at 3 s, so both
    // kinds of timer are pending when the pause begins.
    match->game_over_operation();  // its buttons are due 1.2 s later

    match->pause_the_game();
    EXPECT_EQ(plays("game_pause"), 1);
    EXPECT_FLOAT_EQ(w.audio().listener_volume(), 0.0f);
    EXPECT_TRUE(pause_panel->active_self());
    EXPECT_FLOAT_EQ(w.time_scale(), 0.0f);
    const double paused_at = w.game_time();
    // Frames are counted here because run_until aims at a game time, which does not move during a
    // pause.
    for (int i = 0; i < 500; ++i) frame();  // 10 s of real time
    EXPECT_DOUBLE_EQ(w.game_time(), paused_at) << "game time stands still";
    EXPECT_EQ(music_plays(), 0) << "the 3 s music call stands still";
    EXPECT_FALSE(loss_buttons->active_self()) << "the routine's wait stands still";
    EXPECT_EQ(balance(), 0);

    match->resume_the_game();
    EXPECT_FLOAT_EQ(w.time_scale(), 1.0f);
    EXPECT_FALSE(pause_panel->active_self());
    EXPECT_FLOAT_EQ(w.audio().listener_volume(), 1.0f);
    EXPECT_EQ(plays("simple_click"), 1);
    // The buttons were due at 2.2 s of game time and still are: the ten real seconds of the pause
    // do not count towards the wait.
    run_until(2.24);
    EXPECT_TRUE(loss_buttons->active_self());
    // The delayed music call also keeps its place at 3 s, even though the match has been lost in
    // the meantime.
    run_until(3.02);
    EXPECT_EQ(plays("level_music"), 1);
}

TEST_F(MatchControllerTest, TheFrameRateOverlayFollowsTheSwitch) {
    build();
    // The overlay takes its state from the switch when toggle_framerate runs, so the switch is set
    // first.
    tg->set_is_on(true, false);
    match->toggle_framerate();
    EXPECT_TRUE(fps->active_self());
    tg->set_is_on(false, false);
    EXPECT_TRUE(match->call("toggle_framerate")) << "buttons reach it by name";
    EXPECT_FALSE(fps->active_self());
}

// The platform reports a focus change through the input state; the match pauses as the
// pause button would and stays paused when the focus comes back.
TEST_F(MatchControllerTest, LosingTheFocusPausesTheMatchUntilThePlayerResumes) {
    build();
    run_until(4.0);
    // The change is only recorded here; the controller acts on it in the next frame.
    w.input().on_focus_changed(false);
    frame();
    EXPECT_TRUE(pause_panel->active_self()) << "the pause panel opens";
    EXPECT_FLOAT_EQ(w.time_scale(), 0.0f);
    EXPECT_FLOAT_EQ(w.audio().listener_volume(), 0.0f);
    EXPECT_EQ(plays("game_pause"), 1);
    w.input().on_focus_changed(true);
    for (int i = 0; i < 50; ++i) frame();
    EXPECT_TRUE(pause_panel->active_self()) << "coming back does not resume by itself";
    EXPECT_FLOAT_EQ(w.time_scale(), 0.0f);
    // A second loss while paused changes nothing.
    w.input().on_focus_changed(false);
    frame();
    // Still one play in all, so the second loss did not run the pause again.
    EXPECT_EQ(plays("game_pause"), 1);
    w.input().on_focus_changed(true);
    frame();
    match->resume_the_game();
    EXPECT_FLOAT_EQ(w.time_scale(), 1.0f);
    // A trip to the background shorter than a frame still pauses.
    w.input().on_focus_changed(false);
    // Both changes arrive before a frame runs. Looking at the focus state during the frame would
    // miss the loss, so it has to be kept until then.
    w.input().on_focus_changed(true);
    frame();
    EXPECT_TRUE(pause_panel->active_self());
}

TEST_F(MatchControllerTest, AFinishedMatchDoesNotPauseOnFocusLoss) {
    build();
    run_until(4.0);
    // Once an end sequence has begun, a pause would open its panel over the result and stop the
    // wait for the buttons.
    match->game_over_operation();
    w.input().on_focus_changed(false);
    frame();
    EXPECT_FALSE(pause_panel->active_self()) << "the loss screen stays as it is";
    EXPECT_FLOAT_EQ(w.time_scale(), 1.0f);
}

TEST_F(MatchControllerTest, ResumingRestoresTheMasterVolume) {
    // Not 1, so that a resume going back to full volume instead of the stored one would show.
    w.store().write_float("master_volume", 0.6f);
    build();
    match->pause_the_game();
    match->resume_the_game();
    EXPECT_FLOAT_EQ(w.audio().listener_volume(), 0.6f);
}

TEST_F(MatchControllerTest, TheFrameRateSwitchIsSavedAndTheNextMatchStartsWithIt) {
    build();
    EXPECT_FALSE(fps->active_self()) << "off by default, as before";
    tg->set_is_on(true, false);
    match->toggle_framerate();
    EXPECT_EQ(w.store().read_int("show_frame_rate"), 1);

    // A second scene with its own store, which is why the saved value is written again. It plays
    // the part of the next match.
    match_test::scene next;
    next.w.store().write_int("show_frame_rate", 1);
    auto& overlay = next.hidden("fps");
    auto& sw = next.w.create_object("fps_switch").add_component<engine::toggle>();
    auto& controller = next.w.create_object("match").add_component<game::in_game_settings>();
    controller.tg = &sw;
    controller.frame_rate_calculator = &overlay;
    next.w.flush_pending();
    // Here toggle_framerate is not called: the start itself has to apply the stored value to the
    // overlay and the switch.
    EXPECT_TRUE(overlay.active_self());
    EXPECT_TRUE(sw.is_on());
    // Changed elsewhere (the settings screen over a paused match): shown from the next frame.
    next.w.store().write_int("show_frame_rate", 0);
    next.frame();
    EXPECT_FALSE(overlay.active_self());
    EXPECT_FALSE(sw.is_on());
}

// Registers empty scenes under the three names the exits load, so leaving a match can be followed
// without building the real ones.
class LeavingTheMatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"main_menu", "level_select", "one_way"})
            engine::scene_registry::add(name, [](engine::world&) {});
    }
};

TEST_F(LeavingTheMatchTest, EveryExitFromThePausePanelGivesBackTheVolumeFromBeforeThePause) {
    struct exit_case {
        const char* operation;
        const char* scene;
    };
    constexpr exit_case exits[] = {
        {"go_to_menu", "main_menu"}, {"go_to_level_select", "level_select"}, {"restart_one_way", "one_way"}};
    // Two volumes are needed: with 1 alone, an exit that simply set full volume would pass as
    // well.
    for (const auto& e : exits)
        for (const float before : {1.0f, 0.6f}) {
            SCOPED_TRACE(std::string(e.operation) + " from volume " + std::to_string(before));
            match_test::scene fresh;
            auto& controller = fresh.w.create_object("match").add_component<game::in_game_settings>();
            fresh.w.flush_pending();
            fresh.w.audio().set_listener_volume(before);
            controller.pause_the_game();
            // At this point the listener volume is already 0. Saving it again would make the exit
            // restore silence.
            controller.pause_the_game();  // a second pause must not make the silence "the volume before"
            EXPECT_FLOAT_EQ(fresh.w.audio().listener_volume(), 0.0f) << "the pause itself is silent";
            // The exit has to undo the pause itself, as resume_the_game is never called here: the
            // time scale returns to 1 and the volume to its earlier value.
            ASSERT_TRUE(controller.call(e.operation));
            EXPECT_FLOAT_EQ(fresh.w.time_scale(), 1.0f);
            EXPECT_FLOAT_EQ(fresh.w.audio().listener_volume(), before);
            EXPECT_EQ(fresh.plays("simple_click"), 1);
            // The scene changes in the next frame, not within the call. The volume is checked on
            // both sides of the change, because starting the new scene could alter it.
            fresh.frame();
            EXPECT_EQ(fresh.w.scene_name(), e.scene);
            EXPECT_FLOAT_EQ(fresh.w.audio().listener_volume(), before)
                << "the new scene (a restarted match too) is heard again";
        }
}

TEST_F(LeavingTheMatchTest, ExitsWithoutAPauseKeepTheirVolumeRule) {
    struct exit_case {
        const char* operation;
        float volume_after;  // from 0.6 before the exit
    };
    // Without a pause to undo, the two exits to menus set full volume, while a restart leaves the
    // current one alone.
    constexpr exit_case exits[] = {
        {"go_to_menu", 1.0f}, {"go_to_level_select", 1.0f}, {"restart_one_way", 0.6f}};
    for (const auto& e : exits) {
        SCOPED_TRACE(e.operation);
        match_test::scene fresh;
        auto& controller = fresh.w.create_object("match").add_component<game::in_game_settings>();
        fresh.w.flush_pending();
        controller.pause_the_game();
        controller.resume_the_game();  // a pause that is over leaves nothing to give back
        // Set after the resume, which puts back the master volume and would overwrite it.
        fresh.w.audio().set_listener_volume(0.6f);
        ASSERT_TRUE(controller.call(e.operation));
        fresh.frame();
        EXPECT_FLOAT_EQ(fresh.w.audio().listener_volume(), e.volume_after);
    }
}

}  // namespace
