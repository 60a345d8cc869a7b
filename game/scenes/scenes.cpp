#include "game/game.h"

#include "engine/audio/synth/sound_bank.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/store/store.h"
#include "engine/widgets/widget_system.h"
#include "game/scenes/game_data.h"
#include "game/scenes/menu_scenes.h"

namespace game {

void register_menu_scenes();
void register_match_scene();

void register_scenes() {
    register_menu_scenes();
    register_match_scene();
}

void install_game(engine::world& w) {
    w.add_system<engine::physics_system>();
    w.add_system<engine::widget_system>();
    // Every clip is synthesised from data/sounds.json, once per process: music streams as
    // it plays, effects are made ahead of need (on a worker thread, or in slices each frame
    // where there are no threads); a sound asked for early plays once it is made.
    static const std::shared_ptr<engine::synth::sound_bank> bank = [] {
        auto b = engine::synth::sound_bank::from_file(data_dir() + "/sounds.json");
        b->prepare_in_background();
        return b;
    }();
    engine::synth::install_sound_bank(w.audio(), bank);
}

std::string save_notice(engine::world& w) {
    const auto status = w.store().status();
    return status.saving ? std::string() : status.reason;
}

void validate_data() {
    // Every file a scene reads when it is built is read here too, so that a bad one stops
    // the game before its first frame rather than midway through a run.
    (void)shipped_data();
    (void)load_menu_sounds(data_dir() + "/menu_sounds.json");
}

}  // namespace game
