// The match controller of the match scene. The player ship reports its loss here
// (game_over_operation): the HUD goes, the loss panel comes, and the mission's score is
// paid into the saved balance.
#pragma once
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace game {

class in_game_settings final : public engine::component {
public:
    // Set by the scene.
    std::vector<engine::object_ref> disable_object_at_over;  // hidden at the end, win or loss
    std::vector<engine::object_ref> enable_object_at_over;   // shown when the loss sequence runs
    engine::object_ref game_over_button_groups;              // shown 1.2 s into the loss sequence
    engine::ref<engine::animator> cameraAnimator;

    // The loss sequence. Each call runs it again and pays the score again.
    void game_over_operation();

private:
    engine::routine enable_game_object_with_delay(engine::object_ref gamobj, float delay_time);

    int initial_pirate_count = 0;
};

}  // namespace game
