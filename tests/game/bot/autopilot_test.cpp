/*
 * Runs the autopilot through simulated matches and checks what it does to the controls: stick
 * deflection, boost, held fire and the target it reports. A rig builds one ship with a gun and two
 * joysticks; a test adds pirates, way points, a pickup or end panels, switches the pilot on and
 * runs the world forward to fixed times. The ship ignores its stick until its start-up at about 3
 * s, so checks of steering come after that. It turns but does not travel, so distances change only
 * where a test moves something.
 */
#include "game/bot/autopilot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <map>
#include <string>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/store/store.h"
#include "engine/widgets/controls.h"
#include "engine/widgets/widgets.h"
#include "game/core/camera_shake.h"
#include "game/core/static_astroid_name.h"
#include "game/match/herd_manager.h"
#include "game/match/in_game_settings.h"
#include "game/scenes/scenes.h"
#include "game/ship/firing.h"
#include "game/ship/ship_controller.h"
#include "support/game_world.h"

namespace {

using engine::vec3;
using game::autopilot;
using game::ship_controller;
using game::static_astroid_name;

// The build step does nothing, so a spawned shot is a bare object that shots() can find by its
// name.
engine::object_template empty_template(std::string name) {
    engine::object_template t;
    t.name = std::move(name);
    t.build = [](engine::scene_object&) {};
    return t;
}

// A ship at the origin facing +Z with both layouts' joysticks and a one-weapon gun whose
// shots are empty objects named "shot"; pirates, way points and panels are added per test.
// Without a physics system the ship turns but stays where it is.
struct match_rig : test_support::game_world {
    match_rig() {
        // Selects the second layout, which is why the tests expect input on sticks[1] and rest on
        // sticks[0].
        w.store().write_int("button_type", 1);
        auto& root = w.create_object("ship");
        body = &root.add_component<engine::rigid_body>();
        gun = &root.add_component<game::firing>();
        gun->bullet.push_back(empty_template("shot"));
        // The weapon arrays run in parallel: entry 0 of each describes the one weapon. The 0.1 is
        // the seconds between shots.
        gun->fire_rates_array.push_back(0.1f);
        gun->fire_damage_array.push_back(1.0f);
        gun->firing_pos = &w.create_object("muzzle", &root);
        gun->left_right_alternate_pos = {gun->firing_pos};
        ship = &root.add_component<ship_controller>();
        ship->rb = body;
        ship->joystick_input = true;
        ship->firing_script = gun;
        ship->fire_pos = gun->firing_pos;
        ship->instantate_chase_points = {gun->firing_pos, gun->firing_pos};
        fire_button = &w.create_object("fire_button");
        ship->disable_shoot_buttons = {fire_button};
        w.create_object("ship_child", &root);
        for (int i = 0; i < 2; ++i)
            sticks[i] = &w.create_object("joystick_" + std::to_string(i)).add_component<engine::joystick>();
        ship->all_joystick = {sticks[0], sticks[1]};
        w.create_object("Main Camera").add_component<game::CameraShake>();
    }
    // Call it after placing the objects the pilot should see from the start: they are flushed into
    // the world before the switch. The returned pilot belongs to the world and goes with the rig.
    autopilot& switch_on() {
        w.flush_pending();
        EXPECT_TRUE(game::set_autopilot(w, true));
        auto* pilot = w.find_component<autopilot>();
        EXPECT_NE(pilot, nullptr);
        return *pilot;
    }
    engine::scene_object& pirate(vec3 at, std::string name = "pirate_drone_1") {
        auto& p = w.create_object(std::move(name));
        p.tag = "enemy_ship";
        p.transform().set_position(at);
        return p;
    }
    // Degrees between the nose and the line to the object, 0 being dead ahead. It has no sign, so
    // left and right are told apart by the stick instead.
    float angle_to(const engine::scene_object& o) const {
        return engine::angle(ship->transform().forward(),
                             o.transform().position() - ship->transform().position());
    }
    // Counts the shots still alive, not those fired in total; each comparison adds 0 or 1.
    int shots() const {
        int n = 0;
        for (const auto& o : w.objects()) n += o->name == "shot" && !o->destroyed();
        return n;
    }

