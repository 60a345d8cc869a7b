/*
 * Flies pirate ships through a small simulated world and checks how they steer, fire, take hits
 * and die. The fixture builds a world with a crosshair and a sound manager; a test then adds chase
 * points and pirates, runs the start sequence and advances in steps of 0.02 s, so step counts
 * stand for times. Contacts are not simulated: tests call the contact handler directly and read
 * the result from the component, the sound log and the objects left in the world. The win counter,
 * shared damage and lock list are static state, so they are set before each test and cleared
 * afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/widgets/widgets.h"
#include "game/core/audio_manager.h"
#include "game/core/camera_shake.h"
#include "game/core/static_astroid_name.h"
#include "game/enemies/bullet_enemy.h"
#include "game/enemies/enemy_ship_paths.h"

namespace {

using engine::quat;
using engine::scene_object;
using engine::vec3;
using engine::world;
using game::enemy_ship_paths;
using statics = game::static_astroid_name;

// Seconds per advance, so 50 steps make one second. The step counts below are chosen from this
// value: 6 steps are 0.12 s, just past a delay of 0.1 s.
constexpr float step = 0.02f;

void steps(world& w, int n) {
    for (int i = 0; i < n; ++i) w.advance(step);
}

// The build function adds nothing, so a spawned object stays where it was placed and can be told
// apart by its name. The tests count and locate shots, explosions and drops that way.
engine::object_template named_template(std::string name) {
    engine::object_template t;
    t.name = std::move(name);
    t.build = [](scene_object&) {};
    return t;
}

// A match-like scene: the crosshair the pirates aim at, a sound manager that knows every
// pirate sound, and helpers to add pirates and chase points.
struct Pirates : ::testing::Test {
    // Has to stay the first member: the initializer of cross_hair below already creates an object
    // in it, and members are initialized in the order of their declaration.
    world w;
    scene_object& cross_hair = w.create_object("cross_hair");

    // These statics outlive a test, so they get known values here. The win counter starts at 5 so
    // that a death shows as a drop to 4, and a shared damage of 0 leaves the ships their full
    // health unless a test sets it.
    void SetUp() override {
        statics::destoy_for_win = 5;
        statics::damage_given_by_user = 0;
        statics::ship_destroyed = false;
        statics::current_locked_ship_list.clear();
        auto& sounds = w.create_object("sound_manager").add_component<game::audio_manager>();
        // Both fields of an entry get the same text, so a name read back from the sound log can be
        // compared directly with the names listed here.
        for (const char* name :
             {"enemy_bullet", "enemy_bullet_1", "enemy_bullet_2", "enemy_bullet_3", "self_hit_1",
              "self_hit_2", "self_hit_3", "electric_explosion", "explosion_random"})
            sounds.sounds.push_back({name, name});
    }
    // Resets the statics again so that tests of other fixtures in the same program do not inherit
    // a running win counter or a filled lock list.
    void TearDown() override {
        statics::destoy_for_win = 0;
        statics::damage_given_by_user = 0;
        statics::ship_destroyed = false;
        statics::current_locked_ship_list.clear();
    }

    // The tag is what makes the object a candidate for the ships; a test can withdraw a point by
    // changing its tag, without destroying it. The rotation matters to sliding ships, which turn
    // towards it.
    scene_object& chase_point(vec3 position, quat rotation = engine::identity_rotation) {
        scene_object& o = w.create_object("chase_point");
        o.tag = "roam_around_point";
        o.transform().set_position(position);
        o.transform().set_rotation(rotation);
        return o;
    }

    // A pirate at a place; `setup` fills its template values before it starts.
    enemy_ship_paths& pirate(vec3 position, const std::function<void(enemy_ship_paths&)>& setup = {},
                             const char* name = "pirate") {
        scene_object& o = w.create_object(name);
        o.tag = "enemy_ship";
        o.transform().set_position(position);
        auto& p = o.add_component<enemy_ship_paths>();
        p.type_of_bullet = named_template("enemy_shot");
        p.explosion = named_template("explosion");
        p.point_flare = named_template("flare");
        // Runs last, so a test can replace the templates set above as well as set its own values.
        // The component has not started yet at this point; that comes with flush_pending() in
        // start() or with the first step.
        if (setup) setup(p);
        return p;
    }

    // Start and the one-frame wait of the start sequence: from the next physics step on
    // the pirate steers.
    void start() {
        // Starts the components added so far. Pirates and chase points therefore have to be set up
        // before start() if they are to count from the first steering step.
        w.flush_pending();
        steps(w, 1);
    }

    // Skips objects that are marked as destroyed but still listed by the world, so that the result
    // is the number of live ones.
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& o : w.objects())
            if (o->name == name && !o->destroyed()) ++n;
        return n;
    }
    // Copies the names in the order they were played. The log grows through the whole test, so
    // callers that look at one event note its size beforehand and read from there.
    std::vector<std::string> sounds_played() {
        std::vector<std::string> out;
        for (const auto& s : w.audio().sound_log()) out.push_back(s.name);
        return out;
    }
};

vec3 pos(const enemy_ship_paths& p) {
    return p.transform().position();
}

// --- flight --------------------------------------------------------------------------

TEST_F(Pirates, BoostsAtTwoUnitsPerStepWhileTheChasePointIsFarFromTheCrosshair) {
    // The limit is exclusive: at 1500.5 units from the crosshair the point still causes a boost,
    // at exactly 1500 the ship cruises.
    struct boost_case {
        float chase_point_z;
        bool boosts;
    };
    for (const boost_case c : {boost_case{1500.5f, true}, boost_case{1500.0f, false}}) {
        scene_object& cp = chase_point({0, 0, c.chase_point_z});
        // Starts 600 units short of its point, far outside the arrival distance, so one step
        // cannot make it pick another point and spoil the direction check.
        auto& p = pirate({0, 0, c.chase_point_z - 600}, [](enemy_ship_paths& s) { s.speed = 30; });
        start();
        // Cruising covers a third of the speed per step. A speed of 30 gives 10 units, well apart
        // from the 2 units of a boost step, so the two modes cannot be mistaken for each other.
        // The speed is read back from the component after its start.
        const float cruise = p.speed / 3.0f;
        vec3 before = pos(p);
        steps(w, 1);
        EXPECT_NEAR(engine::distance(before, pos(p)), c.boosts ? 2.0f : cruise, 1e-3f)
            << "chase point " << c.chase_point_z << " from the crosshair";
        EXPECT_LT(engine::angle(pos(p) - before, cp.transform().position() - before), 0.01f)
            << "straight at it";
        // The cases share one world. Without this clean-up the next pirate could choose the old
        // chase point; the step lets the removal take effect.
        w.destroy(p.object());
        w.destroy(cp);
        steps(w, 1);
    }
}

TEST_F(Pirates, BoostEndsOnceTheChasePointIsWithinReachOfTheCrosshair) {
    chase_point({0, 0, 3000});
    // At a speed of 300 a cruise step would be 100 units, so 20 units in ten steps can only come
    // from boosting.
    auto& p = pirate({0, 0, 2000}, [](enemy_ship_paths& s) { s.speed = 300; });
    start();
    vec3 before = pos(p);
    steps(w, 10);
    EXPECT_NEAR(engine::distance(before, pos(p)), 20.0f, 1e-3f) << "2 units per step, whatever the speed";
    // Brings the crosshair to 1400 units from the chase point, under the limit of 1500. The ship
    // has about 980 units left to go, so one cruise step of 100 does not reach the point.
    cross_hair.transform().set_position({0, 0, 1600});
    before = pos(p);
    steps(w, 1);
    EXPECT_NEAR(engine::distance(before, pos(p)), p.speed / 3.0f, 1e-3f) << "cruising now";
}

// Places a ship exactly 5 and then 4.99 units from its point. Only the second counts as arrived,
// which shows in the direction of the following step: towards the new point b, or still towards a.
TEST_F(Pirates, ArrivalNeedsLessThanFiveUnits) {
    for (const float gap : {5.0f, 4.99f}) {
        // Far from the crosshair, so the ship boosts; a boost step of 0 holds it still.
        scene_object& a = chase_point({0, 0, 3000});
        // With no movement the gap stays exactly as set during the step that tests for arrival.
        auto& p = pirate({0, 0, 3000 - gap}, [](enemy_ship_paths& s) { s.boosted_speed_multiplier = 0; });
        start();
        steps(w, 1);  // picks a (the only chase point) and tests the arrival
        // Only a fresh choice can find b now.
        a.tag = "retired";
        scene_object& b = chase_point({3000, 0, 3000});
        // Gives the ship its boost back, since the choice between a and b can only be read from a
        // movement. Both points are more than 1500 units from the crosshair, so the ship boosts in
        // either case.
        p.boosted_speed_multiplier = 2;
        const vec3 before = pos(p);
        steps(w, 1);
        const vec3 goal = gap < 5.0f ? b.transform().position() : a.transform().position();
        EXPECT_LT(engine::angle(pos(p) - before, goal - before), 0.01f)
            << "at " << gap << " units the ship " << (gap < 5.0f ? "picks anew" : "keeps its point");
        w.destroy(p.object());
        w.destroy(a);
        w.destroy(b);
        steps(w, 1);
    }
}

// Covers a ship that has no target: first because no chase point exists yet, then because its
// chosen one is destroyed. In both cases it has to hold or recover without help from outside and
// take the next point that appears.
TEST_F(Pirates, WithoutChasePointsTheShipWaitsAndSearchesAgain) {
    auto& p = pirate({5, 5, 5}, [](enemy_ship_paths& s) { s.speed = 30; });
    start();
    steps(w, 20);
    EXPECT_LT(engine::distance(pos(p), {5, 5, 5}), 1e-6f);
    // Lies 200 units ahead, so the first cruise step, 10 units at a speed of 30, ends well before
    // the point.
    scene_object& cp = chase_point({5, 5, 205});
    steps(w, 1);
    EXPECT_NEAR(pos(p).z, 5 + p.speed / 3.0f, 1e-3f) << "found at the next physics step";
    // The chosen point goes away (the level setup removes other missions' groups): the
    // ship picks another one instead of flying at nothing.
    w.destroy(cp);
    scene_object& other = chase_point({205, 5, 5});
    // Leaves the ship time to notice that its point is gone and to choose the other one; the
    // direction is measured in the step after that.
    steps(w, 2);
    const vec3 before = pos(p);
    steps(w, 1);
    EXPECT_LT(engine::angle(pos(p) - before, other.transform().position() - before), 0.01f);
}

TEST_F(Pirates, AlwaysRunToShipSteersAtABossChasePointOrKeepsTheCrosshair) {
    for (const bool has_boss_points : {true, false}) {
        // A decoy straight ahead. Seen from the ship, the boss point and the crosshair lie 45
        // degrees to either side of it, so flying at the wrong one of the three misses the 0.01
        // degree tolerance by far.
        chase_point({0, 0, 300});
        scene_object& boss_point = w.create_object("boss_point");
        boss_point.transform().set_position({200, 0, 0});
        cross_hair.transform().set_position({-200, 0, 0});
        auto& p = pirate({0, 0, -200}, [&](enemy_ship_paths& s) {
            s.speed = 6;
            s.always_run_to_ship = true;
            if (has_boss_points) s.boss_chase_points = {boss_point};
        });
        start();
        const vec3 before = pos(p);
        steps(w, 1);
        const vec3 goal =
            has_boss_points ? boss_point.transform().position() : cross_hair.transform().position();
        EXPECT_LT(engine::angle(pos(p) - before, goal - before), 0.01f)
            << (has_boss_points ? "at its boss chase point" : "no boss chase points: at the crosshair");
        w.destroy(p.object());
        // The decoy was created without keeping a reference, so it is found again by its tag. Left
        // alone, it would remain in the world for the second case.
        for (auto* o : w.find_all_with_tag("roam_around_point")) w.destroy(*o);
        w.destroy(boss_point);
        steps(w, 1);
    }
}

// Covers a boss chase point list whose entries have died. The ordinary chase point at z 300 is
// there to show that the ship does not fall back on it: it stands still until the list has a live
// entry again.
TEST_F(Pirates, ABossChasePointThatGoesAwayIsDrawnAgain) {
    chase_point({0, 0, 300});
    scene_object& first = w.create_object("first");
    first.transform().set_position({200, 0, 0});
    scene_object& second = w.create_object("second");
    second.transform().set_position({-200, 0, 0});
    auto& p = pirate({0, 0, -200}, [&](enemy_ship_paths& s) {
        s.speed = 6;
        s.always_run_to_ship = true;
        s.boss_chase_points = {first};
    });
    start();
    steps(w, 1);
    // Destroys the object but leaves its entry in the ship's list, so the list now holds a
    // reference to something that no longer exists.
    w.destroy(first);
    steps(w, 5);  // nothing left to draw: the ship waits without failing
    const vec3 waiting = pos(p);
    steps(w, 5);
    EXPECT_LT(engine::distance(waiting, pos(p)), 1e-6f);
    // The list now has a dead and a live entry, and a draw may land on either. At a speed of 6 the
    // ship covers 2 units per step and is about 283 units away, so it cannot arrive during the
    // steps below.
    p.boss_chase_points.emplace_back(second);
    steps(w, 20);  // draws until it hits the live entry
    const vec3 before = pos(p);
    steps(w, 1);
    EXPECT_LT(engine::angle(pos(p) - before, second.transform().position() - before), 0.01f);
}

// A sliding ship moves straight at its point while its rotation blends separately towards that of
// the point. The point is turned by 90 degrees, so a ship that followed its nose would drift off
// along x.
TEST_F(Pirates, SlidingShipTakesOnTheChasePointsOrientationGradually) {
    const quat cp_rotation = engine::euler(0, 90, 0);
    scene_object& cp = chase_point({0, 0, 500}, cp_rotation);
    auto& p = pirate({0, 0, 0}, [](enemy_ship_paths& s) { s.speed = 3; });
    start();
    steps(w, 1);
    // One step blends 8 percent of the way from the current rotation to that of the chase point.
    // What is left shrinks by about that share per step, so after 200 more steps practically
    // nothing of the 90 degrees remains.
    const quat expected = engine::nlerp(engine::identity_rotation, cp_rotation, 0.08f);
    EXPECT_LT(engine::angle(p.transform().rotation(), expected), 1e-2f) << "8 % of the way in one step";
    steps(w, 200);
    EXPECT_LT(engine::angle(p.transform().rotation(), cp_rotation), 0.1f);
    EXPECT_NEAR(pos(p).x, 0.0f, 1e-4f) << "the nose does not steer a sliding ship";
    // At a speed of 3 the ship makes 1 unit per step, so it is about 200 units along: clearly
    // moving, yet far short of the point at 500, where it would have to choose again.
    EXPECT_GT(pos(p).z, 100.0f);
    (void)cp;
}

TEST_F(Pirates, TurningShipFliesAlongItsNoseAndTurnsAtMostItsForce) {
    // Lies 90 degrees to the right of the ship's nose. Five steps of 5 degrees turn it by 25, so
    // the limit applies in each measured step and the ship does not come round to the target.
    chase_point({300, 0, 0});
    auto& p = pirate({0, 0, 0}, [](enemy_ship_paths& s) {
        s.speed = 15;
        s.rotational_movement = true;
        s.rotational_force = 5;
    });
    start();
    for (int i = 0; i < 5; ++i) {
        const vec3 before = pos(p);
        const vec3 nose = p.transform().forward();
        const quat turn_before = p.transform().rotation();
        steps(w, 1);
        // The step goes along the nose as it was before the turn. With 5 units per step, moving
        // along the already turned nose would end about 0.44 units away and fail the tolerance.
        EXPECT_LT(engine::distance(pos(p), before + nose * (p.speed / 3.0f)), 1e-3f) << "step " << i;
        EXPECT_NEAR(engine::angle(turn_before, p.transform().rotation()), 5.0f, 1e-2f) << "step " << i;
    }
}

// Follows a boss through one attack run: it approaches, stops firing inside 80 units, keeps its
// heading during a random pause and may fire again afterwards. The run needs no fixed step count,
// since the loops below wait for should_fire to change.
TEST_F(Pirates, BossStopsFiringWithinEightyUnitsAndResumesAfterFourToNineSeconds) {
    // A chase point by the crosshair: the boss cruises at it and so at the player.
    chase_point({0, 0, 10});
    auto& p = pirate({0, 0, -300}, [](enemy_ship_paths& s) {
        s.boss_type = true;
        s.rotational_movement = true;
        s.rotational_force = 3;
        s.speed = 3;  // about 1 unit per step
    });
    start();
    steps(w, 1);
    ASSERT_TRUE(p.should_fire) << "far from the crosshair the boss may fire";

    // Counts steps over both loops so that a flag that does not change ends in a failed assertion
    // instead of an endless loop. The approach from 300 to 80 units takes about 220 steps, and a
    // pause of 9 s takes 450 more.
    int frame = 0;
    while (p.should_fire && frame < 1000) steps(w, 1), ++frame;
    ASSERT_FALSE(p.should_fire);
    EXPECT_LT(engine::distance(pos(p), cross_hair.transform().position()), 80.0f);
    // The boss covers about 1 unit per step, so a value above 78 means that the flag changed
    // within a step or two of crossing the 80 units.
    EXPECT_GT(engine::distance(pos(p), cross_hair.transform().position()), 78.0f) << "stops at once";
    const double stopped_at = w.game_time();
    const vec3 heading = p.transform().forward();
    while (!p.should_fire && frame < 2000) {
        steps(w, 1), ++frame;
        // Leaves out the step in which the pause ends, because the ship may already be turning
        // again in it.
        if (!p.should_fire) {
            EXPECT_LT(engine::angle(heading, p.transform().forward()), 1e-3f) << "flies straight on";
        }
    }
    ASSERT_TRUE(p.should_fire);
    const double pause = w.game_time() - stopped_at;
    // Both bounds are widened slightly because the end of the pause is only seen at whole steps of
    // 0.02 s.
    EXPECT_GE(pause, 4.0 - 0.03);
    EXPECT_LE(pause, 9.0 + 0.05);
    // Even the shortest pause carries the boss past the crosshair: from about 79 units in front, 4
    // s at 1 unit per step are 200 units, which leaves it some 121 units beyond.
    EXPECT_GE(engine::distance(pos(p), cross_hair.transform().position()), 80.0f);
}

TEST_F(Pirates, OnlyBossCruiseStepsWithTurningSwitchShouldFire) {
    struct fire_case {
        bool boss, rotational;
        float chase_point_z;  // 3000: boost steps
        bool initial;
    };
    // In each case the flag has to keep its initial value. The ship is about 300 units from the
    // crosshair, where a cruising boss that turns would set it to true, so the cases starting with
    // false would reveal a wrong switch. The two cases at 3000 meet the boss and turning
    // conditions but boost, as the point is more than 1500 units from the crosshair.
    const fire_case cases[] = {{true, true, 3000, false},
                               {true, true, 3000, true},
                               {true, false, 500, false},
                               {false, true, 500, false},
                               {false, false, 500, true}};
    for (const auto& c : cases) {
        scene_object& cp = chase_point({0, 0, c.chase_point_z});
        auto& p = pirate({0, 0, 300}, [&](enemy_ship_paths& s) {
            s.boss_type = c.boss;
            s.rotational_movement = c.rotational;
            s.should_fire = c.initial;
            s.speed = 3;
        });
        start();
        steps(w, 20);
        EXPECT_EQ(p.should_fire, c.initial)
            << "boss " << c.boss << " turning " << c.rotational << " point " << c.chase_point_z;
        w.destroy(p.object());
        w.destroy(cp);
        steps(w, 1);
    }
}

// --- firing ----------------------------------------------------------------------------

TEST_F(Pirates, FiresOnlyInsideItsConeAndRange) {
    struct cone_case {
        vec3 cross_hair_at;
        int angle_to_fire;
        bool should_fire;
        bool fires;
    };
    // There is no chase point, so the ship stays at the origin and faces along z, and the angle
    // follows from the crosshair position alone. {100, 0, 1} lies at about 89.4 degrees and {0,
    // 10, 10.1} at about 44.7, just inside their cones. The angle limit and the range of 2000 are
    // both exclusive.
    const cone_case cases[] = {
        {{0, 0, 100}, 60, true, true},   {{0, 0, 100}, 60, false, false},   // permission
        {{100, 0, 0}, 90, true, false},  {{100, 0, 1}, 90, true, true},     // exactly 90 does not fire
        {{0, 10, 10}, 45, true, false},  {{0, 10, 10.1f}, 45, true, true},  // exactly 45 does not fire
        {{0, 0, 1999}, 60, true, true},  {{0, 0, 2000}, 60, true, false},   // range
        {{0, 0, -100}, 60, true, false},                                    // behind
    };
    for (const auto& c : cases) {
        cross_hair.transform().set_position(c.cross_hair_at);
        auto& p = pirate({0, 0, 0}, [&](enemy_ship_paths& s) {
            s.angle_to_fire = c.angle_to_fire;
            s.should_fire = c.should_fire;
            s.chang_look_at = false;
        });
        // The log still holds the shots of earlier cases, so only its growth tells whether this
        // case made a sound.
        const std::size_t sounds_before = w.audio().sound_log().size();
        start();  // the start sequence fires once
        EXPECT_EQ(count("enemy_shot"), c.fires ? 1 : 0)
            << "cross hair at " << c.cross_hair_at.x << "," << c.cross_hair_at.y << "," << c.cross_hair_at.z;
        EXPECT_EQ(w.audio().sound_log().size() - sounds_before, c.fires ? 1u : 0u);
        EXPECT_TRUE(p.is_scheduled("fire_bullet")) << "the loop goes on either way";
        w.destroy(p.object());
        // The count above covers the whole world, so a shot left over from this case would be
        // counted again in the next one.
        for (const auto& o : w.objects())
            if (o->name == "enemy_shot") w.destroy(*o);
        steps(w, 1);
    }
}

TEST_F(Pirates, ShotSoundFollowsTheSoundIndex) {
    // Indexes outside 0 to 3, on either side, fall back to the sound of index 0.
    const std::map<int, std::string> cases = {{0, "enemy_bullet"},   {1, "enemy_bullet_1"},
                                              {2, "enemy_bullet_2"}, {3, "enemy_bullet_3"},
                                              {4, "enemy_bullet"},   {-1, "enemy_bullet"}};
    cross_hair.transform().set_position({0, 0, 100});
    for (const auto& [index, sound] : cases) {
        // The init capture makes a copy of index, because a structured binding could not be
        // captured by name before C++20.
        auto& p = pirate({0, 0, 0}, [&, index = index](enemy_ship_paths& s) {
            s.bullet_sound_index = index;
            s.should_fire = true;
        });
        start();
        // Calling back() on an empty log is undefined, so the test has to stop here if no shot was
        // fired.
        ASSERT_FALSE(w.audio().sound_log().empty());
        EXPECT_EQ(w.audio().sound_log().back().name, sound) << "index " << index;
        w.destroy(p.object());
        steps(w, 1);
    }
}

TEST_F(Pirates, MuzzlesTakeTurnsAndTheLoopKeepsItsRate) {
    cross_hair.transform().set_position({0, 0, 500});
    std::vector<scene_object*> muzzles;
    auto& p = pirate({0, 0, 0}, [&](enemy_ship_paths& s) {
        s.should_fire = true;
        s.chang_look_at = false;
        s.fire_rate = 0.5f;
        for (int i = 0; i < 3; ++i) {
            scene_object& m = w.create_object("muzzle", &s.object());
            // Puts the muzzles at x -2, 0 and 2, so that a shot can be assigned to exactly one of
            // them by its position.
            m.transform().local_position = {float(i) * 2 - 2, 0, 3};
            s.multiple_fire_points.emplace_back(m);
            muzzles.push_back(&m);
        }
    });
    start();
    steps(w, 130);  // 2.6 s: shots at 0, 0.5, 1, 1.5, 2 and 2.5 s
    std::vector<int> order;
    // The ship has no chase point and the shots have no behaviour, so both stay put and a shot
    // still sits on its muzzle at the end. The check relies on the world listing its objects in
    // the order they were created.
    for (const auto& o : w.objects()) {
        if (o->name != "enemy_shot") continue;
        for (int i = 0; i < 3; ++i)
            if (engine::distance(o->transform().position(), muzzles[i]->transform().position()) < 1e-4f)
                order.push_back(i);
    }
    // Comparing the whole list checks the rate as well as the order: a missing shot or a seventh
    // one would fail just like a wrong muzzle.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0, 1, 2}));
    (void)p;
}

TEST_F(Pirates, WithoutMuzzlesItFiresFromItself) {
    cross_hair.transform().set_position({0, 0, 500});
    // Sits 7 units off the origin so that a shot spawned at the world's origin would be noticed.
    // The crosshair is then less than 1 degree off the nose, well within the firing cone.
    pirate({7, 0, 0}, [](enemy_ship_paths& s) { s.should_fire = true; });
    start();
    const scene_object* shot = w.find("enemy_shot");
    ASSERT_NE(shot, nullptr);
    EXPECT_LT(engine::distance(shot->transform().position(), {7, 0, 0}), 1e-4f);
}

// --- damage and death --------------------------------------------------------------------

TEST_F(Pirates, DiesAtTheContactThatTakesHealthBelowOne) {
    struct death_case {
        float health;
        float shared_damage;
        int contacts_to_die;
    };
    // A contact costs 1 health, and the ship dies once less than 1 is left. With 10 health the
    // ninth contact leaves exactly 1 and the tenth kills; 1.5 drops to 0.5 and dies at once. The
    // shared damage is taken off beforehand, so 10 with a damage of 2 lasts 8 contacts.
    const death_case cases[] = {{10, 0, 10}, {1.5f, 0, 1}, {1, 0, 1}, {10, 2, 8}, {2, 0, 2}};
    for (const auto& c : cases) {
        statics::damage_given_by_user = c.shared_damage;
        statics::destoy_for_win = 5;
        auto& p = pirate({0, 0, 0}, [&](enemy_ship_paths& s) { s.health_count = c.health; });
        start();
        // Turns false once the object is gone, which the component reference p could not report.
        engine::ref<scene_object> ship(p.object());
        int contacts = 0;
        while (statics::destoy_for_win == 5 && contacts < 50) p.on_contact_begin(cross_hair), ++contacts;
        EXPECT_EQ(contacts, c.contacts_to_die)
            << "health " << c.health << ", shared damage " << c.shared_damage;
        // Six steps are 0.12 s, just past the delay between death and removal.
        steps(w, 6);
        EXPECT_FALSE(ship) << "gone 0.1 s after its death";
    }
}

// The share of the bar per hit comes from the 10 health before the shared damage, while the ship
// really has only 8. Eight hits of 10 units therefore kill it with 20 of the 100 units still
// showing.
TEST_F(Pirates, HealthBarShareIsTakenBeforeTheSharedDamage) {
    statics::damage_given_by_user = 2;
    auto& bar = w.create_object("bar").add_component<engine::rect_transform>();
    bar.set_size({100, 20});
    auto& p = pirate({0, 0, 0}, [&](enemy_ship_paths& s) {
        s.enable_health_system = true;
        s.scale_health_bar = bar;
    });
    start();
    EXPECT_FLOAT_EQ(p.health_count, 8.0f);
    p.on_contact_begin(cross_hair);
    EXPECT_NEAR(bar.size().x, 90.0f, 1e-4f) << "a tenth of the bar per hit, not an eighth";
    EXPECT_NEAR(bar.size().y, 20.0f, 1e-4f);
    for (int i = 0; i < 7; ++i) p.on_contact_begin(cross_hair);
    EXPECT_EQ(statics::destoy_for_win, 4) << "dead at the 8th hit";
    EXPECT_NEAR(bar.size().x, 20.0f, 1e-3f) << "the death contact shrinks the bar too";
}

// Two contacts may arrive before the dead ship is removed. The counter, explosion and flare may
// react only to the first, while sparks, health loss and a sound still follow from the second. The
// rest of the test checks how long ship, parent and effects stay.
TEST_F(Pirates, TwoContactsInOneStepKillOnce) {
    scene_object& squadron = w.create_object("squadron");
    auto& p = pirate({3, 4, 5}, [](enemy_ship_paths& s) {
        s.health_count = 1;
        s.extra_particle = named_template("spark");
    });
    p.transform().set_parent(&squadron);
    scene_object& wingman = w.create_object("wingman", &squadron);
    // Taken before the death, so that the test can still ask about both objects once they are
    // gone. The wingman shows that siblings under the same parent go as well.
    engine::ref<scene_object> squadron_ref(squadron), wingman_ref(wingman);
    start();
    const std::size_t sounds_before = w.audio().sound_log().size();

    p.on_contact_begin(cross_hair);
    p.on_contact_begin(cross_hair);
    EXPECT_EQ(statics::destoy_for_win, 4) << "one death, one decrement";
    EXPECT_TRUE(statics::ship_destroyed);
    EXPECT_EQ(count("explosion"), 1);
    EXPECT_EQ(count("flare"), 1);
    EXPECT_EQ(count("spark"), 2) << "every contact still sparks";
    EXPECT_FLOAT_EQ(p.health_count, -1.0f) << "and still costs health";
    const auto sounds = sounds_played();
    ASSERT_EQ(sounds.size() - sounds_before, 2u);
    // The first contact adds just the death sound, one of two, and no hit sound. The second one
    // finds the ship dead and adds a hit sound.
    const std::string death = sounds[sounds_before], hit = sounds[sounds_before + 1];
    EXPECT_TRUE(death == "electric_explosion" || death == "explosion_random") << death;
    EXPECT_TRUE(hit.starts_with("self_hit_")) << "the second contact only sounds a hit: " << hit;

    steps(w, 4);
    EXPECT_TRUE(squadron_ref) << "not before 0.1 s";
    steps(w, 2);
    EXPECT_FALSE(squadron_ref) << "the parent goes, with everything under it";
    EXPECT_FALSE(wingman_ref);
    EXPECT_EQ(count("explosion"), 1) << "effects outlive the ship";
    // Together with the steps above this makes 156 steps, or 3.12 s. The flare is gone by 4.32 s
    // and the explosion by 10.32 s, so the three effects have clearly different lifetimes.
    steps(w, 150);  // 3 s after the hits
    EXPECT_EQ(count("spark"), 0);
    EXPECT_EQ(count("flare"), 1);
    steps(w, 60);
    EXPECT_EQ(count("flare"), 0);
    EXPECT_EQ(count("explosion"), 1);
    steps(w, 300);
    EXPECT_EQ(count("explosion"), 0);
}

// Uses a real bullet component on the shot, so both contact handlers run as they would in a
// collision. The ship must lose health while the bullet, hearing of a pirate, must not remove
// itself.
TEST_F(Pirates, AnEnemyShotCostsOneHealthAndFliesOn) {
    auto& p = pirate({0, 0, 0}, [](enemy_ship_paths& s) { s.health_count = 5; });
    start();
    engine::object_template shot_tpl;
    shot_tpl.name = "enemy_shot";
    shot_tpl.build = [](scene_object& root) { root.add_component<game::bullet_enemy>().speed_of_bullet = 1; };
    scene_object& shot = w.instantiate(shot_tpl, {0, 0, -2}, engine::identity_rotation);
    engine::ref<scene_object> shot_ref(shot);
    // The contact reaches both sides.
    p.on_contact_begin(shot);
    shot.get_component<game::bullet_enemy>()->on_contact_begin(p.object());
    steps(w, 1);
    EXPECT_FLOAT_EQ(p.health_count, 4.0f);
    EXPECT_TRUE(shot_ref) << "pirates do not stop enemy shots";
}

TEST_F(Pirates, DeathTakesTheShipOffTheLockList) {
    struct lock_case {
        std::vector<std::string> before, after;
    };
    // Entries are matched by the ship's object name. A death removes one entry, the first that
    // matches: of two "pirate" entries the later one stays, and the order of the others is kept.
    const lock_case cases[] = {
        {{}, {}},
        {{"other"}, {"other"}},
        {{"pirate"}, {}},
        {{"a", "pirate", "b", "pirate"}, {"a", "b", "pirate"}},
    };
    for (const auto& c : cases) {
        auto& p = pirate({0, 0, 0}, [](enemy_ship_paths& s) { s.health_count = 1; });
        start();
        // Set after start() and directly before the contact, so that nothing but the death can
        // have changed the list.
        statics::current_locked_ship_list = c.before;
        p.on_contact_begin(cross_hair);
        EXPECT_EQ(statics::current_locked_ship_list, c.after);
        // Lets the dead ship disappear before the next case creates another one with the same
        // name.
        steps(w, 10);
    }
}

TEST_F(Pirates, SmokesBelowAThirdOfItsStartingHealth) {
    scene_object& smoke = w.create_object("smoke");
    smoke.set_active(false);
    auto& p = pirate({0, 0, 0}, [&](enemy_ship_paths& s) {
        // A third of 9 is 3. Six contacts leave exactly 3, which is not enough for smoke; the
        // seventh leaves 2, still above the death limit, so the smoke comes from a living ship.
        s.health_count = 9;
        s.self_smoke = smoke;
    });
    start();
    for (int i = 0; i < 6; ++i) p.on_contact_begin(cross_hair);
    EXPECT_FALSE(smoke.active_self()) << "health 3 is a third, not below it";
    p.on_contact_begin(cross_hair);
    EXPECT_TRUE(smoke.active_self());
}

TEST_F(Pirates, PowerUpDropPicksEveryTemplateAlike) {
    const std::vector<std::string> kinds = {"health_up", "weapon_up", "shield_up"};
    std::map<std::string, int> dropped;
    // All 600 ships die before the world takes a step. With three templates about 200 drops of
    // each kind are expected, with a standard deviation of about 11.5, so the bounds of 150 and
    // 250 leave a margin of more than four deviations.
    for (int i = 0; i < 600; ++i) {
        auto& p = pirate({0, 0, 0}, [&](enemy_ship_paths& s) {
            s.health_count = 1;
            s.enable_power_ups = true;
            for (const auto& k : kinds) s.all_power_ups.push_back(named_template(k));
        });
        p.on_contact_begin(cross_hair);
    }
    steps(w, 6);
    for (const auto& k : kinds) {
        dropped[k] = count(k);
        EXPECT_GT(dropped[k], 150) << k;
        EXPECT_LT(dropped[k], 250) << k;
    }
    steps(w, 1000);  // 20 s: power-ups nobody picks up go away
    for (const auto& k : kinds) EXPECT_EQ(count(k), 0) << k;
    // A template that enables the drop without any power-up drops nothing.
    auto& bare = pirate({0, 0, 0}, [](enemy_ship_paths& s) {
        s.health_count = 1;
        s.enable_power_ups = true;
    });
    bare.on_contact_begin(cross_hair);
    // Counts the 600 ships of the loop plus this one, so the bare ship died normally too. The
    // counter simply runs on below zero, to -596.
    EXPECT_EQ(statics::destoy_for_win, 5 - 601);
}

TEST_F(Pirates, HitSoundsComeOneThirdTwoNinthsFourNinths) {
    // Enough health to survive 9000 contacts. A float holds whole numbers of this size exactly, so
    // taking off 1 per contact loses nothing.
    auto& p = pirate({0, 0, 0}, [](enemy_ship_paths& s) { s.health_count = 1e6f; });
    start();
    const int hits = 9000;
    for (int i = 0; i < hits; ++i) p.on_contact_begin(cross_hair);
    std::map<std::string, int> heard;
    for (const auto& s : sounds_played()) ++heard[s];
    // The shares add up to 1 and match two draws in a row: a third takes the first sound, a third
    // of the remaining two thirds takes the second, and what is left, 4/9, takes the third.
    EXPECT_NEAR(heard["self_hit_1"] / double(hits), 1.0 / 3, 0.03);
    EXPECT_NEAR(heard["self_hit_2"] / double(hits), 2.0 / 9, 0.03);
    EXPECT_NEAR(heard["self_hit_3"] / double(hits), 4.0 / 9, 0.03);
}

TEST_F(Pirates, DeathShakesTheCamera) {
    scene_object& cam = w.create_object("camera");
    // The pirate is given no reference to the camera, so the shake has to reach it without any
    // set-up on the ship.
    cam.add_component<game::CameraShake>();
    auto& p = pirate({0, 0, 0}, [](enemy_ship_paths& s) { s.health_count = 1; });
    start();
    p.on_contact_begin(cross_hair);
    steps(w, 1);
    EXPECT_GT(engine::angle(engine::identity_rotation, cam.transform().local_rotation), 0.0f);
    steps(w, 70);  // at most 1.3 s
    // The camera must come back to its rest rotation and not stay tilted after the shake.
    EXPECT_LT(engine::angle(engine::identity_rotation, cam.transform().local_rotation), 1e-3f);
}

}  // namespace
