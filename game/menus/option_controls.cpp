/*
 * Connects the settings widgets to the player's options through a key that each control carries. A
 * player's change goes from the widget through write_option to the store, and each control
 * compares itself with the current options every frame to pick up changes made elsewhere. All
 * options pass through as floats, with switches as 0 or 1, which lets one set of functions serve
 * every type. The slider also remembers the value it last showed, to tell a real change from a
 * movement within one grid step.
 */
#include "game/menus/option_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio/audio.h"
#include "engine/core/world.h"

namespace game {

namespace {

// These options already hold whole percentages. The master volume is a fraction, so format_value
// multiplies it by 100 instead: 0.8 reads "80 %".
bool is_percent(std::string_view key) {
    return key == keys::control_size || key == keys::control_opacity || key == keys::hud_scale;
}

std::string format_value(std::string_view key, float v) {
    char buf[32];
    if (is_percent(key))
        std::snprintf(buf, sizeof buf, "%d %%", static_cast<int>(std::lround(v)));
    else if (key == keys::master_volume)
        std::snprintf(buf, sizeof buf, "%d %%", static_cast<int>(std::lround(v * 100.0f)));
    else
        std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

}  // namespace

// An unknown key gives 0, which cannot be told from an option that is off or zero, so a mistyped
// key fails silently here.
float option_value(const player_options& o, std::string_view key) {
    if (key == keys::stick_sensitivity) return o.stick_sensitivity;
    if (key == keys::stick_dead_zone) return o.stick_dead_zone;
    if (key == keys::invert_pitch) return o.invert_pitch ? 1.0f : 0.0f;
    if (key == keys::control_size) return static_cast<float>(o.control_size);
    if (key == keys::control_opacity) return static_cast<float>(o.control_opacity);
    if (key == keys::custom_layout) return o.edited_layout ? 1.0f : 0.0f;
    if (key == keys::reduce_motion) return o.reduce_motion ? 1.0f : 0.0f;
    if (key == keys::hud_palette) return static_cast<float>(o.hud_palette);
    if (key == keys::hud_scale) return static_cast<float>(o.hud_scale);
    if (key == keys::show_frame_rate) return o.show_frame_rate ? 1.0f : 0.0f;
    if (key == keys::master_volume) return o.master_volume;
    return 0.0f;
}

// Reads the volume from the current options, so a new value has to be written before this is
// called.
void apply_master_volume(engine::world& w) {
    w.audio().set_listener_volume(current_options(w).master_volume);
}

// --- option_slider -----------------------------------------------------------------------

void option_slider::on_start() {
    if (bar) bar->on_value_changed.push_back(engine::bind_action(*this, &option_slider::bar_changed));
    show(option_value(current_options(world()), key));
}

float option_slider::value() const {
    const option_range& r = option_range_of(key);
    if (!bar || r.key.empty()) return r.fallback;
    // Maps the bar onto the range, then snaps to the grid counted from the minimum. For a range of
    // 0.5 to 2.5 with step 0.25, a bar at 0.4 gives 1.3, which is 3.2 steps, so 3 steps and 1.25.
    float v = r.min + bar->value() * (r.max - r.min);
    if (step > 0.0f) v = r.min + std::round((v - r.min) / step) * step;
    // Needed when the step does not divide the range: from 0 to 1 with step 0.6, the top rounds to
    // 2 steps, 1.2, and is cut back to 1.
    return std::clamp(v, r.min, r.max);
}

void option_slider::bar_changed() {
    const float v = value();
    // Movements that stay on the same grid value write nothing.
    if (v == shown_) return;
    write_option(world().store(), key, v);
    // Reads the option back instead of keeping v, so shown_ equals what on_frame compares with and
    // the bar is not moved again.
    shown_ = option_value(current_options(world()), key);
    if (value_text) value_text->text = format_value(key, shown_);
    if (key == keys::master_volume) apply_master_volume(world());
}

void option_slider::show(float v) {
    shown_ = v;
    const option_range& r = option_range_of(key);
    // The inverse of value(), without the grid: 1.25 in 0.5 to 2.5 puts the bar at 0.375. The
    // range test avoids a division by zero.
    if (bar && r.max > r.min) bar->set_value((v - r.min) / (r.max - r.min), false);
    if (value_text) value_text->text = format_value(key, v);
}

// Another writer (a reset, a second control for the same key) moves the slider too.
void option_slider::on_frame() {
    const float v = option_value(current_options(world()), key);
    // During a drag the player's hand wins; a change from elsewhere is shown once the drag has
    // ended.
    if (v != shown_ && !(bar && bar->dragging())) show(v);
}

// --- option_switch -----------------------------------------------------------------------

void option_switch::on_start() {
    if (toggle) {
        // The stored state is set before the handler is attached, so opening the screen does not
        // write the option back.
        toggle->set_is_on(option_value(current_options(world()), key) != 0.0f, false);
        toggle->on_value_changed.push_back(engine::bind_action(*this, &option_switch::toggle_changed));
    }
}

void option_switch::toggle_changed() {
    if (toggle) write_option(world().store(), key, toggle->is_on() ? 1.0f : 0.0f);
}

void option_switch::on_frame() {
    const bool on = option_value(current_options(world()), key) != 0.0f;
    if (toggle && toggle->is_on() != on) toggle->set_is_on(on, false);
}

// --- option_choice -----------------------------------------------------------------------

void option_choice::on_start() {
    show();
}

void option_choice::next_choice() {
    step(1);
}

void option_choice::previous_choice() {
    step(-1);
}

// Steps round: past the last value comes the first again.
void option_choice::step(int delta) {
    const option_range& r = option_range_of(key);
    if (r.key.empty()) return;
    const int lo = static_cast<int>(r.min);
    const int count = static_cast<int>(r.max) - lo + 1;
    const int now = static_cast<int>(option_value(current_options(world()), key)) - lo;
    // The remainder of a negative number is negative in C++, hence the added count: with 3 values,
    // stepping back from 0 gives -1, then 2. The range must hold at least one value.
    const int next = ((now + delta) % count + count) % count;
    write_option(world().store(), key, static_cast<float>(lo + next));
    show();
}

void option_choice::show() {
    if (!caption) return;
    const option_range& r = option_range_of(key);
    // The offset from the minimum picks the name, so the value must not lie below it. Without a
    // name the number itself is shown: minimum 1, value 3 and two names give offset 2 and the
    // caption "3".
    const auto i = static_cast<std::size_t>(option_value(current_options(world()), key) - r.min);
    const std::string text =
        i < names.size() ? names[i] : std::to_string(static_cast<int>(r.min) + static_cast<int>(i));
    if (caption->text != text) caption->text = text;
}

void option_choice::on_frame() {
    show();
}

}  // namespace game
