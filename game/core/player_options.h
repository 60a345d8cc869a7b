// The player's options: stick tuning, touch-control size, opacity and an edited layout,
// reduce motion, the colour-blind HUD palette, HUD scale, the frame-rate overlay and the
// master volume. They live in the settings store next to the progress; one reader turns
// the stored values into options, with each option's default for a key never written and,
// with one log line, for a stored value that is out of range or of the wrong type. The
// defaults are the game as it plays without any of these keys.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/store/store.h"

namespace engine {
class debug_log;
class world;
}  // namespace engine

namespace game::keys {

// Controls tab.
inline constexpr std::string_view stick_sensitivity = "stick_sensitivity";  // float, 0.5 to 2
inline constexpr std::string_view stick_dead_zone = "stick_dead_zone";      // float, 0 to 0.3
inline constexpr std::string_view invert_pitch = "invert_pitch";            // int, 0 or 1
inline constexpr std::string_view control_size = "control_size";            // int percent, 80 to 140
inline constexpr std::string_view control_opacity = "control_opacity";      // int percent, 40 to 100
// 1: the match uses the edited touch layout below instead of the "button_type" preset.
inline constexpr std::string_view custom_layout = "custom_layout";  // int, 0 or 1
// Game tab.
inline constexpr std::string_view reduce_motion = "reduce_motion";      // int, 0 or 1
inline constexpr std::string_view hud_palette = "hud_palette";          // int, 0 to 3 (colour_blind_mode)
inline constexpr std::string_view hud_scale = "hud_scale";              // int percent, 80 to 150
inline constexpr std::string_view show_frame_rate = "show_frame_rate";  // int, 0 or 1
// Sound tab (the music and effects volumes are the menus' own keys).
inline constexpr std::string_view master_volume = "master_volume";  // float, 0 to 1

}  // namespace game::keys

namespace game {

enum class colour_blind_mode { none = 0, deuteranopia = 1, protanopia = 2, tritanopia = 3 };

// The touch controls the layout editor moves, in the order of their keys.
enum class touch_control { joystick = 0, fire, boost, roll, pause };
inline constexpr std::size_t touch_control_count = 5;
// The float keys of a control's centre: "custom_layout_<name>_x" and "_y".
std::string_view touch_control_name(touch_control c);

// An edited touch layout: the centre of each control as a fraction of the screen (0,0
// bottom left, 1,1 top right), so one layout fits every aspect ratio. The two roll
// buttons move as a pair; "roll" is the middle between them.
struct touch_layout {
    std::array<engine::vec2, touch_control_count> centres{};

    engine::vec2 centre(touch_control c) const { return centres[static_cast<std::size_t>(c)]; }
    engine::vec2& centre(touch_control c) { return centres[static_cast<std::size_t>(c)]; }
    bool operator==(const touch_layout&) const = default;
};

struct player_options {
    float stick_sensitivity = 1.0f;
    // The match joystick's dead zone as the game has always had it.
    float stick_dead_zone = 0.08f;
    bool invert_pitch = false;
    int control_size = 100;
    int control_opacity = 100;
    std::optional<touch_layout> edited_layout;  // set while "custom_layout" is 1 and the layout reads well
    bool reduce_motion = false;
    colour_blind_mode hud_palette = colour_blind_mode::none;
    int hud_scale = 100;
    bool show_frame_rate = false;
    float master_volume = 1.0f;

    bool operator==(const player_options&) const = default;
};

// The allowed range and default of each option key, for the settings screen's sliders.
struct option_range {
    std::string_view key;
    bool is_float = false;
    float min = 0, max = 0, fallback = 0;
};
const std::vector<option_range>& option_ranges();
const option_range& option_range_of(std::string_view key);

// Reads every option. A key never written gives its default silently; a stored value out
// of its range or stored with the other type gives the default and one line in `log`
// naming the key, the value and the default. An edited layout with a missing or bad
// coordinate is dropped as a whole (one line), and the preset layout is used.
player_options read_player_options(engine::key_value_store& store, engine::debug_log* log);

// The options in force in this world: read again when they changed since the last call
// (an option written through the writers below, or any option key's stored value), so a
// change is in force at the next read and a bad value is logged once, not every frame.
const player_options& current_options(engine::world& w);

// Writers for the settings screen and the layout editor. Values are clamped into range
// before they are stored.
void write_option(engine::key_value_store& store, std::string_view key, float value);
// Stores an edited layout (coordinates clamped to [0, 1]) and switches the match to it.
void write_touch_layout(engine::key_value_store& store, const touch_layout& layout);
// Back to one of the two preset layouts: "button_type" = preset, "custom_layout" = 0. The
// edited layout stays stored for the editor to show again.
void use_preset_layout(engine::key_value_store& store, int preset);

// Moves a control's centre onto a screen edge when it comes within `snap` (a fraction of
// the screen) of it; `half_size` is half the control's size in the same fractions. The
// control never leaves the screen.
engine::vec2 snap_to_edges(engine::vec2 centre, engine::vec2 half_size, float snap);

}  // namespace game
