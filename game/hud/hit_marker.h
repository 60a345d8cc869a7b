// Shows a hit on the pirate that took it: each time a pirate loses health, a marker pops
// up on the pirate's place on the screen and fades out over `show_seconds` (game time, so
// a pause holds it). One marker per recently hit pirate, as many as there are marker
// widgets; a pirate killed by the hit keeps its marker where it died.
#pragma once
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace game {

class enemy_ship_paths;

class hit_marker final : public engine::component {
public:
    // Set by the scene.
    std::vector<engine::object_ref> markers;  // widgets with an image; hidden while unused
    std::string pirate_tag = "enemy_ship";
    float show_seconds = 0.35f;
    float pop_scale = 1.6f;  // a fresh marker starts this large and shrinks to 1

    // Pirates hit within the last `show_seconds`, oldest hit first.
    std::size_t hits_showing() const { return showing_; }

private:
    void on_frame() override;
    std::vector<engine::scene_object*> tagged_;  // reused each frame

    struct tracked {
        engine::ref<enemy_ship_paths> pilot;
        float health = 0;
        float since_hit = -1;  // below 0: no hit showing
        engine::vec3 last_position{0.0f};
    };
    std::vector<tracked> pirates_;
    std::size_t showing_ = 0;
};

}  // namespace game
