#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh.h"
#include "engine/render/render_frame.h"
#include "engine/store/store.h"
#include "engine/widgets/controls.h"
#include "engine/widgets/widget_system.h"
#include "game/bot/autopilot.h"
#include "game/core/audio_manager.h"
#include "game/core/object_pooler.h"
#include "game/core/saved_progress.h"
#include "game/core/static_astroid_name.h"
#include "game/enemies/enemy_ship_paths.h"
#include "game/match/herd_manager.h"
#include "game/match/in_game_settings.h"
#include "game/scenes/game_data.h"
#include "game/scenes/match_scene.h"
#include "game/scenes/match_scene_parts.h"
#include "game/scenes/scenes.h"
#include "game/ship/bullet_self.h"
#include "game/ship/ship_controller.h"

namespace {

constexpr float frame_time = 1.0f / 60.0f;

std::string two_digits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// A match world as the runner makes it, for one mission, with the first-launch progress.
struct match_run {
    explicit match_run(int mission, int layout = 0, engine::vec2 screen = {1920.0f, 1080.0f}) {
        static const bool registered = [] {
            game::register_scenes();
            return true;
        }();
        (void)registered;
        w.set_store(&store);
        w.set_screen_size(screen);
        w.log().set_echo(false);
        game::install_game(w);
        game::seed_first_launch(store);
        store.write_int(game::keys::level_no, mission);
        store.write_int(game::keys::button_type, layout);
        w.load_scene_now("one_way");
    }
    void run_until(double t) {
        while (w.game_time() < t - 1e-6) w.advance(frame_time);
    }
    const game::mission_info& mission() {
        return game::shipped_data().missions.at(
            static_cast<std::size_t>(store.read_int(game::keys::level_no) - 1));
    }
    std::vector<std::string> errors() {
        std::vector<std::string> out;
        for (const auto& l : w.log().lines())
            if (l.find("error") != std::string::npos || l.find("warning") != std::string::npos)
                out.push_back(l);
        return out;
    }
    std::vector<engine::scene_object*> named_with_prefix(std::string_view prefix) const {
        std::vector<engine::scene_object*> out;
        for (const auto& o : w.objects())
            if (!o->destroyed() && o->name.starts_with(prefix)) out.push_back(o.get());
        return out;
    }
    void press(const std::string& name, const char* action) {
        std::string problem;
        ASSERT_TRUE(w.system<engine::widget_system>()->press_widget(w, name, action, problem)) << problem;
        w.advance(frame_time);
    }

    engine::memory_store store;
    engine::world w;
};

class MatchMission : public ::testing::TestWithParam<int> {};

// The match's time line as the level setup, the herd manager and the match controller
// share it: 0.4 s only the mission's groups remain, 3 s the pirate count is copied,
// 3.1 s the chosen layout shows; nothing complains along the way.
TEST_P(MatchMission, TimelineKeepsOnlyTheMissionAndCopiesItsPirateCount) {
    match_run run(GetParam());
    const game::mission_info& m = run.mission();
    const std::string id = two_digits(m.number);

    run.run_until(0.3);
    EXPECT_EQ(run.named_with_prefix("enemies_").size(), 18u) << "every mission is built before the set-up";
    for (auto* g : run.named_with_prefix("enemies_")) EXPECT_FALSE(g->active_self()) << g->name;

    run.run_until(0.5);
    const auto groups = run.named_with_prefix("enemies_");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->name, "enemies_" + id);
    EXPECT_TRUE(groups[0]->active_in_hierarchy());
    const auto chase = run.named_with_prefix("chase_points_");
    ASSERT_EQ(chase.size(), 1u);
    EXPECT_EQ(chase[0]->name, "chase_points_" + id);
    EXPECT_TRUE(chase[0]->active_in_hierarchy());
    EXPECT_LT(engine::distance(run.w.find("ship_and_camera")->transform().position(), m.start), 1e-3f);
    EXPECT_EQ(game::static_astroid_name::destoy_for_win, m.required);

