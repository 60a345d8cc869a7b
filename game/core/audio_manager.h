// The scene's sound manager: a designer table of named sounds, each with its own audio
// player, played, stopped and re-levelled by name. Callers search the scene for it at
// each use (play_sound and friends below); a name it does not know is ignored.
// intro_music keeps the menu music object alive across the menu scenes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/object.h"

namespace game {

// One entry of the sound table.
struct Sound {
    std::string name;
    std::string clip;  // clip name in the engine's audio system
    float volume = 1.0f;
    float pitch = 1.0f;
    engine::audio_player* source = nullptr;  // made by the manager on creation
    bool loop = false;
};

class audio_manager final : public engine::component {
public:
    // Set by the scene; searched in order, the first equal name wins.
    std::vector<Sound> sounds;

    // Restarts the sound from the beginning of its clip.
    void Play(std::string_view name);
    void Stop(std::string_view name);
    // Sets the player's volume at once, also while it plays; the entry's volume keeps
    // its designer value.
    void change_volume(std::string_view name, float vol);

private:
    void on_create() override;
    Sound* find(std::string_view name);
};

// The menu music object (named and tagged "intro_music"): the first one survives scene
// loads, a copy that a re-loaded menu scene brings along removes itself.
class intro_music final : public engine::component {
private:
    void on_create() override;
};

// The scene's sound manager at this moment, as every caller finds it; nullptr if none.
audio_manager* find_audio_manager(engine::world& w);
// Shortcuts for the callers: no sound manager in the scene means no sound.
void play_sound(engine::world& w, std::string_view name);
void change_sound_volume(engine::world& w, std::string_view name, float vol);

}  // namespace game
