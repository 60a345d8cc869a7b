// A small line on a menu screen that tells the player when progress is not being saved
// (another copy of the game holds the save, it is read-only, the disk is full). It follows
// the save as the run goes on: it appears when saving fails and goes when it resumes.
#pragma once

namespace engine {
class scene_object;
}

namespace game {

// Adds the notice along the bottom left of `canvas`, as a label named "save_notice".
void add_save_notice(engine::scene_object& canvas);

}  // namespace game