    run.run_until(3.2);
    auto* match = run.w.find_component<game::in_game_settings>();
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->pirates_required(), m.required);
    EXPECT_TRUE(run.w.find("controls_0") != nullptr);
    EXPECT_EQ(run.w.find("controls_1"), nullptr) << "only the chosen layout shows";
    EXPECT_FLOAT_EQ(game::ship_controller::speed, game::match_build::cruise_speed_factor);

    run.run_until(12.0);
    EXPECT_TRUE(run.errors().empty()) << run.errors().front();
}

// Everything the components find by name, tag or pool tag is there when they look.
TEST_P(MatchMission, EveryObjectTheComponentsSearchForExists) {
    match_run run(GetParam());
    run.run_until(3.2);
    engine::world& w = run.w;
    for (const char* name :
         {"ship", "ship_child", "cross_hair", "enemy_fire_at_this_point", "waypoint", "reach_point_1"})
        EXPECT_NE(w.find(name), nullptr) << name;
    ASSERT_NE(w.main_camera(), nullptr);
    EXPECT_FALSE(w.find_all_with_tag("roam_around_point").empty());

    ASSERT_NE(game::ObjectPooler::Instance, nullptr);
    for (const char* tag : {"astroids", "astroids_temp", "chase_points"}) {
        const auto it = game::ObjectPooler::Instance->poolDictionary.find(tag);
        ASSERT_NE(it, game::ObjectPooler::Instance->poolDictionary.end()) << tag;
        EXPECT_FALSE(it->second.empty()) << tag;
    }

    auto* sounds = game::find_audio_manager(w);
    ASSERT_NE(sounds, nullptr);
    for (const std::string& name : game::match_sound_names())
        EXPECT_TRUE(std::any_of(sounds->sounds.begin(), sounds->sounds.end(), [&](const game::Sound& s) {
            return s.name == name && s.source;
        })) << name;
}

// The herds hold exactly the pirates the mission requires (the counter must land on 0),
// and the crosshair can lock each one: its screen area sits under the body, whose holder
// is four levels up from the area.
TEST_P(MatchMission, HerdsHoldTheRequiredPiratesAndEachCanBeLocked) {
    match_run run(GetParam());
    const game::mission_info& m = run.mission();
    run.run_until(0.5);
    engine::scene_object* group = run.w.find("enemies_" + two_digits(m.number));
    ASSERT_NE(group, nullptr);
    const auto pirates = group->get_components_in_children<game::enemy_ship_paths>(true);
    EXPECT_EQ(static_cast<int>(pirates.size()), m.required);

    std::set<std::string> names;
    int bosses = 0;
    for (const auto* p : pirates) {
        engine::scene_object& body = p->object();
        EXPECT_TRUE(body.name.starts_with("pirate_drone_")) << body.name;
        EXPECT_EQ(body.tag, "enemy_ship");
        EXPECT_TRUE(names.insert(body.name).second) << "the shots find their target by name: " << body.name;
        EXPECT_NE(body.get_component<engine::collider>(), nullptr);
        EXPECT_TRUE(p->type_of_bullet && p->explosion && p->point_flare) << body.name;
        if (p->enable_power_ups) {
            EXPECT_FALSE(p->all_power_ups.empty()) << body.name;
        }
        bosses += p->boss_type ? 1 : 0;

        const auto areas = body.get_components_in_children<engine::trigger_area_2d>(true);
        ASSERT_EQ(areas.size(), 1u) << body.name;
        engine::scene_object* up = &areas[0]->object();
        for (int i = 0; i < 4 && up; ++i) up = up->transform().parent();
        ASSERT_NE(up, nullptr);
        engine::scene_object* first = nullptr;
        for (auto* c : up->transform().children())
            if (c->name.starts_with("pirate_drone_")) {
                first = c;
                break;
            }
        EXPECT_EQ(first, &body) << "the lock-on finds another body for " << body.name;
    }
    int planned = 0;
    for (const auto& wp : m.way_points)
        for (const auto& q : wp.herd) planned += q.boss ? q.count : 0;
    EXPECT_EQ(bosses, planned);

    auto* herd = group->get_component_in_children<game::herd_manager>(true);
    ASSERT_NE(herd, nullptr);
    EXPECT_EQ(herd->all_way_points.size(), m.way_points.size());
    EXPECT_EQ(herd->all_herds.size(), m.way_points.size());
    EXPECT_EQ(herd->tracker_objects.size(), m.way_points.size());
}

