/*
 * Registers the four menu scenes and reads the saved volumes and the menu sound table. Each scene
 * is registered through a wrapper that runs the scene's own builder first and then adds the
 * upright-screen cover on a canvas of its own, so the builders need not know of the cover. The
 * volume reader and the sound table loader stand apart from that path: one looks up a key in the
 * store, the other turns a data file into checked entries.
 */
#include "game/scenes/menu_scenes.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/data/data_file.h"
#include "game/scenes/match_scene_parts.h"
#include "game/scenes/menu_scenes_kit.h"

namespace game {

namespace {

// The menus are laid out for landscape: on an upright screen the same cover as the match's
// asks the player to turn the device (there is no match to pause here).
void add_turn_device_cover(engine::world& w) {
    using menu_kit::placement;
    constexpr placement title{{0.5f, 0.5f}, {0.0f, 80.0f}, {960.0f, 110.0f}};
    constexpr placement hint{{0.5f, 0.5f}, {0.0f, -60.0f}, {960.0f, 130.0f}};
    engine::scene_object& canvas = menu_kit::add_canvas(w, "turn_device", 60);
    engine::scene_object& cover = menu_kit::add_fill_group(canvas, "turn_device_screen");
    menu_kit::add_fill_panel(cover, "turn_device_shade", {0.02f, 0.04f, 0.1f, 0.96f}, 0.0f, 0.0f);
    menu_kit::add_label(cover, "turn_device_title", "TURN YOUR DEVICE", title, 80.0f,
                        menu_kit::colours::gold);
    menu_kit::add_label(cover, "turn_device_hint", "Starward plays in landscape.", hint, 44.0f);
    cover.set_active(false);
    // The component sits on the canvas and not on the cover it shows, so hiding the cover leaves
    // the component's own object active. Its match and pause references stay empty here.
    canvas.add_component<turn_device_screen>().screen = cover.self();
}

template <void (*build)(engine::world&)>
void with_turn_cover(engine::world& w) {
    build(w);
    add_turn_device_cover(w);
}

}  // namespace

void register_menu_scenes() {
    engine::scene_registry::add("main_menu", with_turn_cover<build_main_menu>);
    engine::scene_registry::add("level_select", with_turn_cover<build_level_select>);
    engine::scene_registry::add("load_out", with_turn_cover<build_load_out>);
    engine::scene_registry::add("setting", with_turn_cover<build_setting>);
}

float saved_volume(engine::key_value_store& store, std::string_view key) {
    // The lookup goes through the map of stored floats so that a key never saved can be told from
    // a saved 0: a missing key gives 1, a stored 0 stays silent and a stored 1.7 is cut to 1.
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
