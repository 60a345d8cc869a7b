/*
 * Builds small worlds in code, adds one backdrop, planet, spin or sky component, advances fixed
 * physics steps and compares poses or sky values with numbers worked out by hand. A test first
 * fills in the component's fields, then calls flush_pending() so that it starts, and only then
 * steps the world; values wanted at start-up must be in place before that call. The Backdrop and
 * Sky fixtures hold the objects their tests share. The sky tests also depend on the static flag
 * ship_destroyed, which lies outside any world and passes a pirate's death to the sky.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/camera.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "game/core/static_astroid_name.h"
#include "game/enemies/enemy_ship_paths.h"
#include "game/environment/moving_space_graphics.h"
#include "game/environment/multiple_self_rotator.h"
#include "game/environment/planet_rotator.h"
#include "game/environment/rotate_around_script.h"
#include "game/environment/rotation_reset.h"
#include "game/environment/skybox_runtime_modify.h"
#include "support/game_world.h"

namespace {

using engine::quat;
using engine::scene_object;
using engine::vec3;
using engine::world;

// Seconds per physics step. The step counts below follow from it: 50 steps are one second, 75 are
// 1.5 s and 200 are the 4 s of a sky dip.
constexpr float step = 0.02f;

void steps(world& w, int n) {
    for (int i = 0; i < n; ++i) w.advance(step);
}

// Placing the object before flush_pending() matters to components that read their pose at
// start-up, such as rotation_reset.
scene_object& at(world& w, const char* name, vec3 position) {
    scene_object& o = w.create_object(name);
    o.transform().set_position(position);
    return o;
}

// Degrees between the object's nose and the direction to a point.
float nose_off(const scene_object& o, vec3 point) {
    // The point must differ from the object's position, because the difference is used as a
    // direction.
    return engine::angle(o.transform().forward(), point - o.transform().position());
}

// The tolerance limits the length of the whole difference, not each axis. A miss is recorded
// without ending the test, so later checks still run.
void expect_near(vec3 actual, vec3 expected, float tolerance, const char* what) {
    EXPECT_NEAR(engine::distance(actual, expected), 0.0f, tolerance)
        << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

// --- backdrop loop ---------------------------------------------------------------------

struct Backdrop : ::testing::Test {
    // Must stay the first member: the initialisers of ship, group and mover create their objects
    // in it.
    world w;
    scene_object& ship = at(w, "ship", {0, 500, 0});
    scene_object& group = at(w, "group", {0, 0, 0});
    scene_object& mover = w.create_object("mover");
    engine::ref<game::moving_space_graphics> loop;

    // Call before flush_pending(), so the component starts with its list complete. The way points
    // share one name and are told apart only by their place in positions, which follows the order
    // of the argument.
    void add(std::vector<vec3> way_points) {
        auto& m = mover.add_component<game::moving_space_graphics>();
        m.game_objects_to_move = group;
        m.ship_to_look_at = ship;
        for (std::size_t i = 0; i < way_points.size(); ++i)
            m.positions.emplace_back(at(w, "wp", way_points[i]));
        loop = m;
    }
};

TEST_F(Backdrop, TravelsTheWayPointsFromLastToFirstAndWrapsAround) {
    const std::vector<vec3> points = {{0, 0, 0}, {300, 0, 0}, {300, 0, 300}};
    add(points);
    w.flush_pending();
    expect_near(group.transform().position(), points[2], 1e-4f, "starts on the last way point");

    // Which way point each step heads for, in the order they come up.
    std::vector<int> visited;
    // 1000 steps of up to 3 units give up to 3000 units of travel. The sides of the triangle add
    // up to about 300 + 300 + 424 = 1024, so the four headings checked below have room to appear.
    for (int i = 0; i < 1000; ++i) {
        const vec3 before = group.transform().position();
        steps(w, 1);
        const vec3 moved = group.transform().position() - before;
        if (engine::magnitude(moved) < 1e-6f) continue;  // the first step, on the last way point
        EXPECT_LE(engine::magnitude(moved), 3.0f + 1e-4f) << "at most 3 units per physics step";
        int heading = -1;
        // The target is inferred from the direction of the move. A way point the group stands on
        // is left out, as it gives no direction to compare.
        for (int p = 0; p < 3; ++p)
            if (engine::magnitude(points[p] - before) > 1e-3f &&
                engine::angle(moved, points[p] - before) < 0.1f)
                heading = p;
        ASSERT_NE(heading, -1) << "step " << i << " heads for no way point";
        // Consecutive steps towards the same way point collapse into one entry, leaving the order
        // of the legs.
        if (visited.empty() || visited.back() != heading) visited.push_back(heading);
        // It turns to the ship before it moves.
        EXPECT_LT(engine::angle(group.transform().forward(), ship.transform().position() - before), 0.1f)
            << "the group faces the ship";
    }
    // Fatal, because the next line reads four entries and would run past the end of a shorter
    // list.
    ASSERT_GE(visited.size(), 4u);
    // Starting on way point 2, the group heads for 1 and then 0, wraps to 2 and goes on to 1.
    EXPECT_EQ(std::vector<int>(visited.begin(), visited.begin() + 4), (std::vector<int>{1, 0, 2, 1}));
}

TEST_F(Backdrop, TurnsOffOneHundredUnitsBeforeEachWayPoint) {
    add({{0, 0, 0}, {0, 0, 600}});
    w.flush_pending();
    // From the last way point (z 600) towards the first: it turns back once it is less
    // than 100 units from z 0, so it never gets nearer than 97 units.
    float nearest = 1e9f;
    // 400 steps of up to 3 units allow 1200 units, well over the 500 or so from z 600 to the turn.
    for (int i = 0; i < 400; ++i) {
        steps(w, 1);
        nearest = std::min(nearest, group.transform().position().z);
    }
    EXPECT_GT(nearest, 96.9f);
    // Proves that the group came close at all; one that stayed at z 600 would pass the check
    // above.
    EXPECT_LT(nearest, 100.0f);
}

TEST_F(Backdrop, WithOneWayPointItStaysThereFacingTheShip) {
    add({{50, 0, 50}});
    w.flush_pending();
    for (vec3 ship_at : {vec3(0, 500, 0), vec3(-400, 0, 90), vec3(70, -300, 1000)}) {
        ship.transform().set_position(ship_at);
        // Twenty steps rather than one, so that even a small drift per step would add up and show.
        steps(w, 20);
        expect_near(group.transform().position(), {50, 0, 50}, 1e-4f, "the group keeps its only way point");
        EXPECT_LT(nose_off(group, ship_at), 0.01f);
    }
}

// --- planets -------------------------------------------------------------------------

TEST(PlanetRotator, FollowingPlanetsKeepTheirOffsetAndStayingOnesOnlyTurn) {
    world w;
    scene_object& ship = at(w, "ship", {0, 0, 0});
    scene_object& follower = at(w, "follower", {5, 5, 5});
    scene_object& stayer = at(w, "stayer", {0, 0, 800});
    auto& r = w.create_object("planets").add_component<game::planet_rotator>();
    r.planets = {follower, stayer};
    r.ship = ship;
    // planets, offset and if_stay_at_same_place are matched by index. The stayer's zero offset
    // must have no effect: if applied, it would put that planet on the ship.
    r.offset = {{0, 100, 900}, {0, 0, 0}};
    r.if_stay_at_same_place = {false, true};
    w.flush_pending();

    // Two ship positions are needed for the check after the loop. The first pass leaves the
    // follower at (0, 100, 1000); in the second it turns from there towards (40, -20, 700), along
    // (40, -120, -300). Had it moved first, it would look along (0, -100, -900).
    for (vec3 ship_at : {vec3(0, 0, 100), vec3(40, -20, 700)}) {
        ship.transform().set_position(ship_at);
        steps(w, 1);
        expect_near(follower.transform().position(), ship_at + vec3(0, 100, 900), 1e-3f, "follower offset");
        expect_near(stayer.transform().position(), {0, 0, 800}, 1e-4f, "staying planet does not move");
        EXPECT_LT(nose_off(stayer, ship_at), 0.01f);
    }
    // The follower turned before it moved: it faces where the ship was seen from its old place.
    EXPECT_LT(engine::angle(follower.transform().forward(),
                            vec3(40, -20, 700) - (vec3(0, 0, 100) + vec3(0, 100, 900))),
              0.01f);
}

// --- spin and orbit ------------------------------------------------------------------

TEST(RotateAroundScript, OrbitIsPerSecondAndSpinIsPerStep) {
    world w;
    scene_object& centre = at(w, "centre", {0, 0, 0});
    scene_object& body = at(w, "body", {10, 0, 0});
    auto& s = body.add_component<game::rotate_around_script>();
    s.around = centre;
    s.axis_of_rot = {0, 1, 0};
    s.rot_speed = 90;  // degrees per second
    s.self_rotate = false;
    w.flush_pending();
    // 50 steps of 0.02 s at 90 degrees per second make 90 degrees, 1.8 per step, which carries the
    // body from +X to -Z at the same radius of 10.
    steps(w, 50);  // one second
    expect_near(body.transform().position(), {0, 0, -10}, 1e-3f, "a quarter turn about +Y in one second");

    s.rotate_around = false;
    s.self_rotate = true;
    s.self_rotate_speed = {0, 2, 0};
    // The spin is measured from the rotation the orbit phase left behind, so that phase cannot
    // affect the 20 degrees expected from 10 steps of 2.
    const quat before = body.transform().rotation();
    steps(w, 10);
    EXPECT_NEAR(engine::angle(before, body.transform().rotation()), 20.0f, 1e-2f)
        << "2 degrees per physics step";
    expect_near(body.transform().position(), {0, 0, -10}, 1e-3f, "spinning does not move it");
}

TEST(RotateAroundScript, WithoutACentreItStillSpinsAndFacesItsTarget) {
    world w;
    scene_object& body = at(w, "body", {0, 0, 0});
    scene_object& target = at(w, "target", {0, 50, 50});
    auto& s = body.add_component<game::rotate_around_script>();
    s.axis_of_rot = {0, 1, 0};
    s.rot_speed = 90;
    // A turn of 3 degrees about X applied after the facing would leave the nose far outside the
    // 0.01 degree limit below, so this speed makes the order visible.
    s.self_rotate_speed = {3, 0, 0};
    s.if_look_at = true;
    s.lookAtTransform = target;
    w.flush_pending();
    steps(w, 5);
    expect_near(body.transform().position(), {0, 0, 0}, 1e-5f, "no centre, no orbit");
    EXPECT_LT(nose_off(body, target.transform().position()), 0.01f) << "facing is applied last";
}

TEST(MultipleSelfRotator, EachObjectSpinsByItsOwnSpeedPerStep) {
    world w;
    scene_object& a = at(w, "a", {0, 0, 0});
    scene_object& b = at(w, "b", {0, 0, 0});
    auto& m = w.create_object("spinner").add_component<game::multiple_self_rotator>();
    m.self_transform = {a, b};
    // Speeds are matched to self_transform by index. Over 5 steps, a turns 5 x 1 = 5 degrees about
    // Z and b turns 5 x 4 = 20 about Y.
    m.self_rotate_speed = {{0, 0, 1}, {0, 4, 0}};
    w.flush_pending();
    steps(w, 5);
    EXPECT_NEAR(engine::angle(engine::identity_rotation, a.transform().rotation()), 5.0f, 1e-2f);
    EXPECT_NEAR(engine::angle(engine::identity_rotation, b.transform().rotation()), 20.0f, 1e-2f);
    // The angles above give only the size of a turn. This one also fixes b's axis and sign: a turn
    // of -20 degrees would pass there and fail here.
    EXPECT_NEAR(engine::angle(b.transform().forward(), engine::euler(0, 20, 0) * vec3(0, 0, 1)), 0.0f, 1e-2f);
}

TEST(RotationReset, KeysRestoreRotationAndPositionSeparately) {
    world w;
    scene_object& o = at(w, "o", {1, 2, 3});
    o.transform().set_rotation(engine::euler(0, 30, 0));
    o.add_component<game::rotation_reset>();
    // The pose held at this call is the one the keys bring back; the changes below it are what
    // they undo.
    w.flush_pending();
    o.transform().set_position({9, 9, 9});
    o.transform().set_rotation(engine::euler(45, 0, 0));

    // Holds the key for one step and releases it for another, so the key is up again before the
    // next press. One press therefore takes two steps.
    auto press = [&](const char* key) {
        w.input().set_key(key, true);
        w.advance(step);
        w.input().set_key(key, false);
        w.advance(step);
    };
    press("g");
    EXPECT_LT(engine::angle(o.transform().rotation(), engine::euler(0, 30, 0)), 1e-3f);
    expect_near(o.transform().position(), {9, 9, 9}, 1e-5f, "g restores only the rotation");
    press("h");
    expect_near(o.transform().position(), {1, 2, 3}, 1e-5f, "h restores the position");
}

// --- sky -----------------------------------------------------------------------------

struct Sky : ::testing::Test, test_support::game_world {
    // The world comes from the game_world base, which is constructed before this member, so it can
    // be used here.
    engine::animator& anim = w.create_object("sky_anim").add_component<engine::animator>();
    std::vector<bool> lower_changes;

    void SetUp() override {
        // Records the values passed to the callback in order. The tests rely on it firing on a
        // change of value: setting true over true adds no entry.
        anim.bind("lower", [this](bool v) { lower_changes.push_back(v); });
    }

    game::skybox_runtime_modify& add_sky() {
        auto& s = w.create_object("sky").add_component<game::skybox_runtime_modify>();
        s.exposure_animator = anim;
        return s;
    }
};

TEST_F(Sky, TintPhaseFollowsTheTimeSinceTheApplicationStarted) {
    // 1.5 s pass in an earlier scene before the sky exists.
    steps(w, 75);
    add_sky();
    w.flush_pending();
    EXPECT_FLOAT_EQ(w.sky().get_float("_Exposure"), 2.1f);

    struct tint_case {
        int frames_from_start;  // frames of 0.02 s since the world began
        float green;            // blue (0,0,1) -> green (0,1,0): green = t, blue = 1 - t
    };
    // The tint goes up for 3 s and down for 3 s: 225 frames are 4.5 s, halfway down, so green is
    // 0.5. The first case tells the two clocks apart: 76 frames since the world began give 1.52 /
    // 3, about 0.507, while the sky's own single frame would give about 0.007.
    const tint_case cases[] = {{76, 1.52f / 3}, {150, 1.0f}, {225, 0.5f},
                               {300, 0.0f},     {450, 1.0f}, {600, 0.0f}};
    int done = 75;
    for (const auto& c : cases) {
        // The cases hold totals, so only the difference is run, 76 - 75 = 1 step for the first.
        // They must stay in ascending order, since a negative count runs no steps.
        steps(w, c.frames_from_start - done);
        done = c.frames_from_start;
        const engine::color tint = w.sky().get_color("_Tint");
        EXPECT_NEAR(tint.g, c.green, 1e-4f) << "at " << w.game_time() << " s";
        EXPECT_NEAR(tint.b, 1.0f - c.green, 1e-4f) << "at " << w.game_time() << " s";
        EXPECT_FLOAT_EQ(tint.a, 1.0f);
    }
}

TEST_F(Sky, ExposureFollowsTheSceneFlagAndChangeExposure) {
    auto& s = add_sky();
    s.exposure_value = 0.7f;
    w.flush_pending();
    steps(w, 3);
    EXPECT_FLOAT_EQ(w.sky().get_float("_Exposure"), 2.1f) << "set_exposure clear leaves the start value";
    // Takes effect at once: no step runs between this call and the check.
    s.change_exposure();
    EXPECT_FLOAT_EQ(w.sky().get_float("_Exposure"), 0.7f);
    // Differs from the 0.7 already applied, so the last check can pass only if the step writes the
    // exposure again.
    s.exposure_value = 1.2f;
    s.set_exposure = true;
    steps(w, 1);
    EXPECT_FLOAT_EQ(w.sky().get_float("_Exposure"), 1.2f);
}

TEST_F(Sky, TwoPirateDeathsInOneStepCauseOneDip) {
    add_sky();
    // Two pirates on their last health point, each hit once in the same step.
    std::vector<engine::ref<game::enemy_ship_paths>> pirates;
    for (const char* name : {"pirate_a", "pirate_b"}) {
        auto& p = w.create_object(name).add_component<game::enemy_ship_paths>();
        // One contact is then enough to kill.
        p.health_count = 1;
        pirates.emplace_back(p);
    }
    w.flush_pending();
    steps(w, 2);
    // The contacts are delivered by hand with no step between them, so both deaths reach the sky
    // as the same single flag.
    for (auto& p : pirates) p->on_contact_begin(p->object());
    ASSERT_TRUE(game::static_astroid_name::ship_destroyed);

    // Nothing else falls due in this step, so every delayed call it adds is the sky's.
    const std::size_t pending_before = w.pending_delayed_calls();
    steps(w, 1);
    EXPECT_FALSE(game::static_astroid_name::ship_destroyed) << "the sky consumes the flag";
    EXPECT_EQ(lower_changes, std::vector<bool>{true});
    EXPECT_EQ(w.pending_delayed_calls(), pending_before + 1) << "one reset for the one dip";
    // With the step above this makes 197 steps, 3.94 s. The 6 steps that follow bring it to 203,
    // so the 4 s reset is bracketed with a few steps to spare on either side.
    steps(w, 196);
    EXPECT_EQ(lower_changes, std::vector<bool>{true}) << "still lowered just before 4 s";
    steps(w, 6);  // 4 s after the dip began
    EXPECT_EQ(lower_changes, (std::vector<bool>{true, false}));
}

TEST_F(Sky, ASecondDeathWithinTheDipIsEndedByTheFirstReset) {
    add_sky();
    w.flush_pending();
    // Sets the flag by hand in place of a pirate's death, which gives exact control over the time
    // between the two dips.
    game::static_astroid_name::ship_destroyed = true;
    steps(w, 1);
    steps(w, 100);  // 2 s later
    game::static_astroid_name::ship_destroyed = true;
    steps(w, 1);
    EXPECT_EQ(lower_changes, std::vector<bool>{true}) << "still lowered; set again without a change";
    // 1 + 100 + 1 + 96 = 198 steps, just short of the first reset about 200 steps after the first
    // dip.
    steps(w, 96);
    EXPECT_TRUE(anim.get_bool("lower"));
    steps(w, 6);  // 4 s after the first dip
    EXPECT_EQ(lower_changes, (std::vector<bool>{true, false}));
    steps(w, 100);  // the second reset falls due too
    // The second reset writes false over false, so nothing is recorded.
    EXPECT_EQ(lower_changes, (std::vector<bool>{true, false}));
    steps(w, 1);
    EXPECT_FALSE(anim.get_bool("lower"));
}

}  // namespace