INSTANTIATE_TEST_SUITE_P(Missions, MatchMission, ::testing::Values(1, 4, 18),
                         [](const auto& info) { return "mission_" + std::to_string(info.param); });

TEST(MatchMissions, RequiredCountsRiseAndBossesComeFromMissionFour) {
    const auto& missions = game::shipped_data().missions;
    ASSERT_EQ(missions.size(), 18u);
    EXPECT_EQ(missions.front().required, 3);
    EXPECT_GE(missions.back().required, 22);
    for (std::size_t i = 1; i < missions.size(); ++i)
        EXPECT_GT(missions[i].required, missions[i - 1].required) << "mission " << missions[i].number;
    for (const auto& m : missions) {
        int bosses = 0;
        for (const auto& wp : m.way_points)
            for (const auto& q : wp.herd) bosses += q.boss ? q.count : 0;
        if (m.number < 4)
            EXPECT_EQ(bosses, 0) << "mission " << m.number;
        else
            EXPECT_GE(bosses, 1) << "mission " << m.number;
    }
    EXPECT_GT(missions.back().way_points.size(), missions.front().way_points.size());
}

struct layout_case {
    engine::vec2 screen;
    int layout;
};

void PrintTo(const layout_case& c, std::ostream* os) {
    *os << c.screen.x << "x" << c.screen.y << " layout " << c.layout;
}

class MatchControls : public ::testing::TestWithParam<layout_case> {};

// Both layouts on a 19.5:9 and a 16:9 phone: every control lies on the screen, none
// covers another, the stick sits on its layout's side and fire on the other, and the
// buttons keep a thumb's size against the screen's height.
TEST_P(MatchControls, StayOnScreenApartAndOnTheirSides) {
    const layout_case c = GetParam();
    match_run run(1, c.layout, c.screen);
    run.run_until(3.2);
    auto* widgets = run.w.system<engine::widget_system>();
    widgets->update_layout(run.w);
    const std::string n = std::to_string(c.layout);
    std::vector<std::pair<std::string, engine::rect>> rects;
    for (const std::string name :
         {"joystick_", "fire_button_", "boost_button_", "roll_left_button_", "roll_right_button_"}) {
        engine::scene_object* o = run.w.find(name + n);
        ASSERT_NE(o, nullptr) << name + n;
        rects.push_back({name, *engine::widget_system::find_widget_rect(*o)});
    }
    rects.push_back({"pause_button", *engine::widget_system::find_widget_rect(*run.w.find("pause_button"))});
    rects.push_back({"health_bar", *engine::widget_system::find_widget_rect(*run.w.find("health_bar"))});
    const engine::rect screen{{0, 0}, c.screen};
    for (const auto& [name, r] : rects) {
        EXPECT_EQ(r.intersect(screen), r) << name << " leaves the screen";
        for (const auto& [other, s] : rects)
            if (name < other) {
                const engine::vec2 common = r.intersect(s).size();
                EXPECT_FALSE(common.x > 0 && common.y > 0) << name << " covers " << other;
            }
    }
    const float middle = c.screen.x * 0.5f;
    const bool stick_left = c.layout == 0;
    EXPECT_EQ(rects[0].second.center().x < middle, stick_left);
    EXPECT_EQ(rects[1].second.center().x < middle, !stick_left);
    EXPECT_GE(rects[1].second.size().y, 0.2f * c.screen.y) << "the fire button shrank";
    EXPECT_GE(rects[3].second.size().y, 0.1f * c.screen.y) << "the roll buttons shrank";
}

