#include "game/scenes/menu_scenes.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/data/data_file.h"

namespace game {

void register_menu_scenes() {
    engine::scene_registry::add("main_menu", build_main_menu);
    engine::scene_registry::add("level_select", build_level_select);
    engine::scene_registry::add("load_out", build_load_out);
    engine::scene_registry::add("setting", build_setting);
}

float saved_volume(engine::key_value_store& store, std::string_view key) {
    const auto floats = store.all_floats();
    const auto it = floats.find(std::string(key));
    if (it == floats.end()) return 1.0f;
    return std::clamp(it->second, 0.0f, 1.0f);
}

namespace {

Sound read_sound(const engine::data_node& node) {
    Sound s;
    s.name = node.get_string("name");
    if (s.name.empty()) node["name"].fail("must not be empty");
    s.clip = node.get_string("clip");
    if (s.clip.empty()) node["clip"].fail("must not be empty");
    s.volume = node.get_float("volume", 0.0f, 1.0f);
    s.pitch = node.get_float_or("pitch", 1.0f, 0.05f, 4.0f);
    s.loop = node.get_bool_or("loop", false);
    return s;
}

}  // namespace

menu_sound_table load_menu_sounds(const std::string& path) {
    const auto doc = engine::data_node::load_file(path);
    const engine::data_node root(doc, path, "");
    menu_sound_table table;
    for (const auto& s : root.items("sounds", 1)) table.sounds.push_back(read_sound(s));
    table.music = read_sound(root["music"]);
    return table;
}

}  // namespace game
