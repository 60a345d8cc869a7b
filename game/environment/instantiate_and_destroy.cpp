/*
 * Keeps asteroids coming from a pool through one self-rescheduling check. The first check that
 * finds nothing placed yet lays out a starting batch; later ones read the boost flag from the
 * store, pick the pool name and the range of spawn points from it, and place again when the last
 * placed object is far enough from the group, or at every check while boosted. The object placed
 * last is the state that links one check to the next, so the order of placement matters.
 */
#include "game/environment/instantiate_and_destroy.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/store/store.h"

namespace game {

namespace {
constexpr float start_wait = 1.0f;
constexpr float check_interval = 0.3f;
// A normal batch is placed once the marker is this much farther from the group than the
// streamer itself was at start.
constexpr float batch_margin = 20.0f;
constexpr std::size_t first_batch_start = 7;
constexpr int boosted_points = 6;  // spawn points 0 to 5
constexpr int normal_start = 6;
constexpr float large_asteroid_extra = 5.0f;  // spawn points 11 and 15 get large asteroids
constexpr float min_scale = 0.5f;
constexpr float max_scale = 2.0f;
}  // namespace

instantiate_and_destroy::instantiate_and_destroy() {
    bind_call<instantiate_and_destroy>("check_distance_perform",
                                       &instantiate_and_destroy::check_distance_perform);
}

void instantiate_and_destroy::on_start() {
    // Clears a flag left in the store from before, so the field begins in normal mode.
    world().store().write_int("boosted", 0);
    start_routine(LateStart(start_wait));
}

engine::routine instantiate_and_destroy::LateStart(float waitTime) {
    co_await engine::wait_seconds{waitTime};
    objectPooler = ObjectPooler::Instance;
    // Sets the base of the later distance test, so it must be measured before the first check.
    // With no group it stays 0, and the test then fails for want of a group anyway.
    if (const engine::scene_object* group = parent_transform.get())
        max_point_distance = engine::distance(transform().position(), group->transform().position());
    check_distance_perform();
}

float instantiate_and_destroy::random_scale_draw() {
    return world().random().range(min_scale, max_scale);
}

engine::scene_object* instantiate_and_destroy::place_at(std::size_t i, const engine::quat& rotation) {
    ObjectPooler* pool = objectPooler.get();
    const engine::scene_object* point = astroid_instantiate_points[i].get();
    if (!pool || !point) return nullptr;  // nothing to take from, or nowhere to put it
    const engine::vec3 position = point->transform().position();
    // Only the final spawn point counts: with 20 points that is index 19. Loops run upwards, so
    // this object is normally the one the next distance test measures.
    const bool marker = i + 1 == astroid_instantiate_points.size();
    engine::scene_object* placed = marker
                                       ? pool->SpawnFromPoolButDontActivate(astroid_type, position, rotation)
                                       : pool->SpawnFromPool(astroid_type, position, rotation);
    // A failed placement leaves the earlier reference in place, so the distance test keeps
    // something to measure.
    if (placed) after_instantiate = placed;
    return placed;
}

void instantiate_and_destroy::check_distance_perform() {
    engine::random_generator& rng = world().random();
    // Whole degrees from 0 to 359. One rotation serves the entire check: the group and each
    // asteroid placed share it.
    const int ax = rng.range(0, 360);
    const int ay = rng.range(0, 360);
    const int az = rng.range(0, 360);
    const engine::quat random_rotation = engine::euler(float(ax), float(ay), float(az));
    const std::size_t count = astroid_instantiate_points.size();

    // Also true again if nothing could be placed or the last object is gone; the batch is then
    // retried 0.3 s later.
    if (!after_instantiate) {
        // The first batch. The group turns before any spawn point is read, so the whole
        // layout turns with it.
        if (random_rotate_parent)
            if (engine::scene_object* group = parent_transform.get())
                group->transform().set_rotation(random_rotation);
        for (std::size_t i = first_batch_start; i < count; ++i) {
            if (engine::scene_object* placed = place_at(i, random_rotation)) {
                const float sx = random_scale_draw();
                const float sy = random_scale_draw();
                const float sz = random_scale_draw();
                placed->transform().local_scale = {sx, sy, sz};
            }
        }
        schedule("check_distance_perform", check_interval);
        return;
    }

    if (if_away) {
        for (std::size_t i = 0; i < away_from_point.size() && i < away_distance.size(); ++i) {
            const engine::scene_object* centre = away_from_point[i].get();
            // Inside a stop area the streamer ends for good: no further check is scheduled.
            if (centre &&
                engine::distance(transform().position(), centre->transform().position()) < away_distance[i])
                return;
        }
    }

    // Read afresh at each check, so a change of mode takes effect within about 0.3 s.
    speedBoosted = world().store().read_int("boosted");
    const bool boosted = speedBoosted == 1;
    if (boosted) {
        astroid_type = "astroids_temp";
        iterate_starter = 0;
        iterate_total = boosted_points;
    } else {
        astroid_type = "astroids";
        iterate_starter = normal_start;
        iterate_total = static_cast<int>(count);
    }

    const engine::scene_object* marker = after_instantiate.get();
    const engine::scene_object* group = parent_transform.get();
    // If the streamer started 100 units from the group, a new batch comes once the marker is more
    // than 120 units from it.
    const bool fell_behind = marker && group &&
                             engine::distance(marker->transform().position(), group->transform().position()) >
                                 max_point_distance + batch_margin;
    if (fell_behind || boosted) {
        if (random_rotate_parent) {
            engine::scene_object* turned = speedBoosted != 0 ? boosted_groups.get() : parent_transform.get();
            if (turned) turned->transform().set_rotation(random_rotation);
        }
        // A layout with fewer than six points has no boosted points beyond its end.
        const int end = std::min(iterate_total, static_cast<int>(count));
        // With 20 points a normal batch fills 6 to 19 and a boosted one draws from 0 to 5.
        for (int i = iterate_starter; i < end; ++i) {
            const bool last = static_cast<std::size_t>(i) + 1 == count;
            if (boosted && rng.range(0, 3) == 0 && !last) continue;  // one point in three stays empty
            engine::scene_object* placed = place_at(static_cast<std::size_t>(i), random_rotation);
            // Reached in normal mode only, since boosted points end at 5. These asteroids scale
            // between 5.5 and 7 per axis instead of 0.5 to 2; the reset below keeps the extra from
            // the next point.
            if (i == 11 || i == 15) extra_scale = large_asteroid_extra;
            if (placed) {
                const float sx = random_scale_draw() + extra_scale;
                const float sy = random_scale_draw() + extra_scale;
                const float sz = random_scale_draw() + extra_scale;
                placed->transform().local_scale = {sx, sy, sz};
            }
            extra_scale = 0.0f;
        }
    }
    schedule("check_distance_perform", check_interval);
}

}  // namespace game
