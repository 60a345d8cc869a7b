// Small match scenes for the ship's tests: a world with a sound manager that knows the
// ship's sounds, a camera with its shake, a match controller, and helpers to run the
// clock by hand (test_support::game_world).
#pragma once
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/store/store.h"
#include "engine/widgets/controls.h"
#include "game/core/audio_manager.h"
#include "game/core/camera_shake.h"
#include "game/core/static_astroid_name.h"
#include "game/match/in_game_settings.h"
#include "game/ship/ship_controller.h"
#include "support/game_world.h"

namespace ship_test {

// An on-screen joystick on its own object, moved by set_deflection in the tests.
inline engine::joystick& make_joystick(engine::world& w, std::string name) {
    return w.create_object(std::move(name)).add_component<engine::joystick>();
}

inline engine::object_template empty_template(std::string name) {
    engine::object_template t;
    t.name = std::move(name);
    t.build = [](engine::scene_object&) {};
    return t;
}

class scene : public test_support::game_world {
public:
    scene() {
        auto clip = std::make_shared<engine::audio_clip>();
        clip->name = "tone";
        clip->pcm.assign(4800, engine::to_pcm16(0.1f));
        w.audio().add_clip(clip);
        auto& sounds = w.create_object("sound_manager");
        manager = &sounds.add_component<game::audio_manager>();
        for (const char* name : {"basic_laser", "multi_shot", "power_up", "health_up", "self_hit_1",
                                 "self_hit_2", "self_hit_3", "electric_explosion", "explosion_1",
                                 "astroid_hit_1", "astroid_hit_2", "level_music", "boosting"})
            manager->sounds.push_back({name, "tone", 1.0f, 1.0f, nullptr, true});
        camera = &w.create_object("Main Camera");
        shake = &camera->add_component<game::CameraShake>();
    }
    float volume(std::string_view name) {
        for (const auto& s : manager->sounds)
            if (s.name == name) return s.source ? s.source->volume : -1.0f;
        return -1.0f;
    }

    int count_named(std::string_view name) {
        return static_cast<int>(std::count_if(w.objects().begin(), w.objects().end(), [&](const auto& o) {
            return o->name == name && !o->destroyed();
        }));
    }
    std::vector<engine::scene_object*> named(std::string_view name) {
        std::vector<engine::scene_object*> out;
        for (const auto& o : w.objects())
            if (o->name == name && !o->destroyed()) out.push_back(o.get());
        return out;
    }

    game::audio_manager* manager = nullptr;
    engine::scene_object* camera = nullptr;
    game::CameraShake* shake = nullptr;
};

// Calls a component's event handler as the physics system would.
inline void trigger(engine::component& c, engine::scene_object& other) {
    c.on_trigger_enter(other);
}
inline void contact(engine::component& c, engine::scene_object& other) {
    c.on_contact_begin(other);
}

}  // namespace ship_test
