/*
 * Builds small worlds, steps them and compares the log of events that their objects heard. A line
 * such as "a enter b" means that a was told about b; take hands over the log and empties it, so
 * each expectation covers just the steps since the last one. The order of the lines is mostly
 * compared too, which pins down who hears first. The cases go from the rules for pairs through
 * world-space shapes and fast movers to handlers that change the scene while events are being
 * delivered.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "physics_test_scene.h"

namespace {

using namespace physics_test;
using strings = std::vector<std::string>;

// Two colliders, which of them are triggers or have a body, and the log expected when they meet
// and when they part. A contact has an empty end, because only triggers report parting.
struct rule_case {
    std::string name;
    bool a_trigger, a_body, b_trigger, b_body;
    strings begin, end;
};

// The rows hold two rules: a pair is silent unless at least one side has a body, and a trigger on
// either side turns contact into enter and exit. The first line is a's because a was created
// first.
TEST(PhysicsEvents, PairRulesBeginOnceWhileOverlappingAndEndOnce) {
    const strings contact{"a contact b", "b contact a"};
    const strings enter{"a enter b", "b enter a"};
    const strings exit{"a exit b", "b exit a"};
    const rule_case cases[] = {
        {"contact, body on one side", false, true, false, false, contact, {}},
        {"contact, body on the other side", false, false, false, true, contact, {}},
        {"contact, both bodies", false, true, false, true, contact, {}},
        {"contact without any body", false, false, false, false, {}, {}},
        {"trigger on the body's side", true, true, false, false, enter, exit},
        {"trigger, body on the other side", true, false, false, true, enter, exit},
        {"trigger without any body", true, false, false, false, {}, {}},
        {"two triggers", true, false, true, true, enter, exit},
    };
    for (const auto& c : cases) {
        scene s;
        s.add("a", vec3(0.0f), {.trigger = c.a_trigger, .body = c.a_body});
        auto& b = s.add("b", {0.8f, 0, 0}, {.trigger = c.b_trigger, .body = c.b_body});
        s.step();
        EXPECT_EQ(s.take(), c.begin) << c.name << ": first overlapping step";
        s.step(3);
        EXPECT_EQ(s.take(), strings{}) << c.name << ": nothing more while they keep overlapping";
        b.transform().local_position = {5, 0, 0};
        s.step();
        EXPECT_EQ(s.take(), c.end) << c.name << ": parting";
        s.step(2);
        EXPECT_EQ(s.take(), strings{}) << c.name << ": nothing more while apart";
        b.transform().local_position = {0.8f, 0, 0};
        s.step();
        EXPECT_EQ(s.take(), c.begin) << c.name << ": overlapping again begins again";
    }
}

TEST(PhysicsEvents, InactiveObjectsAndDisabledCollidersTakeNoPart) {
    scene s;
    s.add("ship", vec3(0.0f), {.body = true});
    auto& zone = s.add("zone", {0.5f, 0, 0}, {.trigger = true});
    // Switched off before the first step, so the pair has never begun and there is no exit to
    // report either.
    zone.set_active(false);
    s.step(2);
    EXPECT_EQ(s.take(), strings{}) << "inactive object";
    zone.set_active(true);
    s.step();
    EXPECT_EQ(s.take(), (strings{"ship enter zone", "zone enter ship"}));

    // Switching the object off ends the overlap; only the side still active hears of it.
    zone.set_active(false);
    s.step();
    EXPECT_EQ(s.take(), strings{"ship exit zone"});
    zone.set_active(true);
    s.step();
    EXPECT_EQ(s.take(), (strings{"ship enter zone", "zone enter ship"}));

    // Disabling the collider ends it for both, both objects being active.
    collider_of(zone).enabled = false;
    s.step(2);
    EXPECT_EQ(s.take(), (strings{"ship exit zone", "zone exit ship"}));
    // So does disabling the only body of the pair.
    collider_of(zone).enabled = true;
    s.step();
    s.take();
    // Both colliders stay enabled and overlapping; the pair ends only because neither side has a
    // body that counts any more.
    s.w.find("ship")->get_component<rigid_body>()->enabled = false;
    s.step();
    EXPECT_EQ(s.take(), (strings{"ship exit zone", "zone exit ship"}));
}

// The player's shots: the collider is off in the template and switched on 0.05 s after
// start by a delayed call.
struct late_collider final : component {
    // The call is scheduled by name, so the name must be bound to the method before on_start uses
    // it.
    late_collider() { bind_call<late_collider>("activate_collider", &late_collider::activate_collider); }
    void on_start() override { schedule("activate_collider", 0.05f); }
    void activate_collider() { object().get_component<collider>()->enabled = true; }
};

TEST(PhysicsEvents, ALateEnabledColliderBeginsAtTheNextStep) {
    scene s;
    s.add("rock", vec3(0.0f));
    auto& shot = s.add("shot", {0.5f, 0, 0}, {.body = true});
    collider_of(shot).enabled = false;
    shot.add_component<late_collider>();
    s.step(4);  // the call falls due at 0.07 s and runs after the fourth frame's step
    EXPECT_EQ(s.take(), strings{});
    // The fifth step is the first to see the shot's collider. The rock still comes first, as it
    // was created first.
    s.step();
    EXPECT_EQ(s.take(), (strings{"rock contact shot", "shot contact rock"}));
}

// All three spheres overlap one another, so of three pairs only ship with own_shot, layers 1 and
// 2, falls away. The rule is set as (1, 2) and read back as (2, 1): it must hold both ways.
TEST(PhysicsEvents, LayersThatDoNotInteractProduceNothing) {
    scene s;
    s.physics.set_layers_interact(1, 2, false);
    s.add("ship", vec3(0.0f), {.body = true, .layer = 1});
    s.add("own_shot", {0.3f, 0, 0}, {.body = true, .layer = 2});
    s.add("pirate", {-0.3f, 0, 0}, {.body = true, .layer = 3});
    s.step();
    EXPECT_EQ(s.take(), (strings{"ship contact pirate", "pirate contact ship", "own_shot contact pirate",
                                 "pirate contact own_shot"}));
    EXPECT_FALSE(s.physics.layers_interact(2, 1));
    EXPECT_TRUE(s.physics.layers_interact(2, 3));
    EXPECT_THROW(s.physics.set_layers_interact(0, 32, false), std::out_of_range);
}

TEST(PhysicsEvents, CollidersBelongToTheNearestRigidBodyUpTheirParents) {
    scene s;
    // The ship has a body and a listener but no collider of its own; it takes part only through
    // its children.
    auto& ship = s.w.create_object("ship");
    ship.add_component<rigid_body>();
    ship.add_component<recorder>().out = &s.events;
    // Two colliders of one body never meet each other.
    s.add("hull", vec3(0.0f), {.parent = &ship});
    s.add("wing", {0.4f, 0, 0}, {.trigger = true, .parent = &ship});
    s.step();
    EXPECT_EQ(s.take(), strings{}) << "colliders of the same body";

    // Another body's trigger: the event goes to the collider's object and then to its body's
    // object, and `other` is always the other collider's object.
    s.add("pickup", {-0.7f, 0, 0}, {.trigger = true});
    s.step();
    EXPECT_EQ(s.take(), (strings{"hull enter pickup", "ship enter pickup", "pickup enter hull"}));

    // A disabled body counts as none: then no side has a body.
    ship.get_component<rigid_body>()->enabled = false;
    s.step();
    EXPECT_EQ(s.take(), (strings{"hull exit pickup", "ship exit pickup", "pickup exit hull"}));
}

// Pairs are ordered by their older collider, then by the younger. With x, zone, y and z created in
// that order, x-zone comes before zone-z, and within a pair the older side hears first.
TEST(PhysicsEvents, OrderFollowsTheCollidersCreationExitsFirst) {
    scene s;
    auto& x = s.add("x", {0.6f, 0, 0}, {.body = true});
    s.add("zone", vec3(0.0f), {.radius = 1.0f, .trigger = true});
    auto& y = s.add("y", {20, 0, 0}, {.body = true});
    auto& z = s.add("z", {-0.6f, 0, 0}, {.body = true});
    s.step();
    EXPECT_EQ(s.take(), (strings{"x enter zone", "zone enter x", "zone enter z", "z enter zone"}));
    x.transform().local_position = {20, 5, 0};
    y.transform().local_position = {0, 0.5f, 0};
    z.transform().local_position = {20, -5, 0};
    // By creation alone zone-y would come before zone-z, but exits are reported before enters, so
    // y's lines are last.
    s.step();
    EXPECT_EQ(s.take(), (strings{"x exit zone", "zone exit x", "zone exit z", "z exit zone", "zone enter y",
                                 "y enter zone"}));
}

// A collider under a scaled parent and a probe that, in most rows, sits 0.02 inside or outside the
// distance at which they just touch. The direction is the index of the capsule's long axis: 0 for
// X, 1 for Y, 2 for Z.
struct shape_case {
    std::string name;
    vec3 parent_scale;
    vec3 scale;
    quat rotation;
    collider_shape shape;
    vec3 size;
    float radius, height;
    int direction;
    vec3 probe;  // a sphere of radius 0.25 on a body
    bool touches;
};

TEST(PhysicsEvents, ShapesTakeTheObjectsWorldScaleAndRotation) {
    const quat none = identity_rotation;
    const quat z90 = glm::angleAxis(glm::radians(90.0f), vec3(0, 0, 1));
    const quat y90 = glm::angleAxis(glm::radians(90.0f), vec3(0, 1, 0));
    const float r = 0.25f;
    const vec3 out_of_corner = vec3(1.0f) / std::sqrt(3.0f);
    // Box of edge 1 scaled (2, 1, 1) and turned into Y: its corner at (0.5, 1, 0.5).
    const vec3 corner(0.5f, 1.0f, 0.5f);
    auto box = collider_shape::box;
    auto capsule = collider_shape::capsule;
    // In the corner rows the probe's centre is 0.23 or 0.27 from the corner, against its radius of
    // 0.25. Along each axis 0.27 is only 0.27 / sqrt(3) = 0.16, so a test of axis-aligned bounds
    // would report both rows. The scaled capsule is 4 * 2 = 8 long, with its tip at z = 4.
    const shape_case cases[] = {
        {"scaled box corner, touching",
         vec3(1),
         {2, 1, 1},
         z90,
         box,
         vec3(1),
         0,
         0,
         0,
         corner + out_of_corner * (r - 0.02f),
         true},
        {"scaled box corner, apart",
         vec3(1),
         {2, 1, 1},
         z90,
         box,
         vec3(1),
         0,
         0,
         0,
         corner + out_of_corner * (r + 0.02f),
         false},
        {"parent scale counts", vec3(2), vec3(1), none, box, vec3(1), 0, 0, 0, {1 + r - 0.02f, 0, 0}, true},
        {"sphere radius takes the largest axis",
         vec3(1),
         {1, 3, 1},
         none,
         collider_shape::sphere,
         vec3(1),
         0.5f,
         0,
         0,
         {1.5f + r - 0.02f, 0, 0},
         true},
        {"capsule height scaled along its axis",
         vec3(1),
         {1, 1, 2},
         none,
         capsule,
         vec3(1),
         0.5f,
         4.0f,
         2,
         {0, 0, 4 + r - 0.02f},
         true},
        {"capsule height scaled, beyond its cap",
         vec3(1),
         {1, 1, 2},
         none,
         capsule,
         vec3(1),
         0.5f,
         4.0f,
         2,
         {0, 0, 4 + r + 0.02f},
         false},
        // A capsule along its X axis, turned so that X points along world -Z: tip at z = -2.
        {"turned capsule tip",
         vec3(1),
         vec3(1),
         y90,
         capsule,
         vec3(1),
         0.5f,
         4.0f,
         0,
         {0, 0, -2 - r + 0.02f},
         true},
        {"turned capsule, where it would lie unturned",
         vec3(1),
         vec3(1),
         y90,
         capsule,
         vec3(1),
         0.5f,
         4.0f,
         0,
         {-1.9f, 0, 0},
         false},
    };
    for (const auto& c : cases) {
        scene s;
        auto& parent = s.w.create_object("parent");
        parent.transform().local_scale = c.parent_scale;
        auto& target = s.add("target", vec3(0.0f),
                             {.shape = c.shape, .radius = c.radius, .size = c.size, .parent = &parent});
        target.transform().local_scale = c.scale;
        target.transform().local_rotation = c.rotation;
        collider_of(target).height = c.height;
        collider_of(target).direction = c.direction;
        // The probe carries the only body, without which no pair would report. The parent has no
        // collider, so any line in the log means that probe and target touch.
        s.add("probe", c.probe, {.radius = r, .body = true});
        s.step();
        EXPECT_EQ(!s.take().empty(), c.touches) << c.name;
    }
}

TEST(PhysicsEvents, CapsuleAgainstATurnedBoxThroughObjects) {
    scene s;
    auto& pillar =
        s.add("pillar", vec3(0.0f), {.shape = collider_shape::capsule, .radius = 0.5f, .body = true});
    collider_of(pillar).height = 4.0f;
    collider_of(pillar).direction = 1;
    // A unit box on its edge beside the capsule: the edge reaches x = 0.5 + (d - sqrt(2)/2).
    auto& crate = s.add("crate", {0.5f + std::sqrt(0.5f) + 0.02f, 1.2f, 0},
                        {.shape = collider_shape::box, .size = vec3(1.0f)});
    crate.transform().local_rotation = glm::angleAxis(glm::radians(45.0f), vec3(0, 1, 0));
    s.step();
    EXPECT_EQ(s.take(), strings{});
    // Moves the crate's edge from x = 0.52 to 0.48, past the capsule's side at 0.5. Unturned, the
    // crate's near face would now be at 1.187 - 0.5 = 0.69 and touch nothing, so the contact
    // proves that the turn counts.
    crate.transform().local_position.x -= 0.04f;
    s.step();
    EXPECT_EQ(s.take(), (strings{"pillar contact crate", "crate contact pillar"}));
}

// The velocity is in world axes, for the mover ends at (1, 2, 3) although it turns on the way. The
// angular velocity is in degrees per second: 90 over 50 steps of 0.02 s is a quarter turn. No
// collider is needed to move.
TEST(PhysicsEvents, RigidBodiesMoveByTheirVelocity) {
    scene s;
    auto& o = s.w.create_object("mover");
    auto& rb = o.add_component<rigid_body>();
    rb.velocity = {1, 2, 3};
    rb.angular_velocity = {0, 90, 0};
    auto& still = s.w.create_object("disabled");
    still.add_component<rigid_body>().velocity = {5, 0, 0};
    still.get_component<rigid_body>()->enabled = false;
    s.step(50);  // one second
    const vec3 p = o.transform().position();
    EXPECT_NEAR(p.x, 1.0f, 1e-4f);
    EXPECT_NEAR(p.y, 2.0f, 1e-4f);
    EXPECT_NEAR(p.z, 3.0f, 1e-4f);
    const vec3 f = o.transform().forward();
    EXPECT_NEAR(f.x, 1.0f, 1e-4f) << "a quarter turn about +Y takes forward (+Z) to +X";
    EXPECT_NEAR(f.z, 0.0f, 1e-4f);
    EXPECT_EQ(still.transform().position(), vec3(0.0f));
}

// --- fast movers -----------------------------------------------------------------------

struct fast_case {
    collider_shape target;
    float lateral;  // offset of the shot's line from the target's centre
    float phase;    // where in a step the shot crosses the target
};

TEST(PhysicsEvents, FastShotsDoNotPassThroughSmallTargets) {
    constexpr float speed = 53.0f;  // 1.06 units per 0.02 s step
    constexpr float step_length = speed * 0.02f;
    std::vector<fast_case> cases;
    for (auto target : {collider_shape::sphere, collider_shape::box})
        for (float lateral : {0.0f, 0.5f, 0.8f, 0.95f})
            for (float phase : {0.0f, 0.25f, 0.5f, 0.75f}) cases.push_back({target, lateral, phase});
    int missed_at_step_ends = 0;
    for (const auto& c : cases) {
        scene s;
        s.add("target", vec3(0.0f), {.shape = c.target, .radius = 0.5f, .size = vec3(1.0f)});
        // The phase shifts where the steps end near the target. With 0.75 the shot starts at
        // -5.795, so steps five and six end at -0.495 and 0.565; at lateral 0.95 both are outside
        // the 0.31 within which two spheres touch.
        const float start_x = -5.0f - c.phase * step_length;
        auto& shot = s.add("shot", {start_x, c.lateral, 0}, {.radius = 0.5f, .body = true});
        shot.get_component<rigid_body>()->velocity = {speed, 0, 0};
        s.step(12);
        EXPECT_EQ(s.take(), (strings{"target contact shot", "shot contact target"}))
            << "target " << int(c.target) << ", lateral " << c.lateral << ", phase " << c.phase;
        // Would a test at the end of each step alone have seen it?
        bool seen = false;
        for (int k = 1; k <= 12; ++k) {
            const float x = start_x + float(k) * step_length;
            const float dx =
                c.target == collider_shape::box ? std::max(std::abs(x) - 0.5f, 0.0f) : std::abs(x);
            const float dy = c.target == collider_shape::box ? std::max(c.lateral - 0.5f, 0.0f) : c.lateral;
            // Squared distances: against the box, dx and dy are measured from its surface, so the
            // limit is the shot's radius, 0.5 * 0.5 = 0.25. Against the sphere they are measured
            // from its centre, so the limit is both radii together, 0.25 + 0.75 = 1.
            if (dx * dx + dy * dy <= 0.25f + (c.target == collider_shape::box ? 0.0f : 0.75f)) seen = true;
        }
        if (!seen) ++missed_at_step_ends;
    }
    EXPECT_GT(missed_at_step_ends, 0) << "the table should hold passes that fall between two step ends";
}

TEST(PhysicsEvents, AFastShotThroughATriggerEntersAndExitsOnce) {
    scene s;
    s.add("gate", vec3(0.0f), {.radius = 0.5f, .trigger = true});
    // Step ends at x = -0.53 and +0.53, 0.95 off the line: neither touches the gate.
    auto& shot = s.add("shot", {-5.83f, 0.95f, 0}, {.radius = 0.5f, .body = true});
    // At those two step ends the centres are sqrt(0.53 * 0.53 + 0.95 * 0.95) = 1.09 apart, more
    // than the radii's sum of 1, while the closest pass is 0.95. The enter can only come from the
    // path between them.
    shot.get_component<rigid_body>()->velocity = {53, 0, 0};
    s.step(12);
    EXPECT_EQ(s.take(), (strings{"gate enter shot", "shot enter gate", "gate exit shot", "shot exit gate"}));
}

// --- handlers that change the scene ----------------------------------------------------

TEST(PhysicsEvents, AShotDestroyedByItsFirstContactHearsNoMore) {
    scene s;
    auto& shot = s.add("shot", vec3(0.0f), {.body = true});
    // Destroys the shot while the second rock's pair is still to be delivered, so the shot has to
    // be passed over there.
    recorder_of(shot).on_begin = [](recorder& r, scene_object&) { r.world().destroy(r.object()); };
    s.add("rock1", {0.6f, 0, 0});
    s.add("rock2", {-0.6f, 0, 0});
    s.step();
    // The second rock still hears of the contact; the destroyed shot does not.
    EXPECT_EQ(s.take(), (strings{"shot contact rock1", "rock1 contact shot", "rock2 contact shot"}));
    s.step(3);
    EXPECT_EQ(s.take(), strings{});
    EXPECT_EQ(s.w.find("shot"), nullptr);
}

TEST(PhysicsEvents, ATriggerDestroyedInItsHandlerExitsOnceForTheSurvivor) {
    scene s;
    s.add("ship", vec3(0.0f), {.body = true});
    auto& pickup = s.add("pickup", {0.5f, 0, 0}, {.trigger = true});
    recorder_of(pickup).on_begin = [](recorder& r, scene_object&) { r.world().destroy(r.object()); };
    // The ship, being older, hears its enter before the pickup's handler runs. Its exit follows in
    // the same frame, and the later steps must not repeat it.
    s.step();
    EXPECT_EQ(s.take(), (strings{"ship enter pickup", "pickup enter ship", "ship exit pickup"}))
        << "the exit is reported when the pickup is removed at the end of the frame";
    s.step(3);
    EXPECT_EQ(s.take(), strings{});
}

TEST(PhysicsEvents, DestroyedWithinAStepItsExitsComeAtTheNextStepOfTheFrame) {
    scene s;
    s.add("ship", vec3(0.0f), {.body = true});
    auto& zone = s.add("zone", {0.5f, 0, 0}, {.trigger = true});
    s.step();
    s.take();
    // Two steps in one frame; the zone is destroyed by a handler of the first.
    auto& bomb = s.add("bomb", {-0.6f, 0, 0});
    recorder_of(bomb).on_begin = [&zone](recorder& r, scene_object&) { r.world().destroy(zone); };
    // Holds two steps of 0.02 s. The first reports the bomb, whose handler destroys the zone; the
    // second reports the exit to the ship alone, and only the pair of ship and bomb remains.
    s.w.advance(0.04f);
    EXPECT_EQ(s.take(), (strings{"ship contact bomb", "bomb contact ship", "ship exit zone"}));
    EXPECT_EQ(s.physics.overlapping_pairs(), 1u);
}

TEST(PhysicsEvents, ADeactivatedObjectHearsNothingMoreInTheStep) {
    scene s;
    auto& ship = s.add("ship", vec3(0.0f), {.body = true});
    auto& zone = s.add("zone", {0.5f, 0, 0}, {.trigger = true});
    zone.add_component<recorder>().out = &s.events;  // a second listener on the zone
    // The ship is the older side, so its handler switches the zone off before the zone's own enter
    // is delivered, and both of the zone's recorders stay silent.
    recorder_of(ship).on_begin = [&zone](recorder&, scene_object&) { zone.set_active(false); };
    s.step();
    EXPECT_EQ(s.take(), strings{"ship enter zone"});
    s.step();
    EXPECT_EQ(s.take(), strings{"ship exit zone"});
    // Otherwise the ship's handler would switch the zone off again before it heard anything. Now
    // each of the zone's two recorders writes its own line.
    recorder_of(ship).on_begin = nullptr;
    zone.set_active(true);
    s.step();
    EXPECT_EQ(s.take(), (strings{"ship enter zone", "zone enter ship", "zone enter ship"}));
}

TEST(PhysicsEvents, HandlersMaySpawnDestroyAndSwitchCollidersOff) {
    scene s;
    s.add("shot", vec3(0.0f), {.body = true});
    auto& rock = s.add("rock", {0.6f, 0, 0}, {.radius = 1.0f});
    // Breaking: the rock leaves debris with their own colliders at its place and goes.
    recorder_of(rock).on_begin = [&s](recorder& r, scene_object&) {
        // Adds objects in the middle of delivery; their contacts are first found in the next step.
        for (int i = 0; i < 3; ++i) s.add("debris", r.transform().position(), {.radius = 0.2f, .body = true});
        r.world().destroy(r.object());
    };
    s.step();
    EXPECT_EQ(s.take(), (strings{"shot contact rock", "rock contact shot"}));
    s.step();
    // The debris pieces share their place: they all touch each other and the shot.
    const auto later = s.take();
    EXPECT_EQ(std::count(later.begin(), later.end(), "shot contact debris"), 3);
    // Three pieces touch the shot and one another: 3 + 3 pairs with two lines each, 12 in all. The
    // rock's departure adds none, as a contact has no exit.
    EXPECT_EQ(later.size(), 2u * (3 + 3));

    // A trigger handler that switches its own collider off: both sides hear the exit.
    auto& gate = s.add("gate", {10, 0, 0}, {.trigger = true});
    recorder_of(gate).on_begin = [](recorder& r, scene_object&) {
        // The gate is the younger side, so both have been told of the enter by now. The exit comes
        // with the next step and reaches both, since both objects are still active.
        r.object().get_component<collider>()->enabled = false;
    };
    s.w.find("shot")->transform().local_position = {10, 0, 0};
    s.step();
    EXPECT_EQ(s.take(), (strings{"shot enter gate", "gate enter shot"}));
    s.step();
    EXPECT_EQ(s.take(), (strings{"shot exit gate", "gate exit shot"}));
}

TEST(PhysicsEvents, ACollidersOwnDestructionEndsItsOverlapsForBothSides) {
    scene s;
    s.add("ship", vec3(0.0f), {.body = true});
    auto& zone = s.add("zone", {0.5f, 0, 0}, {.trigger = true});
    s.step();
    s.take();
    // Destroys only the collider component. The zone's object stays active and so hears the exit
    // too, unlike an object that is destroyed as a whole.
    s.w.destroy(collider_of(zone));
    s.step();
    EXPECT_EQ(s.take(), (strings{"ship exit zone", "zone exit ship"}));
    s.step(2);
    EXPECT_EQ(s.take(), strings{});
    EXPECT_EQ(s.physics.overlapping_pairs(), 0u);
}

TEST(PhysicsEvents, BothSidesDestroyedInHandlersHearNoExit) {
    scene s;
    auto& ship = s.add("ship", vec3(0.0f), {.body = true});
    auto& mine = s.add("mine", {0.5f, 0, 0}, {.trigger = true});
    auto destroy_self = [](recorder& r, scene_object&) { r.world().destroy(r.object()); };
    // This handler runs first; destroying the ship must not keep the mine from hearing its own
    // enter.
    recorder_of(ship).on_begin = destroy_self;
    recorder_of(mine).on_begin = destroy_self;
    s.step(3);
    // Each hears the beginning before it destroys itself; neither hears an exit.
    EXPECT_EQ(s.take(), (strings{"ship enter mine", "mine enter ship"}));
}

TEST(PhysicsEvents, ASceneLoadedFromAHandlerDoesNotBreakTheStep) {
    // The load below finds the scene by this name. It creates nothing, so only the keeper is left
    // afterwards.
    scene_registry::add("physics_test_empty", [](world&) {});
    scene s;
    auto& ship = s.add("ship", vec3(0.0f), {.body = true});
    s.add("zone1", {0.5f, 0, 0}, {.trigger = true});
    s.add("zone2", {-0.5f, 0, 0}, {.trigger = true});
    auto& keeper = s.add("keeper", {0, 0.5f, 0}, {.trigger = true});
    keeper.dont_destroy_on_load();
    // The load happens inside the handler, while zone1's line and the pairs with zone2 and the
    // keeper are still to be delivered. The step has to drop them without reaching for objects
    // that are gone.
    recorder_of(ship).on_begin = [](recorder& r, scene_object&) {
        r.world().load_scene_now("physics_test_empty");
    };
    s.step();
    // The ship's first event replaced the scene: the rest of the step's events went nowhere,
    // and the surviving keeper heard the exit of the ship it had not even met yet.
    EXPECT_EQ(s.take(), (strings{"ship enter zone1", "keeper exit ship"}));
    s.step(2);
    EXPECT_EQ(s.take(), strings{});
    EXPECT_EQ(s.physics.overlapping_pairs(), 0u);
}

}  // namespace