    engine::rigid_body* body = nullptr;
    game::firing* gun = nullptr;
    ship_controller* ship = nullptr;
    engine::joystick* sticks[2] = {};
    engine::scene_object* fire_button = nullptr;
};

// Gives TEST_F a rig per test. The table tests use plain TEST and build a rig inside the loop, so
// no ship or clock carries over between cases.
class AutopilotTest : public ::testing::Test, public match_rig {};

TEST_F(AutopilotTest, TurnsOntoAPirateWithTheChosenLayoutsStickAndFiresWhenItIsInTheCone) {
    // About 53 degrees off the nose, so the ship has to turn before it may fire.
    auto& p = pirate({45, 18, 36});
    autopilot& pilot = switch_on();
    run_until(2.9);
    EXPECT_EQ(sticks[1]->deflection(), engine::vec2(0.0f)) << "the ship takes no stick before its start-up";
    EXPECT_EQ(shots(), 0) << "nothing in the cone yet";

    w.advance(step);
    run_until(3.2);
    EXPECT_GT(sticks[1]->deflection().x, 0.5f) << "a pirate far to the right: a hard right turn";
    EXPECT_GT(sticks[1]->deflection().y, 0.0f) << "and above: pull up";
    EXPECT_EQ(sticks[0]->deflection(), engine::vec2(0.0f)) << "only the chosen layout's stick is used";

    run_until(6.0);
    EXPECT_LT(angle_to(p), 2.0f) << "the nose settles on the pirate";
    EXPECT_EQ(pilot.target(), &p);
    EXPECT_TRUE(pilot.holding_fire());
    // More than ten shots at one per 0.1 s means fire was held for at least a second before the 6
    // s mark.
    EXPECT_GT(shots(), 10) << "fire is held at the weapon's interval of 0.1 s";
    EXPECT_LT(std::abs(sticks[1]->deflection().x), 0.3f) << "on target the stick comes back towards rest";
}

TEST(AutopilotTurns, TakeTheShorterWayRoundToATargetBehind) {
    struct behind_case {
        vec3 at;
        float sign;  // of the stick's horizontal deflection
    };
    // 40 across and 200 back is about 11 degrees off straight behind, so the short way round is
    // 169 degrees and the long way 191. The last case has no nearer side, and its sign of 0
    // selects the vertical check instead.
    const behind_case cases[] = {{{-40, 0, -200}, -1.0f}, {{40, 0, -200}, 1.0f}, {{0, 50, -200}, 0.0f}};
    for (const auto& c : cases) {
        match_rig rig;
        rig.pirate(c.at);
        autopilot& pilot = rig.switch_on();
        rig.run_until(3.5);
        const engine::vec2 d = rig.sticks[1]->deflection();
        if (c.sign != 0.0f)
            EXPECT_GT(d.x * c.sign, 0.9f) << "target at x " << c.at.x;
        else
            EXPECT_GT(d.y, 0.9f) << "straight behind and above: over the top";
        EXPECT_FALSE(pilot.holding_fire()) << "no fire at a pirate behind";
    }
}

TEST_F(AutopilotTest, BoostsOnALongLegAndLetsGoOfItAndOpensFireCloseIn) {
    auto& p = pirate({0, 0, 1000});
    autopilot& pilot = switch_on();
    run_until(3.5);
    EXPECT_TRUE(ship->boost_on()) << "a pirate 1000 units dead ahead";
    EXPECT_FALSE(fire_button->active_self()) << "the fire button is away while boosting";
    EXPECT_FALSE(pilot.holding_fire());

    // The ship cannot close the distance by itself here, so the pirate is brought to it. The
    // checks are staged: boost off by 3.8 s, then fire by 4.2 s.
    p.transform().set_position({0, 0, 40});
    run_until(3.8);
    EXPECT_FALSE(ship->boost_on()) << "the boost ends near the pirate";
    run_until(4.2);
    EXPECT_TRUE(pilot.holding_fire());
    EXPECT_GT(shots(), 0);
}

TEST_F(AutopilotTest, DodgesAPirateOnACollisionCourseAndKeepsFiringAtIt) {
    // The ship of this rig cruises at 3 units per second: 1.3 s from the pirate.
    auto& p = pirate({0, 0, 4});
    p.add_component<engine::collider>().radius = 1.0f;
    autopilot& pilot = switch_on();
    run_until(3.2);
    EXPECT_GT(sticks[1]->deflection().y, 0.5f) << "dead ahead and closing: over the top";
    EXPECT_TRUE(pilot.holding_fire()) << "still in the crosshair";
    run_until(4.0);
    EXPECT_GT(angle_to(p), 20.0f) << "the nose has come off the collision course";
}

TEST_F(AutopilotTest, FliesToTheCurrentWayPointWithoutFiringAndFollowsTheHerdManager) {
    auto& group = w.create_object("mission");
    auto& herd = group.add_component<game::herd_manager>();
    auto& first = w.create_object("waypoint", &group);
    first.transform().set_position({0, 1500, 1500});
    first.set_active(false);
    auto& second = w.create_object("waypoint_2", &group);
    second.transform().set_position({-3000, 0, 0});
    second.set_active(false);
    herd.all_way_points = {&first, &second};
    herd.all_herds = {&w.create_object("herd_0", &group), &w.create_object("herd_1", &group)};
    herd.tracker_objects = {&w.create_object("tracker_0", &group), &w.create_object("tracker_1", &group)};
    for (auto& h : herd.all_herds) h->set_active(false);
    herd.total_win_ship_count = 3;
    autopilot& pilot = switch_on();
    run_until(6.0);
    EXPECT_EQ(pilot.target(), &first);
    EXPECT_LT(angle_to(first), 3.0f) << "pitched up onto the way point";
    EXPECT_EQ(shots(), 0) << "a way point is not shot at";

    // Moving the ship within 1000 units releases herd 0 and makes the second one current.
    ship->transform().set_position({0, 1000, 1000});
    // From 0, 1000, 1000 the first way point is about 707 units away, within range, and the second
    // about 3317, so the manager advances by one and stays there.
    run_until(7.0);
    EXPECT_EQ(herd.current_way_point(), 1);
    EXPECT_EQ(pilot.target(), &second);
}

TEST_F(AutopilotTest, ALowShipFetchesAHealthPickupBeforeFighting) {
    pirate({0, 0, 100});
    auto& pickup = w.create_object("health_pickup");
    pickup.tag = "healthobject";
    // Three times as far as the pirate and off to the side, so it is health and not distance that
    // makes the pilot choose it.
    pickup.transform().set_position({300, 0, 0});
    autopilot& pilot = switch_on();
    ship->health = 0.9f;
    run_until(3.5);
    EXPECT_EQ(pilot.target()->tag, "enemy_ship") << "healthy: the pirate first";
    ship->health = 0.3f;
    run_until(4.0);
    EXPECT_EQ(pilot.target(), &pickup);
    EXPECT_FALSE(pilot.holding_fire());
}

TEST_F(AutopilotTest, SwitchingOffLetsGoOfEveryControl) {
    pirate({0, 10, 40});
    autopilot& pilot = switch_on();
    run_until(4.0);
    ASSERT_TRUE(pilot.holding_fire());
    ASSERT_NE(sticks[1]->deflection(), engine::vec2(0.0f));
    EXPECT_TRUE(game::set_autopilot(w, false));
    // Taken after the switch; a further second at 0.1 s per shot would add about ten if the
    // trigger were still held.
    const int fired = shots();
    run_until(5.0);
    EXPECT_EQ(sticks[1]->deflection(), engine::vec2(0.0f));
    EXPECT_FALSE(pilot.holding_fire());
    EXPECT_EQ(shots(), fired) << "fire released";
}

TEST(AutopilotEndOfMatch, PressesTheEndPanelsButtonOnceThePanelIsShown) {
    struct end_case {
        bool win;
        const char* pressed;  // the button the pilot takes
    };
    constexpr end_case cases[] = {{true, "win_level_select_button"}, {false, "loss_restart_button"}};
    for (const auto& c : cases) {
        match_rig rig;
        engine::world& w = rig.w;
        auto& match = w.create_object("match").add_component<game::in_game_settings>();
        std::map<std::string, int> clicks;
        // Builds an inactive panel with child buttons that count their clicks by name. The name
        // pointer is captured by value, since the loop variable is gone by the time a click comes.
        auto panel = [&](const char* name, std::initializer_list<const char*> buttons) {
            auto& p = w.create_object(name);
            p.set_active(false);
            for (const char* b : buttons)
                w.create_object(b, &p).add_component<engine::button>().on_click.push_back(
                    [&clicks, b] { ++clicks[b]; });
            return &p;
        };
        match.game_win_button_groups =
            panel("win_buttons", {"win_menu_button", "win_restart_button", "win_level_select_button"});
        match.game_over_button_groups =
            panel("loss_buttons", {"loss_menu_button", "loss_level_select_button", "loss_restart_button"});
        rig.pirate({5000, 0, 0});
        // Static, and left at 0 by the winning case, so each case sets it again; it must not be 0
        // before the intended end of the match.
        static_astroid_name::destoy_for_win = 1;
        autopilot& pilot = rig.switch_on();
        // The end comes at 8 s: the win is seen at the 10 s check and its buttons show at
        // 12.2 s; the loss shows its buttons 1.2 s after it is reported.
        rig.run_until(8.0);
        if (c.win)
            static_astroid_name::destoy_for_win = 0;
        else
            match.game_over_operation();
        // Just short of each panel: 12.0 against 12.2 s for the win, 9.0 against 8.0 + 1.2 = 9.2 s
        // for the loss.
        rig.run_until(c.win ? 12.0 : 9.0);
        EXPECT_TRUE(clicks.empty()) << "the buttons are not up yet";
        EXPECT_FALSE(pilot.holding_fire());
        rig.run_until(14.0);
        EXPECT_EQ(clicks.size(), 1u) << (c.win ? "win" : "loss") << ": one button only";
        // Indexing a map inserts a missing name, so the size has to be checked before this line.
        EXPECT_EQ(clicks[c.pressed], 1) << (c.win ? "win" : "loss");
        EXPECT_EQ(pilot.matches_won(), c.win ? 1 : 0);
        EXPECT_EQ(pilot.matches_lost(), c.win ? 0 : 1);
    }
}

// A bare world with no ship: the switch reports false and must not leave a pilot component behind.
TEST(AutopilotSwitch, OutsideAMatchThereIsNoAutopilotToSwitch) {
    engine::world w;
    w.create_object("menu");
    EXPECT_FALSE(game::set_autopilot(w, true));
    EXPECT_EQ(w.find_component<autopilot>(), nullptr);
}

}  // namespace
