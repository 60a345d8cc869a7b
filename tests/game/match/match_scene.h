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
#include "game/core/camera_shake.h"
#include "game/core/static_astroid_name.h"
#include "support/game_world.h"

namespace match_test {

// Builds everything in its constructor and runs no frame itself, so a test can add its own objects
// before the clock first moves. The three pointers refer to objects owned by the world.
class scene : public test_support::game_world {
public:
    scene() {
        auto clip = std::make_shared<engine::audio_clip>();
        clip->name = "tone";
        clip->pcm.assign(4800, engine::to_pcm16(0.1f));
        w.audio().add_clip(clip);
        auto& sounds = w.create_object("sound_manager");
        manager = &sounds.add_component<game::audio_manager>();
        // All nine names share one short clip: the tests tell sounds apart by the name of the
        // entry, not by what is heard.
        for (const char* name : {"boosting", "level_music", "level_music_1", "level_music_2", "level_music_3",
                                 "game_pause", "simple_click", "win_sting", "loss_sting"})
            manager->sounds.push_back({name, "tone", 1.0f, 1.0f, nullptr, false});
        camera = &w.create_object("Main Camera");
        shake = &camera->add_component<game::CameraShake>();
    }
    // Sums the four tracks, so a test can ask whether music started without knowing which track
    // was chosen.
    int music_plays() const {
        return plays("level_music") + plays("level_music_1") + plays("level_music_2") +
               plays("level_music_3");
    }
    // Gives the player's current volume, not the table's. The result is -1 both for an unknown
    // name and for an entry that has no player yet, so a test that expects a real volume fails in
    // either case.
    float volume(std::string_view name) const {
        for (const auto& s : manager->sounds)
            if (s.name == name) return s.source ? s.source->volume : -1.0f;
        return -1.0f;
    }
    engine::scene_object& hidden(std::string name, engine::scene_object* parent = nullptr) {
        auto& o = w.create_object(std::move(name), parent);
        o.set_active(false);
        return o;
    }

    game::audio_manager* manager = nullptr;
    engine::scene_object* camera = nullptr;
    game::CameraShake* shake = nullptr;
};

}  // namespace match_test
