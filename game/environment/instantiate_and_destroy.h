// The streamed asteroid field. It places pooled asteroids at a fixed group of spawn
// points and a fresh batch whenever the last one has fallen far enough behind; while
// the player boosts it scatters temporary asteroids from a second pool every 0.3 s.
// Stop areas end the streaming for good.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/core/object_pooler.h"

namespace game {

class instantiate_and_destroy final : public engine::component {
public:
    // Set by the scene. Spawn points 0 to 5 serve boosted mode, 6 and up normal mode;
    // the last one also places the inactive marker of a normal batch.
    std::vector<engine::object_ref> astroid_instantiate_points;
    bool random_rotate_parent = true;
    engine::object_ref parent_transform;  // holds the spawn points; reference of the distance test
    bool if_away = false;
    std::vector<engine::object_ref> away_from_point;  // centres of the stop areas
    std::vector<float> away_distance;                 // their radii, parallel to away_from_point
    engine::object_ref boosted_groups;                // turned instead of parent_transform while boosting

    instantiate_and_destroy();

    void on_start() override;

    // One check; reschedules itself every 0.3 s unless a stop area was entered.
    void check_distance_perform();  // named delayed call: "check_distance_perform"

private:
    engine::routine LateStart(float waitTime);
    // Places the pool's next object of astroid_type at spawn point i (inactive for the
    // last point) and records it as the last placed; nullptr when the pool gives nothing.
    engine::scene_object* place_at(std::size_t i, const engine::quat& rotation);
    float random_scale_draw();

    engine::object_ref after_instantiate;  // the object placed last
    float max_point_distance = 0.0f;
    engine::ref<ObjectPooler> objectPooler;
    int speedBoosted = 0;
    std::string astroid_type = "astroids";
    int iterate_total = 0;
    int iterate_starter = 6;
    float extra_scale = 0.0f;
};

}  // namespace game
