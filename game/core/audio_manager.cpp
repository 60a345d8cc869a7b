/*
 * Gives each entry of the sound table its own audio player at creation, then serves requests by
 * name through find. The free functions look the manager up in the world at each call, so they
 * work across scene changes and do nothing when there is none.
 */
#include "game/core/audio_manager.h"

#include "engine/core/world.h"

namespace game {

void audio_manager::on_create() {
    for (Sound& s : sounds) {
        auto& player = object().add_component<engine::audio_player>();
        player.sound_name = s.name;
        player.clip = s.clip;
        player.volume = s.volume;
        player.pitch = s.pitch;
        player.loop = s.loop;
        // Play, Stop and change_volume reach the player through this pointer. An entry added to
        // the table later keeps null and stays silent.
        s.source = &player;
    }
}

Sound* audio_manager::find(std::string_view name) {
    // The search ends at the first equal name, even if that entry has no player yet; a later
    // duplicate is not tried.
    for (Sound& s : sounds)
        if (s.name == name) return s.source ? &s : nullptr;
    return nullptr;
}

void audio_manager::Play(std::string_view name) {
    if (Sound* s = find(name)) s->source->play();
}

void audio_manager::Stop(std::string_view name) {
    if (Sound* s = find(name)) s->source->stop();
}

void audio_manager::change_volume(std::string_view name, float vol) {
    if (Sound* s = find(name)) s->source->set_volume(vol);
}

void intro_music::on_create() {
    // Counts this object too: two or more means an earlier menu music already lives on.
    if (world().find_all_with_tag("intro_music").size() >= 2) world().destroy(object());
    object().dont_destroy_on_load();
}

audio_manager* find_audio_manager(engine::world& w) {
    return w.find_component<audio_manager>();
}

void play_sound(engine::world& w, std::string_view name) {
    if (audio_manager* am = find_audio_manager(w)) am->Play(name);
}

void change_sound_volume(engine::world& w, std::string_view name, float vol) {
    if (audio_manager* am = find_audio_manager(w)) am->change_volume(name, vol);
}

}  // namespace game
