/*
 * Turns the raw settings store into checked option values and writes them back within range. One
 * table of ranges and defaults drives both directions: reading swaps a bad value for its default,
 * writing clamps. current_options keeps a single process-wide result and rebuilds it when the
 * store, the world, the write counter or a watched value differs from what it last saw. The
 * writers here raise that counter, while a signature of raw values catches changes made directly
 * in the store.
 */
#include "game/core/player_options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/core/saved_progress.h"

namespace game {

namespace {

// Columns: key, whether it is stored as a float, lowest, highest and default value. write_option
// ignores a key without a row, and the change check watches just these keys and the layout
// coordinates.
const std::vector<option_range> ranges = {
    {keys::stick_sensitivity, true, 0.5f, 2.0f, 1.0f},
    {keys::stick_dead_zone, true, 0.0f, 0.3f, 0.08f},
    {keys::invert_pitch, false, 0, 1, 0},
    {keys::control_size, false, 80, 140, 100},
    {keys::control_opacity, false, 40, 100, 100},
    {keys::custom_layout, false, 0, 1, 0},
    {keys::reduce_motion, false, 0, 1, 0},
    {keys::hud_palette, false, 0, 3, 0},
    {keys::hud_scale, false, 80, 150, 100},
    {keys::show_frame_rate, false, 0, 1, 0},
    {keys::master_volume, true, 0.0f, 1.0f, 1.0f},
};

// Indexed by touch_control, so the order must match that enum. The names are also part of the
// stored keys: renaming one would leave its saved coordinates unread.
constexpr std::array<std::string_view, touch_control_count> control_names = {"joystick", "fire", "boost",
                                                                             "roll", "pause"};

std::string coordinate_key(std::size_t control, char axis) {
    return "custom_layout_" + std::string(control_names[control]) + "_" + axis;
}

// Every key whose stored value the options depend on, for the change check.
const std::vector<std::string>& watched_keys() {
    // Built once, on first use: 11 option keys, then x and y for 5 controls, 21 in all. The fixed
    // order lets signatures be compared by index.
    static const std::vector<std::string> all = [] {
        std::vector<std::string> k;
        k.reserve(ranges.size() + 2 * touch_control_count);
        for (const auto& r : ranges) k.emplace_back(r.key);
        for (std::size_t c = 0; c < touch_control_count; ++c) {
            k.push_back(coordinate_key(c, 'x'));
            k.push_back(coordinate_key(c, 'y'));
        }
        return k;
    }();
    return all;
}

std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// What one read found in the store.
class stored_values {
public:
    // Takes both maps whole, because a lookup in them tells a key never written from a stored 0.
    explicit stored_values(engine::key_value_store& store)
        : ints_(store.all_ints()), floats_(store.all_floats()) {}

    // The option's value: the default for a key never written; the default and a log line
    // for a value of the wrong type or out of range.
    float get(const option_range& r, engine::debug_log* log) const {
        const std::string key(r.key);
        const auto i = ints_.find(key);
        const auto f = floats_.find(key);
        if (i == ints_.end() && f == floats_.end()) return r.fallback;
        const bool stored_float = f != floats_.end();
        const float v = stored_float ? f->second : static_cast<float>(i->second);
        // The type is checked before the range, so one problem at most is reported. An integer
        // control_size of 200 is logged as out of range 80 to 140 and read as 100.
        std::string problem;
        if (stored_float != r.is_float)
            problem = std::string("is stored as ") + (stored_float ? "a float" : "an integer") + " (" +
                      number(v) + ")";
        else if (!(v >= r.min && v <= r.max))  // NaN fails too
            problem = number(v) + " is out of range " + number(r.min) + " to " + number(r.max);
        if (problem.empty()) return v;
        if (log)
            log->write("options: \"" + key + "\" " + problem + "; using the default " + number(r.fallback));
        return r.fallback;
    }

