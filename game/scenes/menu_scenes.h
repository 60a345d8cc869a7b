// The four menu scenes: the main menu ("main_menu"), the mission select ("level_select"),
// the hangar ("load_out") and the settings screen ("setting"), assembled from the designer
// data (ships, weapons, missions, the menu sound table) around the menu components of
// game/menus. Also the saved sound volumes, which the settings screen's music tab writes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/store.h"
#include "game/core/audio_manager.h"

namespace engine {
class world;
}

namespace game {

// Registers the four scenes with engine::scene_registry.
void register_menu_scenes();

void build_main_menu(engine::world& w);
void build_level_select(engine::world& w);
void build_load_out(engine::world& w);
void build_setting(engine::world& w);

// Saved sound volumes in the settings store (floats in [0, 1]). A volume never saved
// reads 1, not 0, so a fresh installation is not silent.
namespace volume_keys {
inline constexpr std::string_view music_volume = "music_volume";
inline constexpr std::string_view effects_volume = "effects_volume";
}  // namespace volume_keys
float saved_volume(engine::key_value_store& store, std::string_view key);

// The menus' sound table (data/menu_sounds.json): the sound manager's entries and the menu
// music, with the volumes the designer set (the scenes scale them by the saved volumes).
struct menu_sound_table {
    std::vector<Sound> sounds;
    Sound music;
};
menu_sound_table load_menu_sounds(const std::string& path);

}  // namespace game
