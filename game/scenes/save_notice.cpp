/*
 * Creates one gold label and refreshes its text from the hook, so the line looks blank whenever
 * the notice is an empty string.
 */
#include "game/scenes/save_notice.h"

#include "game/game.h"
#include "game/scenes/menu_scenes_kit.h"

namespace game {

using namespace menu_kit;

void add_save_notice(engine::scene_object& canvas) {
    auto& label = add_label(canvas, "save_notice", save_notice(canvas.world()),
                            {{0.0f, 0.0f}, {110.0f, 40.0f}, {1150.0f, 56.0f}, {0.0f, 0.0f}}, 30.0f,
                            colours::gold, engine::text_label::alignment::middle_left);
    canvas.add_component<frame_hook>().run = [notice =
                                                  engine::ref<engine::text_label>(&label)](engine::world& w) {
        // The ref is tested first because the label may be destroyed before the hook.
        if (notice) notice->text = save_notice(w);
    };
}

}  // namespace game