    // A coordinate of the edited layout: a float in [0, 1], none otherwise.
    std::optional<float> coordinate(const std::string& key) const {
        // A coordinate stored as an integer counts as missing, and NaN fails the range test.
        const auto f = floats_.find(key);
        if (f == floats_.end() || !(f->second >= 0.0f && f->second <= 1.0f)) return std::nullopt;
        return f->second;
    }

private:
    std::map<std::string, int> ints_;
    std::map<std::string, float> floats_;
};

// A single slot: two worlds read in turn would each force a new read.
struct options_cache {
    const engine::key_value_store* store = nullptr;
    const engine::world* world = nullptr;
    std::uint64_t revision = 0;
    std::uint64_t frame = 0;
    bool valid = false;
    std::vector<std::pair<int, float>> signature;
    player_options options;
};

options_cache cache;
std::uint64_t revision = 1;  // bumped by every write through the writers here

// Reads each key as both types, since either may be stored; entry i belongs to watched_keys()[i].
std::vector<std::pair<int, float>> signature_of(engine::key_value_store& store) {
    std::vector<std::pair<int, float>> s;
    s.reserve(watched_keys().size());
    for (const auto& k : watched_keys()) s.emplace_back(store.read_int(k), store.read_float(k));
    return s;
}

}  // namespace

std::string_view touch_control_name(touch_control c) {
    return control_names[static_cast<std::size_t>(c)];
}

const std::vector<option_range>& option_ranges() {
    return ranges;
}

// An unknown key yields a shared entry whose empty key tells the caller that nothing was found.
const option_range& option_range_of(std::string_view key) {
    for (const auto& r : ranges)
        if (r.key == key) return r;
    static const option_range none{};
    return none;
}

player_options read_player_options(engine::key_value_store& store, engine::debug_log* log) {
    const stored_values stored(store);
    auto get = [&](std::string_view key) { return stored.get(option_range_of(key), log); };
    auto whole = [&](std::string_view key) { return static_cast<int>(std::lround(get(key))); };

    player_options o;
    o.stick_sensitivity = get(keys::stick_sensitivity);
    o.stick_dead_zone = get(keys::stick_dead_zone);
    o.invert_pitch = whole(keys::invert_pitch) != 0;
    o.control_size = whole(keys::control_size);
    o.control_opacity = whole(keys::control_opacity);
    o.reduce_motion = whole(keys::reduce_motion) != 0;
    o.hud_palette = static_cast<colour_blind_mode>(whole(keys::hud_palette));
    o.hud_scale = whole(keys::hud_scale);
    o.show_frame_rate = whole(keys::show_frame_rate) != 0;
    o.master_volume = get(keys::master_volume);

    if (whole(keys::custom_layout) == 1) {
        touch_layout layout;
        std::string bad;
        // Stops at the first control with a bad coordinate; if both of its coordinates are bad, x
        // is the one named.
        for (std::size_t c = 0; c < touch_control_count && bad.empty(); ++c) {
            const std::string kx = coordinate_key(c, 'x');
            const std::string ky = coordinate_key(c, 'y');
            const auto x = stored.coordinate(kx);
            const auto y = stored.coordinate(ky);
            if (!x) bad = kx;
            if (!y && bad.empty()) bad = ky;
            if (x && y) layout.centres[c] = {*x, *y};
        }
        if (bad.empty())
            o.edited_layout = layout;
        else if (log)
            log->write("options: the edited touch layout has no usable \"" + bad +
                       "\" (a float from 0 to 1); using the preset layout");
    }
    return o;
}

const player_options& current_options(engine::world& w) {
    engine::key_value_store& store = w.store();
    // A world's frame count never goes back: a smaller one is another world at the same address.
    bool same = cache.valid && cache.store == &store && cache.world == &w && cache.revision == revision &&
                w.frame_count() >= cache.frame;
    // Updated on cache hits too, and after the comparison above. If it stayed at the frame of the
    // last rebuild, say 10, a new world at frame 20 would pass for the old one that had reached
    // 500.
    cache.frame = w.frame_count();
    // Compared in place, without allocating: this runs several times a frame.
    const auto& keys = watched_keys();
    // Testing same first keeps the loop off the signature, which is empty until the first read.
    for (std::size_t i = 0; same && i < keys.size(); ++i)
        same = cache.signature[i] == std::pair{store.read_int(keys[i]), store.read_float(keys[i])};
    if (!same) {
        cache.options = read_player_options(store, &w.log());
        cache.signature = signature_of(store);
        cache.store = &store;
        cache.world = &w;
        cache.revision = revision;
        cache.valid = true;
    }
    return cache.options;
}

void write_option(engine::key_value_store& store, std::string_view key, float value) {
    const option_range& r = option_range_of(key);
    if (r.key.empty()) return;  // not an option key: nothing to write
    // NaN is replaced first because clamp would let it through. For control_size, 83.6 is stored
    // as 84 and 200 as 140.
    const float v = std::clamp(std::isnan(value) ? r.fallback : value, r.min, r.max);
    if (r.is_float)
        store.write_float(key, v);
    else
        store.write_int(key, static_cast<int>(std::lround(v)));
    ++revision;
}

void write_touch_layout(engine::key_value_store& store, const touch_layout& layout) {
    for (std::size_t c = 0; c < touch_control_count; ++c) {
        store.write_float(coordinate_key(c, 'x'), std::clamp(layout.centres[c].x, 0.0f, 1.0f));
        store.write_float(coordinate_key(c, 'y'), std::clamp(layout.centres[c].y, 0.0f, 1.0f));
    }
    // Switched on last, after all ten coordinates are stored.
    store.write_int(keys::custom_layout, 1);
    ++revision;
}

void use_preset_layout(engine::key_value_store& store, int preset) {
    store.write_int(keys::button_type, preset == 1 ? 1 : 0);
    store.write_int(keys::custom_layout, 0);
    ++revision;
}

// Works on each axis alone. With half_size 0.1 and snap 0.05 the centre may range from 0.1 to 0.9:
// 0.13 moves to 0.1, 0.87 to 0.9, and 0.5 stays. The low edge wins when both are near.
engine::vec2 snap_to_edges(engine::vec2 centre, engine::vec2 half_size, float snap) {
    engine::vec2 c = centre;
    for (int axis = 0; axis < 2; ++axis) {
        const float lo = half_size[axis];
        const float hi = 1.0f - half_size[axis];
        // Must come before the clamp, which requires lo not to exceed hi.
        if (lo >= hi) {
            c[axis] = 0.5f;  // larger than the screen: centred
            continue;
        }
        c[axis] = std::clamp(c[axis], lo, hi);
        if (c[axis] - lo < snap)
            c[axis] = lo;
        else if (hi - c[axis] < snap)
            c[axis] = hi;
    }
    return c;
}

}  // namespace game
