/*
 * Steps the match's mission setup, herd release, way-point arrow and jump gates through simulated
 * time and checks the scene at chosen moments. A fixture creates its objects, fills in the
 * component's fields and then flushes, so the component starts with its references in place. After
 * that a test moves the clock or a ship and reads active flags, positions and destroyed
 * references. Timed rules are checked in pairs, just before and just after the expected moment,
 * and distance rules with ships placed close to or exactly on the limit. Several components are
 * handed no ship or way point, so the names given to objects here are part of the setup.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "game/core/static_astroid_name.h"
#include "game/match/herd_manager.h"
#include "game/match/jump_gate_manager.h"
#include "game/match/selected_level_handler_in_game.h"
#include "game/match/waypoint_navigator.h"
#include "match_scene.h"

namespace {

using engine::vec3;
using game::static_astroid_name;

// Stored mission numbers start at one while the lists start at zero: level_no 18 selects index 17,
// and 0 and 19 are the nearest values outside the range.
constexpr int mission_count = 18;

// The match scene's mission content: per mission a start point, an inactive enemy group
// (with its herd manager inside) and a chase-point group, far apart from one another.
class LevelSetupTest : public ::testing::Test, public match_test::scene {
protected:
    // Stores the mission number and fills the three parallel lists before the flush, so the
    // handler finds complete data when it starts. Index m must mean the same mission in each list,
    // because the handler reports a single mission_index.
    void build(int level_no) {
        w.store().write_int("level_no", level_no);
        rig = &w.create_object("ship_and_camera");
        ship_child = &w.create_object("ship_child", rig);
        auto& holder = w.create_object("level_handler");
        handler = &holder.add_component<game::selected_level_handler_in_game>();
        handler->ship_and_camera = rig;
        for (int m = 0; m < mission_count; ++m) {
            // Mission 0 starts at x = 10000 and mission 17 at 180000. No start lies at x = 0, so a
            // rig still at the origin is one that has not been placed yet.
            const float x = 10000.0f * static_cast<float>(m + 1);
            auto& start = w.create_object("start_" + std::to_string(m));
            start.transform().set_position(vec3(x, 0, 0));
            auto& group = hidden("enemies_" + std::to_string(m));
            auto& chase = hidden("chase_points_" + std::to_string(m));
            // Sharing the start's x and lying 500 further along Z makes the direction from start
            // to chase points exactly +Z, which the facing check compares against.
            chase.transform().set_position(vec3(x, 0, 500));
            auto& herds = group.add_component<game::herd_manager>();
            // A different total per mission lets the shared win counter reveal whose herd manager
            // wrote it: index 17 gives 18.
            herds.total_win_ship_count = m + 1;
            handler->start_game_points.emplace_back(&start);
            handler->all_enemies_disabled.emplace_back(&group);
            handler->enemy_roam_around_points.emplace_back(&chase);
            groups.push_back(&group);
            chase_groups.push_back(&chase);
        }
        w.flush_pending();
    }

    engine::scene_object* rig = nullptr;
    engine::scene_object* ship_child = nullptr;
    game::selected_level_handler_in_game* handler = nullptr;
    // References, so that a group destroyed at the end of a frame reads as absent.
    std::vector<engine::object_ref> groups;
    std::vector<engine::object_ref> chase_groups;
};

// The times 0.38 and 0.42 enclose the 0.4 s setup moment with 0.02 s to spare on either side, so
// the exact frame on which the delay expires does not matter.
TEST_F(LevelSetupTest, Mission18UsesTheLastEntriesAndRemovesEveryOtherMissionAt0Point4Seconds) {
    build(18);
    run_until(0.38);
    EXPECT_EQ(rig->transform().position(), vec3(0.0f)) << "nothing moves before 0.4 s";
    EXPECT_FALSE(groups[17]->active_self());

    run_until(0.42);
    EXPECT_EQ(handler->mission_index(), 17);
    EXPECT_EQ(rig->transform().position(), vec3(180000.0f, 0, 0));
    EXPECT_LT(engine::angle(rig->transform().forward(), vec3(0, 0, 1)), 0.01f)
        << "the rig faces the chase points";
    EXPECT_TRUE(groups[17]->active_self());
    EXPECT_TRUE(chase_groups[17]->active_self());
    // A reference that tests false means the object is gone, which is stronger than inactive:
    // these groups were inactive from the start, so checking active_self() would prove nothing.
    for (int k = 0; k < 17; ++k) {
        EXPECT_FALSE(groups[k]) << "enemy group " << k;
        EXPECT_FALSE(chase_groups[k]) << "chase-point group " << k;
    }
    EXPECT_EQ(static_astroid_name::destoy_for_win, 18) << "the shown group's herd manager set the counter";

    // Setup at 0.4 s plus 11 s gives 11.4 s, again enclosed by 0.02 s. The second check looks the
    // object up by name because the raw handler pointer must not be used once its object has been
    // destroyed.
    run_until(11.38);
    EXPECT_FALSE(handler->object().destroyed());
    run_until(11.42);
    EXPECT_EQ(w.find("level_handler"), nullptr) << "the handler goes 11 s after setting up";
}

// Runs the same scene with a stored mission number that has no list entry; the parameter is the
// raw level_no value.
class OutOfRangeMissionTest : public LevelSetupTest, public ::testing::WithParamInterface<int> {};

// Half a second is past the 0.4 s setup, so the fallback to index 0 has already placed the rig at
// x = 10000 and removed the last group.
TEST_P(OutOfRangeMissionTest, PlaysMissionOneAndSaysSoInOneLine) {
    build(GetParam());
    run_until(0.5);
    EXPECT_EQ(handler->mission_index(), 0);
    EXPECT_TRUE(groups.front()->active_self());
    EXPECT_FALSE(groups.back());
    EXPECT_EQ(rig->transform().position(), vec3(10000.0f, 0, 0));
    // An assertion rather than an expectation, because the next check takes front() of the lines,
    // which is undefined on an empty list. The exact count also catches a message repeated on each
    // frame.
    ASSERT_EQ(w.log().lines().size(), 1u);
    EXPECT_TRUE(logged("\"level_no\" " + std::to_string(GetParam()))) << w.log().lines().front();
}

// 0 and 19 sit directly outside 1 to 18, and -4 is plainly negative. INT_MIN is the extreme:
// subtracting one to get a list index would overflow int, so the range has to be tested before the
// subtraction.
INSTANTIATE_TEST_SUITE_P(StoredMissions, OutOfRangeMissionTest, ::testing::Values(0, 19, -4, INT_MIN));

// One mission's objectives: way points strung out along +Z, each with its herd and marker.
class HerdManagerTest : public ::testing::Test, public match_test::scene {
protected:
    // Places the ship before the group is shown, because the first distance check happens as the
    // herd manager starts. Callers can therefore test the outcome of that check right after build,
    // without advancing the clock.
    void build(int way_points, vec3 ship_at) {
        ship = &w.create_object("ship_child");
        ship->transform().set_position(ship_at);
        auto& group = hidden("enemies");
        herds = &group.add_component<game::herd_manager>();
        herds->total_win_ship_count = 7;
        for (int i = 0; i < way_points; ++i) {
            auto& point = hidden("way_point_" + std::to_string(i), &group);
            // Points lie at z = 0, 5000, 10000 and so on. That spacing is well over twice the
            // 1000-unit release distance, so a ship cannot be in range of two points at once.
            point.transform().set_position(vec3(0, 0, 5000.0f * static_cast<float>(i)));
            // Way point, herd and marker belong together through their shared index, so the three
            // lists must grow in step.
            herds->all_way_points.emplace_back(&point);
            herds->all_herds.emplace_back(&hidden("herd_" + std::to_string(i), &group));
            herds->tracker_objects.emplace_back(&hidden("marker_" + std::to_string(i), &group));
        }
        // This flush happens while the group is still inactive; the one after set_active lets the
        // herd manager start with its lists filled.
        w.flush_pending();
        group.set_active(true);  // as the level setup shows it
        w.flush_pending();
    }
    bool point_shown(int i) { return herds->all_way_points[i]->active_self(); }
    bool herd_out(int i) { return herds->all_herds[i]->active_self(); }
    bool marker_shown(int i) { return herds->tracker_objects[i]->active_self(); }

    engine::scene_object* ship = nullptr;
    game::herd_manager* herds = nullptr;
};

// At z = 999 the ship is 999 from point 0, just inside the limit, and 4001 from point 1. The
// start-up check therefore releases herd 0 and moves on to point 1 without releasing its herd.
TEST_F(HerdManagerTest, AShipAlreadyNearTheFirstWayPointReleasesHerdZeroAtOnceAndOnlyOneWayPointAdvances) {
    build(3, vec3(0, 0, 999));
    EXPECT_EQ(static_astroid_name::destoy_for_win, 7);
    EXPECT_TRUE(herd_out(0)) << "released in the start-up check";
    EXPECT_FALSE(point_shown(0));
    EXPECT_FALSE(marker_shown(0));
    EXPECT_EQ(herds->current_way_point(), 1);
    EXPECT_TRUE(point_shown(1));
    EXPECT_TRUE(marker_shown(1));
    EXPECT_FALSE(herd_out(1));

    // Puts the ship exactly on point 1, at distance zero. The release still waits for the next
    // half-second check, which the times 0.48 and 0.52 enclose.
    ship->transform().set_position(vec3(0, 0, 5000.0f));
    run_until(0.48);
    EXPECT_FALSE(herd_out(1)) << "checks come every 0.5 s";
    run_until(0.52);
    EXPECT_TRUE(herd_out(1));
    EXPECT_EQ(herds->current_way_point(), 2);
    EXPECT_FALSE(herd_out(2)) << "one way point per check, even if the next is near too";
}

// The ship is exactly 1000 from point 0, a value a float holds without rounding, so a comparison
// with "less than or equal" would fail here. Two seconds cover several half-second checks.
TEST_F(HerdManagerTest, TheReleaseDistanceIsStrictlyBelow1000Units) {
    build(2, vec3(0, 0, -1000.0f));
    run_until(2.0);
    EXPECT_FALSE(herd_out(0));
    EXPECT_TRUE(point_shown(0));
    EXPECT_TRUE(marker_shown(0));
    EXPECT_EQ(herds->current_way_point(), 0);
}

// With one entry, advancing to index 1 would leave the list, so the index stays at 0 although the
// point itself is hidden.
TEST_F(HerdManagerTest, TheOnlyWayPointOfAMissionStaysCurrentAfterItsHerdIsReleased) {
    build(1, vec3(0, 0, 10));
    EXPECT_TRUE(herd_out(0));
    run_until(3.0);
    EXPECT_EQ(herds->current_way_point(), 0);
    EXPECT_FALSE(point_shown(0));
    EXPECT_TRUE(herds->is_scheduled("update_status")) << "the check keeps running";
}

class WaypointNavigatorTest : public ::testing::Test, public match_test::scene {
protected:
    // The navigator is given its arrow and ship but no way point; it has to find that object
    // itself. From the ship at the origin the point lies 3000 along +X, so the arrow's expected
    // direction is (1, 0, 0).
    void SetUp() override {
        ship = &w.create_object("ship");
        auto& point = w.create_object("waypoint");
        point.transform().set_position(vec3(3000, 0, 0));
        auto& holder = w.create_object("navigator");
        arrow = &hidden("arrow", &holder);
        nav = &holder.add_component<game::waypoint_navigator>();
        nav->arrowObject = arrow;
        nav->ship = ship;
        w.flush_pending();
        waypoint = &point;
    }

    engine::scene_object* ship = nullptr;
    engine::scene_object* arrow = nullptr;
    engine::scene_object* waypoint = nullptr;
    game::waypoint_navigator* nav = nullptr;
};

TEST_F(WaypointNavigatorTest, TheArrowPointsAtTheFirstWayPointFrom3SecondsUntilTheShipIsNear) {
    run_until(2.98);
    EXPECT_FALSE(nav->pointing());
    EXPECT_FALSE(arrow->active_self());
    run_until(3.06);
    EXPECT_TRUE(arrow->active_self());
    EXPECT_LT(engine::angle(arrow->transform().forward(), vec3(1, 0, 0)), 0.01f);

    // Moving the way point to z = 9000 would swing the arrow away from +X if its position were
    // read again. The later distance checks also still measure from the remembered (3000, 0, 0).
    waypoint->transform().set_position(vec3(0, 0, 9000));  // the target is never refreshed
    // At x = 1999 the ship is 1001 from the remembered point, so the navigator stays; at 2000.5 it
    // is 999.5 away and the navigator goes.
    ship->transform().set_position(vec3(1999, 0, 0));
    frame();
    EXPECT_LT(engine::angle(arrow->transform().forward(), vec3(1, 0, 0)), 0.01f);
    EXPECT_FALSE(nav->object().destroyed());
    ship->transform().set_position(vec3(2000.5f, 0, 0));
    frame();
    EXPECT_EQ(w.find("navigator"), nullptr) << "within 1000 units the navigator removes itself";
}

class JumpGateTest : public ::testing::Test, public match_test::scene {
protected:
    void SetUp() override {
        ship = &w.create_object("ship_child");
        gate = &w.create_object("gate_sensor").add_component<game::jump_gate_manager>();
        w.flush_pending();
    }
    // Calls the trigger handler directly through the component base class, so no collision has to
    // be simulated. The gate learns which point was passed from the new object's name.
    void pass(const char* trigger_name) {
        auto& trigger = w.create_object(trigger_name);
        static_cast<engine::component&>(*gate).on_trigger_enter(trigger);
    }

    engine::scene_object* ship = nullptr;
    game::jump_gate_manager* gate = nullptr;
};

// Order matters: trigger 1 is passed while no reach point exists, then trigger 3 once it does. The
// second null result therefore comes from the name, not from a missing target.
TEST_F(JumpGateTest, BothTriggerPointsLeadToReachPointOneAndOtherNamesDoNothing) {
    pass("trigger_point_1");
    EXPECT_EQ(gate->destination(), nullptr) << "no reach point in the scene yet";
    auto& reach = w.create_object("reach_point_1");
    pass("trigger_point_3");
    EXPECT_EQ(gate->destination(), nullptr);
    pass("trigger_point_2");
    EXPECT_EQ(gate->destination(), &reach);
    EXPECT_FALSE(gate->steering()) << "the trigger only picks the destination";
}

// A single steering call must turn the ship fully, as no frames are run in between.
TEST_F(JumpGateTest, SteeringTurnsTheShipTowardsTheDestinationWithoutMovingIt) {
    auto& reach = w.create_object("reach_point_1");
    // The small Z offset keeps the direction just off the vertical, because looking exactly along
    // an up axis leaves the roll undefined. It tilts the direction by about two millionths of a
    // radian, far inside the tolerance.
    reach.transform().set_position(vec3(0, 500, 0.001f));
    pass("trigger_point_1");
    gate->move_to_next_point();
    EXPECT_EQ(ship->transform().position(), vec3(0.0f));
    EXPECT_LT(engine::angle(ship->transform().forward(), vec3(0, 1, 0)), 0.1f);
}

}  // namespace