INSTANTIATE_TEST_SUITE_P(Phones, MatchControls,
                         ::testing::Values(layout_case{{2340.0f, 1080.0f}, 0},
                                           layout_case{{2340.0f, 1080.0f}, 1},
                                           layout_case{{1920.0f, 1080.0f}, 0},
                                           layout_case{{1920.0f, 1080.0f}, 1},
                                           layout_case{{1280.0f, 720.0f}, 1}));

// The on-screen controls reach the ship: the stick steers it and leads the crosshair,
// fire shoots, boost multiplies the speed and hides the fire button until pressed again.
TEST(MatchControlsWiring, StickFireAndBoostDriveTheShip) {
    match_run run(1);
    run.run_until(3.3);
    engine::world& w = run.w;
    auto* ship = w.find_component<game::ship_controller>();
    ASSERT_NE(ship, nullptr);
    std::string problem;
    auto* widgets = w.system<engine::widget_system>();
    const engine::vec3 crosshair_rest = w.find("crosshair")->transform().local_position;
    ASSERT_TRUE(widgets->set_joystick(w, 0.8f, 0.0f, problem)) << problem;
    run.run_until(4.0);
    EXPECT_GT(ship->steering_h(), 1.0f);
    EXPECT_GT(w.find("crosshair")->transform().local_position.x, crosshair_rest.x + 30.0f);
    ASSERT_TRUE(widgets->set_joystick(w, 0.0f, 0.0f, problem)) << problem;

    run.press("fire_button_0", "down");
    run.run_until(5.0);
    EXPECT_FALSE(w.find_components<game::bullet_self>().empty());
    run.press("fire_button_0", "up");

    run.press("boost_button_0", "click");
    EXPECT_FLOAT_EQ(game::ship_controller::speed, 20.0f * game::match_build::cruise_speed_factor);
    EXPECT_EQ(w.find("fire_button_0"), nullptr);
    run.press("boost_button_0", "click");
    EXPECT_FLOAT_EQ(game::ship_controller::speed, game::match_build::cruise_speed_factor);
    EXPECT_NE(w.find("fire_button_0"), nullptr);
}

// The pause panel's buttons and the frame-rate switch, then a won match: its panel, the
// three score labels, the payment and the button that leads to the mission select.
TEST(MatchPanels, PauseResumeAndTheWinPanelPay) {
    match_run run(1);
    run.run_until(3.3);
    engine::world& w = run.w;
    run.press("pause_button", "click");
    EXPECT_EQ(w.time_scale(), 0.0f);
    ASSERT_NE(w.find("pause_panel"), nullptr);
    run.press("fps_toggle", "click");
    EXPECT_NE(w.find("fps_overlay"), nullptr);
    run.press("resume_button", "click");
    EXPECT_EQ(w.time_scale(), 1.0f);
    EXPECT_EQ(w.find("pause_panel"), nullptr);

    const int before = run.store.read_int(game::keys::user_price);
    game::static_astroid_name::destoy_for_win = 0;  // as if the last pirate had just gone
    run.run_until(11.1);
    EXPECT_NE(w.find("win_panel"), nullptr);
    EXPECT_NE(w.find("score_panel"), nullptr);
    EXPECT_EQ(w.find("play_hud"), nullptr);
    EXPECT_EQ(w.find("win_buttons"), nullptr) << "the buttons come 1.2 s after the panel";
    run.run_until(12.4);
    ASSERT_NE(w.find("win_buttons"), nullptr);
    auto text = [&](const char* name) { return w.find(name)->get_component<engine::text_label>()->text; };
    EXPECT_EQ(text("score_value_0"), "200 x 3");
    EXPECT_EQ(text("score_value_1"), "1000");
    EXPECT_EQ(text("score_value_2"), "1600");
    EXPECT_EQ(run.store.read_int(game::keys::user_price), before + 1600);
    EXPECT_EQ(run.store.read_int(game::keys::unlocked_level), 1);
    run.press("win_level_select_button", "click");
    w.advance(frame_time);
    EXPECT_EQ(w.scene_name(), "level_select");
}

