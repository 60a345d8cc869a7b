/*
 * Checks how asteroids are streamed from pools onto spawn points, and how rocks and colliders are
 * switched by distance. The fixture builds two pools, two groups of points and the streamer, then
 * starts them together. Its tests advance time, move the group or the streamer, and ask which
 * pooled objects have moved and onto which points. That comparison keeps the positions of the
 * previous call, so it has to run before the groups are moved again. The last two tests use small
 * worlds of their own.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/core/object_pooler.h"
#include "game/environment/astroid_temp.h"
#include "game/environment/collider_disabler.h"
#include "game/environment/instantiate_and_destroy.h"

namespace {

using engine::scene_object;
using engine::vec3;
using engine::world;

constexpr float step = 0.02f;
// Far from the spawn points, so a copy that has not been used yet cannot be taken for a placed
// one.
const vec3 parking{-5000, -5000, -5000};  // where the pool's copies wait

void steps(world& w, int n) {
    for (int i = 0; i < n; ++i) w.advance(step);
}

// A match-like set-up: the two asteroid pools, a group holding the normal spawn points
// (6 and up), a second group holding the boosted ones (0 to 5), and the streamer.
struct Field : ::testing::Test {
    // Declared first because the initializers of the groups and the streamer object below already
    // create objects in it.
    world w;
    game::ObjectPooler* pool = nullptr;
    scene_object& group = w.create_object("group");
    scene_object& boosted_group = w.create_object("boosted_group");
    scene_object& streamer_object = w.create_object("streamer");
    game::instantiate_and_destroy* streamer = nullptr;
    std::vector<scene_object*> points;

    // Creates the scene and starts it at the end, once the pool is filled in and the streamer has
    // its groups and points. With 17 points, 0 to 5 hang under the boosted group and 6 to 16 under
    // the normal one.
    void build(int point_count, int pool_size = 200) {
        auto& p = w.create_object("pool").add_component<game::ObjectPooler>();
        for (const char* tag : {"astroids", "astroids_temp"}) {
            engine::object_template tpl;
            tpl.name = tag;
            tpl.position = parking;
            tpl.build = [](scene_object&) {};
            p.pools.push_back({tag, tpl, pool_size});
        }
        pool = &p;
        // Keeps the two rows of points apart, so that a position belongs to one point only.
        boosted_group.transform().set_position({0, 0, 50});
        for (int i = 0; i < point_count; ++i) {
            scene_object& pt = w.create_object("point", i < 6 ? &boosted_group : &group);
            // Points are 1.5 units apart, far more than the 0.001 tolerance in point_of(), so an
            // asteroid matches at most one. They are children of their group and move and turn
            // with it.
            pt.transform().local_position = {float(i) * 1.5f, 0, 0};
            points.push_back(&pt);
        }
        // 30 units from the group: a batch comes once the marker is more than 50 units away.
        streamer_object.transform().set_position({0, 0, -30});
        streamer = &streamer_object.add_component<game::instantiate_and_destroy>();
        streamer->parent_transform = group;
        streamer->boosted_groups = boosted_group;
        for (auto* pt : points) streamer->astroid_instantiate_points.emplace_back(*pt);
        w.flush_pending();
    }

    // Returns the whole pool, used and waiting copies alike; telling them apart is left to
    // take_placed(). An unknown tag makes at() throw.
    std::vector<scene_object*> pooled(const char* tag) {
        std::vector<scene_object*> out;
        for (auto& r : pool->poolDictionary.at(tag)) out.push_back(r.get());
        return out;
    }

    // The spawn point an object sits on, if any.
    std::optional<int> point_of(const scene_object& o) const {
        for (std::size_t i = 0; i < points.size(); ++i)
            if (engine::distance(o.transform().position(), points[i]->transform().position()) < 1e-3f)
                return int(i);
        return std::nullopt;
    }

    // Objects of the tag that moved since the last call, by the spawn point they are on
    // now. Each batch turns its group, so a re-placed object always moves.
    std::map<const scene_object*, vec3> last_seen;
    // Finds a batch by comparing positions with the previous call, so a call also uses the batch
    // up: some tests call it just to set a new starting point. Two batches between calls would
    // blend into one result. Points are looked up where they are now, so call it before moving a
    // group.
    std::map<int, scene_object*> take_placed(const char* tag) {
        std::map<int, scene_object*> out;
        for (scene_object* o : pooled(tag)) {
            const vec3 now = o->transform().position();
            const auto seen = last_seen.find(o);
            const vec3 before = seen == last_seen.end() ? parking : seen->second;
            last_seen[o] = now;
            if (engine::distance(now, before) < 1e-4f) continue;
            const auto at = point_of(*o);
            EXPECT_TRUE(at.has_value()) << "a placed asteroid is not on a spawn point";
            if (at) out[*at] = o;
        }
        return out;
    }

    // Both ends of the range are included. The map is sorted by point, so the lists are equal only
    // if there are no gaps and no extra points.
    void expect_points(const std::map<int, scene_object*>& placed, int from, int to, const char* what) {
        std::vector<int> got, want;
        for (auto& [i, o] : placed) got.push_back(i);
        for (int i = from; i <= to; ++i) want.push_back(i);
        EXPECT_EQ(got, want) << what;
    }
};

TEST_F(Field, FirstBatchStartsAtPointSevenWithAnInactiveMarker) {
    build(17);
    // 49 steps are 0.98 s and the two that follow make 1.02 s, so the first batch is caught on
    // either side of its wait of 1 s.
    steps(w, 49);
    EXPECT_TRUE(take_placed("astroids").empty()) << "nothing before the 1 s wait";
    steps(w, 2);
    const auto placed = take_placed("astroids");
    expect_points(placed, 7, 16, "first batch");
    for (auto& [i, o] : placed) {
        // The asteroid on the last point is placed but switched off. It serves as the marker whose
        // distance to the group decides about the next batch.
        EXPECT_EQ(o->active_self(), i != 16) << "point " << i;
        for (float s :
             {o->transform().local_scale.x, o->transform().local_scale.y, o->transform().local_scale.z}) {
            // The first batch has no large asteroids, points 11 and 15 included.
            EXPECT_GE(s, 0.5f);
            EXPECT_LE(s, 2.0f);
        }
    }
    // While the group stays put, later checks place nothing.
    steps(w, 100);
    EXPECT_TRUE(take_placed("astroids").empty());
}

TEST_F(Field, LaterBatchesStartAtPointSixOnceTheMarkerFallsBehind) {
    build(17);
    steps(w, 51);
    // Copies the position while the marker still sits on point 16. The group is moved relative to
    // it from here on.
    const vec3 marker = take_placed("astroids").at(16)->transform().position();
    // A batch comes once the marker is more than 20 units farther from the group than the
    // streamer was at start (30 units): more than 50.
    group.transform().set_position(marker + vec3(0, 0, 49.9f));
    // 16 steps are 0.32 s, long enough to include one distance check at the interval of 0.3 s.
    steps(w, 16);
    EXPECT_TRUE(take_placed("astroids").empty()) << "49.9 units behind: no batch yet";
    group.transform().set_position(marker + vec3(0, 0, 50.1f));
    steps(w, 16);
    const auto placed = take_placed("astroids");
    expect_points(placed, 6, 16, "normal batch");
    for (auto& [i, o] : placed) {
        // Points 11 and 15 get the large asteroids, with 5.5 to 7 per axis instead of 0.5 to 2.
        // This differs from the first batch, where they are as small as the others.
        const bool large = i == 11 || i == 15;
        EXPECT_EQ(o->active_self(), i != 16) << "point " << i;
        const float lo = large ? 5.5f : 0.5f, hi = large ? 7.0f : 2.0f;
        for (float s :
             {o->transform().local_scale.x, o->transform().local_scale.y, o->transform().local_scale.z}) {
            EXPECT_GE(s, lo) << "point " << i;
            EXPECT_LE(s, hi) << "point " << i;
        }
    }
    // The new marker is on point 16, 24 units from the group's centre, so the limit of 50 is not
    // passed and nothing more comes.
    steps(w, 50);
    EXPECT_TRUE(take_placed("astroids").empty()) << "the new marker is near the group again";
}

TEST_F(Field, BoostedBatchesEveryCheckOnPointsZeroToFiveSkippingOneInThree) {
    build(17);
    steps(w, 51);
    take_placed("astroids");
    // Written only after the streamer has started, because its start sets the key back to 0.
    w.store().write_int("boosted", 1);

    // Each boosted check turns the boosted group; that tells the checks apart.
    engine::quat last_turn = boosted_group.transform().rotation();
    int checks = 0, placed_total = 0;
    for (int frame = 0; frame < 1000; ++frame) {
        steps(w, 1);
        const auto placed = take_placed("astroids_temp");
        // No turn means that no check ran in this step, so nothing may have moved either.
        if (engine::angle(last_turn, boosted_group.transform().rotation()) < 1e-4f) {
            EXPECT_TRUE(placed.empty()) << "placed without a check";
            continue;
        }
        last_turn = boosted_group.transform().rotation();
        ++checks;
        placed_total += int(placed.size());
        for (auto& [i, o] : placed) {
            EXPECT_LE(i, 5) << "boosted batches use points 0 to 5 only";
            EXPECT_TRUE(o->active_self()) << "point " << i;
        }
        EXPECT_TRUE(take_placed("astroids").empty()) << "no normal asteroids while boosted";
    }
    // A check every 0.3 s, whatever the distances (the group never moved).
    EXPECT_GE(checks, 60);
    EXPECT_LE(checks, 67);
    // Six points per check with one in three skipped should fill about 0.67 of them. Some 360 to
    // 400 draws keep the random share close to that, inside the bounds.
    const float share = float(placed_total) / float(checks * 6);
    EXPECT_GT(share, 0.58f);
    EXPECT_LT(share, 0.75f);
}

// Tries the three occasions for a batch with seven points: the first one after the wait, a group
// that moved far away, and the boosted mode. None may place anything, yet the checks have to stay
// scheduled.
TEST_F(Field, FewerThanEightPointsNeverPlaceAnything) {
    build(7);
    steps(w, 60);
    group.transform().set_position({0, 0, 500});
    steps(w, 60);
    w.store().write_int("boosted", 1);
    steps(w, 60);
    EXPECT_TRUE(take_placed("astroids").empty());
    EXPECT_TRUE(take_placed("astroids_temp").empty());
    EXPECT_TRUE(streamer->is_scheduled("check_distance_perform")) << "the checks go on";
}

TEST_F(Field, AStopAreaEndsTheStreamerForGood) {
    build(17);
    scene_object& gate = w.create_object("gate");
    gate.transform().set_position({0, 0, 1000});
    // Set after the streamer has started, so the checks have to read these fields as they run.
    // Points and distances belong together by index.
    streamer->if_away = true;
    streamer->away_from_point.emplace_back(gate);
    streamer->away_distance = {100};
    steps(w, 51);
    take_placed("astroids");

    // 99 units from the gate, inside its distance of 100.
    streamer_object.transform().set_position({0, 0, 901});  // just inside
    steps(w, 20);
    EXPECT_TRUE(take_placed("astroids").empty());
    EXPECT_FALSE(streamer->is_scheduled("check_distance_perform"));
    // Creates the conditions that would otherwise bring a batch: outside the stop area, a group
    // far beyond 50 units from the marker, and the boosted mode. Two seconds without a placement
    // show that the stop is final.
    streamer_object.transform().set_position({0, 0, -30});  // and away again
    group.transform().set_position({0, 0, 300});
    w.store().write_int("boosted", 1);
    steps(w, 100);
    EXPECT_TRUE(take_placed("astroids").empty());
    EXPECT_TRUE(take_placed("astroids_temp").empty());
}

TEST_F(Field, StartClearsTheBoostedKey) {
    // Written before build(), which runs the streamer's start, so the value has to be gone once
    // build() returns.
    w.store().write_int("boosted", 1);
    build(17);
    EXPECT_EQ(w.store().read_int("boosted"), 0);
}

TEST(AstroidTemp, SwitchesOffOnlyBeyondOneHundredFiftyUnits) {
    world w;
    // The rock gets no reference to this object, so its component has to find it in the world by
    // itself.
    w.create_object("ship_child");
    scene_object& rock = w.create_object("rock");
    rock.transform().set_position({150, 0, 0});
    rock.add_component<game::astroid_temp>();
    w.flush_pending();
    steps(w, 110);  // the first check at 2 s
    EXPECT_TRUE(rock.active_self()) << "exactly 150 units stays active";
    rock.transform().set_position({150.01f, 0, 0});
    // Reaches 3.8 s, so the rock is already too far away but must stay active until the check at 4
    // s sees it. The 30 steps after that end at 4.4 s.
    steps(w, 80);  // before the next check, 4 s after start
    EXPECT_TRUE(rock.active_self());
    steps(w, 30);
    EXPECT_FALSE(rock.active_self());
}

TEST(ColliderDisabler, KeepsObjectsActiveStrictlyInsideTheirDistance) {
    struct limit_case {
        float reference_x;
        int limit;
        bool active;
    };
    // The ship is at the origin, so reference_x is the distance. The limit is exclusive: 10 units
    // with a limit of 10 switches off, and a limit of 0 does so even at distance 0.
    const limit_case cases[] = {{9.5f, 10, true}, {10.0f, 10, false}, {30.0f, 10, false}, {0.0f, 0, false}};
    world w;
    scene_object& ship = w.create_object("ship_child");
    auto& d = w.create_object("disabler").add_component<game::collider_disabler>();
    d.ship_child = ship;
    std::vector<scene_object*> colliders;
    for (const auto& c : cases) {
        scene_object& col = w.create_object("collider");
        // A collider that the pass skipped would keep this state and fail, whichever result its
        // case expects.
        col.set_active(!c.active);  // each starts in the wrong state
        scene_object& ref = w.create_object("reference");
        // The reference, not the collider, is what the distance is measured to. The colliders stay
        // at the origin next to the ship, so measuring to them would wrongly keep the second and
        // third active.
        ref.transform().set_position({c.reference_x, 0, 0});
        d.collider_objects.emplace_back(col);
        d.respective_references.emplace_back(ref);
        d.respective_distances.push_back(c.limit);
        colliders.push_back(&col);
    }
    w.flush_pending();
    steps(w, 45);
    for (std::size_t i = 0; i < colliders.size(); ++i)
        EXPECT_EQ(colliders[i]->active_self(), !cases[i].active) << "no pass before 1 s, case " << i;
    steps(w, 10);
    for (std::size_t i = 0; i < colliders.size(); ++i)
        EXPECT_EQ(colliders[i]->active_self(), cases[i].active) << "case " << i;
    // The ship moves: the next pass, 2 s later, follows it.
    ship.transform().set_position({10, 0, 0});
    // Raises the last limit from 0 to 11, so that the case that was off at distance 0 is on at
    // distance 10. The changed list has to be read again by the next pass.
    d.respective_distances.back() = 11;
    steps(w, 101);
    EXPECT_TRUE(colliders[0]->active_self());
    EXPECT_TRUE(colliders[1]->active_self()) << "0 units from its reference";
    EXPECT_FALSE(colliders[2]->active_self()) << "20 units from its reference";
    EXPECT_TRUE(colliders[3]->active_self()) << "10 units, limit 11";
}

}  // namespace
