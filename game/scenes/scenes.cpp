#include "game/game.h"

#include "engine/audio/synth/sound_bank.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/widgets/widget_system.h"
#include "game/scenes/autopilot.h"
#include "game/scenes/game_data.h"

namespace game {

void build_test_scene(engine::world& w);
void register_menu_scenes();
void register_match_scene();

void register_scenes() {
    engine::scene_registry::add("test_scene", build_test_scene);
    register_menu_scenes();
    register_match_scene();
}

void install_game(engine::world& w) {
    w.add_system<engine::physics_system>();
    w.add_system<engine::widget_system>();
    // Every clip is synthesised from data/sounds.json: once per process, music first on a
    // worker thread; a clip asked for before it is ready is made on the spot.
    static const std::shared_ptr<engine::synth::sound_bank> bank = [] {
        auto b = engine::synth::sound_bank::from_file(data_dir() + "/sounds.json");
#ifndef __EMSCRIPTEN__  // no threads in the browser: clips are made on first use there
        b->prepare_in_background();
#endif
        return b;
    }();
    engine::synth::install_sound_bank(w.audio(), bank);
}

bool set_autopilot(engine::world& w, bool on) { return switch_autopilot(w, on); }

void validate_data() { (void)shipped_data(); }

}  // namespace game
