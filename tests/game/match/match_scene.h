// A small match scene for the match-flow tests: a world with a sound manager that knows
// the match's sounds, a camera with its shake, and helpers to run the clock by hand.
#pragma once
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/core/audio_manager.h"
#include "game/core/static_astroid_name.h"
#include "game/core/camera_shake.h"

namespace match_test {

inline void reset_shared_state() {
    using s = game::static_astroid_name;
    s::current_locked_ship.clear();
    s::current_locked_ship_list.clear();
    s::ship_boosted = false;
    s::destoy_for_win = 0;
    game::CameraShake::shake_controll = false;
}

class scene {
public:
    static constexpr float step = 0.02f;

    scene() {
        reset_shared_state();
        auto clip = std::make_shared<engine::audio_clip>();
        clip->name = "tone";
        clip->samples.assign(4800, 0.1f);
        w.audio().add_clip(clip);
        auto& sounds = w.create_object("sound_manager");
        manager = &sounds.add_component<game::audio_manager>();
        for (const char* name : {"boosting", "level_music", "level_music_1", "level_music_2", "level_music_3",
                                 "game_pause", "simple_click"})
            manager->sounds.push_back({name, "tone", 1.0f, 1.0f, nullptr, false});
        camera = &w.create_object("Main Camera");
        shake = &camera->add_component<game::CameraShake>();
    }
    ~scene() { reset_shared_state(); }

    void frame() { w.advance(step); }
    // Runs frames until the game clock has reached `t` seconds.
    void run_until(double t) {
        while (w.game_time() < t - 1e-6) frame();
    }

    int plays(std::string_view name) const {
        return static_cast<int>(std::count_if(w.audio().sound_log().begin(), w.audio().sound_log().end(),
                                              [&](const auto& p) { return p.name == name; }));
    }
    int music_plays() const {
        return plays("level_music") + plays("level_music_1") + plays("level_music_2") +
               plays("level_music_3");
    }
    float volume(std::string_view name) const {
        for (const auto& s : manager->sounds)
            if (s.name == name) return s.source ? s.source->volume : -1.0f;
        return -1.0f;
    }
    bool logged(std::string_view fragment) const {
        return std::any_of(w.log().lines().begin(), w.log().lines().end(),
                           [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
    }
    engine::scene_object& hidden(std::string name, engine::scene_object* parent = nullptr) {
        auto& o = w.create_object(std::move(name), parent);
        o.set_active(false);
        return o;
    }

    mutable engine::world w;
    game::audio_manager* manager = nullptr;
    engine::scene_object* camera = nullptr;
    game::CameraShake* shake = nullptr;
};

}  // namespace match_test
