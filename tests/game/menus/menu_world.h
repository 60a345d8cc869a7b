// A small world for the menu screens' tests: a saved-progress store that outlives the
// world (so a second start of a screen sees what the first one wrote), a sound manager
// with the menus' sounds, empty stand-ins for the five scenes, and a clock run by hand
// (test_support::game_world).
#pragma once
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/core/audio_manager.h"
#include "support/game_world.h"

namespace menu_test {

// Each menu scene brings its menu music object along, as the real ones do; the match
// scene brings none.
inline void register_stand_in_scenes() {
    for (const char* name : {"main_menu", "level_select", "load_out", "setting"})
        if (!engine::scene_registry::find(name))
            engine::scene_registry::add(name, [](engine::world& w) {
                auto& music = w.create_object("intro_music");
                music.tag = "intro_music";
                music.add_component<game::intro_music>();
            });
    if (!engine::scene_registry::find("one_way"))
        engine::scene_registry::add("one_way", [](engine::world&) {});
}

class menu_world : public test_support::game_world {
public:
    // `store` must outlive the world; by default the world uses one of its own.
    explicit menu_world(engine::key_value_store* store = nullptr) {
        register_stand_in_scenes();
        if (store) w.set_store(store);
        w.log().set_echo(false);
        auto& sounds = w.create_object("sound_manager");
        manager = &sounds.add_component<game::audio_manager>();
        for (const char* name : {"simple_click", "equip", "reset_game"})
            manager->sounds.push_back({name, name, 1.0f, 1.0f, nullptr, false});
    }

    // The scene has been switched away from the one the test built.
    bool switched_to(std::string_view name) const { return w.scene_name() == name; }
    bool switched() const { return !w.scene_loads().empty(); }

    game::audio_manager* manager = nullptr;
};

}  // namespace menu_test