// A match loaded after the game has run a while (started from the menus, or restarted)
// times its content from its own load: the briefing shows for its first 9 s and the
// pirate counter fills in, as in a match that starts the game.
TEST(MatchTimers, CountFromTheSceneLoadNotFromStartUp) {
    match_run run(1);
    run.run_until(20.0);
    run.w.load_scene_now("one_way");
    const double loaded = run.w.game_time();
    run.run_until(loaded + 1.0);
    engine::scene_object* briefing = run.w.find("briefing");
    ASSERT_NE(briefing, nullptr) << "the briefing is hidden 1 s into the match";
    EXPECT_TRUE(briefing->active_in_hierarchy());
    engine::scene_object* left = run.w.find("pirates_left");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->get_component<engine::text_label>()->text,
              "PIRATES LEFT  " + std::to_string(run.mission().required));
    run.run_until(loaded + 8.9);
    EXPECT_NE(run.w.find("briefing"), nullptr);
    run.run_until(loaded + 9.1);
    EXPECT_EQ(run.w.find("briefing"), nullptr) << "the briefing stays after 9 s";
}

// On an upright phone the match shows the "turn your device" screen and pauses; turned to
// landscape, the screen goes and the pause panel's resume carries on.
TEST(MatchPortrait, AnUprightScreenPausesUnderTheTurnNotice) {
    match_run run(1, 0, {1080.0f, 2400.0f});
    engine::world& w = run.w;
    for (int i = 0; i < 10; ++i) w.advance(frame_time);
    ASSERT_NE(w.find("turn_device_screen"), nullptr);
    EXPECT_EQ(w.time_scale(), 0.0f);
    EXPECT_NE(w.find("pause_panel"), nullptr);
    const double paused_at = w.game_time();
    for (int i = 0; i < 30; ++i) w.advance(frame_time);
    EXPECT_DOUBLE_EQ(w.game_time(), paused_at) << "the match ran on under the notice";

    w.set_screen_size({2400.0f, 1080.0f});
    w.advance(frame_time);
    EXPECT_EQ(w.find("turn_device_screen"), nullptr);
    EXPECT_NE(w.find("pause_panel"), nullptr) << "turning back resumes without the player";
    run.press("resume_button", "click");
    EXPECT_EQ(w.time_scale(), 1.0f);
    run.run_until(paused_at + 4.0);
    EXPECT_NE(w.find("controls_0"), nullptr) << "the match carries on after the resume";
    EXPECT_EQ(w.find("turn_device_screen"), nullptr);
}

// The first match labels the controls for a few seconds without pausing, once: the next
// match shows nothing until the key is cleared again (the settings screen's "show again").
TEST(MatchControlsHelp, ShowsOnceWithoutPausingAndAgainWhenTheKeyIsCleared) {
    match_run run(1);
    engine::world& w = run.w;
    run.run_until(3.5);
    ASSERT_NE(w.find("controls_help_panel"), nullptr);
    EXPECT_NE(w.find("controls_help_0"), nullptr);
    EXPECT_EQ(w.find("controls_help_1"), nullptr) << "only the shown layout's captions";
    EXPECT_EQ(w.time_scale(), 1.0f);
    EXPECT_EQ(run.store.read_int(game::controls_help_key), 1);
    run.run_until(9.1);
    EXPECT_EQ(w.find("controls_help_panel"), nullptr);

    w.load_scene_now("one_way");
    run.run_until(w.game_time() + 4.0);
    EXPECT_EQ(w.find("controls_help_panel"), nullptr) << "shown twice";

    run.store.write_int(game::controls_help_key, 0);
    w.load_scene_now("one_way");
    run.run_until(w.game_time() + 4.0);
    EXPECT_NE(w.find("controls_help_panel"), nullptr);
}

// A player that steers at the pirates and holds fire wins the first mission well within
// the three minutes a first-time player may need.
// Every object's name, activity and pose, as the game's state hash sees them.
std::string objects_fingerprint(const engine::world& w) {
    std::string out;
    char line[160];
    for (const auto& o : w.objects()) {
        const auto& t = o->transform();
        std::snprintf(line, sizeof line, " %d %a %a %a %a %a %a %a %a %a %a\n", o->active_self() ? 1 : 0,
                      t.local_position.x, t.local_position.y, t.local_position.z, t.local_rotation.w,
                      t.local_rotation.x, t.local_rotation.y, t.local_rotation.z, t.local_scale.x,
                      t.local_scale.y, t.local_scale.z);
        out += o->name + line;
    }
    return out;
}

// From the main menu into mission `mission` and its first frame; with the build spread, its
// pieces run one by one after the load's frame. Returns the objects' fingerprint and how
// many pieces waited.
std::pair<std::string, int> menu_to_match(int mission, bool spread) {
    engine::memory_store store;
    engine::world w;
    w.set_store(&store);
    w.log().set_echo(false);
    game::install_game(w);
    game::seed_first_launch(store);
    store.write_int(game::keys::level_no, mission);
    w.set_spread_builds(spread);
    w.load_scene_now("main_menu");
    w.advance(frame_time);
    w.load_scene("one_way");
    w.advance(frame_time);
    int pieces = 0;
    for (; w.building(); ++pieces) w.build_next_piece();
    w.advance(frame_time);
    return {objects_fingerprint(w), pieces};
}

// The whole run's equality (a window's spread build against a headless one, hash for
// hash) is checked on the binary in tests/app/determinism_test.cpp.
TEST(MatchBuild, InPiecesIsTheSameSceneAsAtOnce) {
    static const bool registered = [] {
        game::register_scenes();
        return true;
    }();
    (void)registered;
    for (int mission : {1, 18}) {
        const auto [at_once, none] = menu_to_match(mission, false);
        const auto [spread, pieces] = menu_to_match(mission, true);
        EXPECT_EQ(none, 0);
        EXPECT_GT(pieces, 18) << "a piece for each mission at least";
        EXPECT_TRUE(at_once == spread) << "mission " << mission;
    }
}

// Made ahead, the models leave nothing for the match to make after its build: its first
// seconds of fighting, drawn frame by frame, make no mesh. Its build makes only the planets
// of its own mission; the other missions' planets, set up but never drawn, stay unmade.
TEST(MatchArtAhead, LeavesNoMeshForTheMatchToMake) {
    int models = 1;
    while (game::make_match_art_ahead()) ++models;
    EXPECT_GT(models, 20);
    EXPECT_FALSE(game::make_match_art_ahead()) << "made once per process";
    for (int mission : {1, 4, 18}) {
        match_run run(mission);
        const std::size_t built = engine::mesh_library::built_count();
        ASSERT_TRUE(game::set_autopilot(run.w, true));
        engine::frame_extractor frames;
        while (run.w.game_time() < 4.0) {
            run.w.advance(frame_time);
            frames.extract(run.w, {1920.0f, 1080.0f});
        }
        EXPECT_EQ(engine::mesh_library::built_count(), built) << "mission " << mission;
        for (const engine::mesh_renderer* r : run.w.find_components<engine::mesh_renderer>())
            EXPECT_TRUE(engine::mesh_library::built(r->mesh))
                << "mission " << mission << ": " << r->object().name;
    }
}

TEST(MatchAutopilot, WinsMissionOne) {
    match_run run(1);
    ASSERT_TRUE(game::set_autopilot(run.w, true));
    auto* match = run.w.find_component<game::in_game_settings>();
    while (run.w.game_time() < 180.0 && !match->won() && match->loss_reports() == 0)
        run.w.advance(frame_time);
    EXPECT_TRUE(match->won()) << "pirates left: " << game::static_astroid_name::destoy_for_win;
    EXPECT_EQ(match->loss_reports(), 0);
}

}  // namespace
