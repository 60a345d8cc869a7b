/*
 * Writes a run as lines of text that can be replayed, and reads back the header that restores its
 * starting options. The recorder puts the header first, then actions, raw events and frame lengths
 * in the order it is called. Raw events are turned into script actions, so they share one output
 * path with scripted ones. The header reader has to match the words and prefixes that the header
 * writer produces.
 */
#include "app/recording.h"

#include <charconv>
#include <cstdio>
#include <sstream>

#include "app/runner.h"
#include "engine/input/input.h"
#include "engine/script/input_script.h"

namespace starward {

void recorder::header(const run_options& opt) {
    out_ << "# starward recording seed=" << opt.seed << " scene=" << opt.scene << "\n";
    for (const auto& [k, v] : opt.int_prefs) out_ << "# pref " << k << "=" << v << "\n";
    char f[32];
    for (const auto& [k, v] : opt.float_prefs) {
        // Nine significant digits are enough to restore the exact float: 0.1f is written as
        // 0.100000001.
        std::snprintf(f, sizeof f, "%.9g", v);
        out_ << "# pref-float " << k << "=" << f << "\n";
    }
}

void recorder::action(const engine::script_action& a) {
    out_ << engine::format_action(a) << "\n";
}

// Packs each kind of event into the fields the script format uses: names go to target, states to
// argument, and positions or an axis value to x and y.
void recorder::event(double time, const engine::input_event& e) {
    engine::script_action a;
    a.time = time;
    using k = engine::input_event::kind;
    switch (e.what) {
        case k::key:
            a.what = engine::script_action::kind::key;
            a.target = e.name;
            a.argument = e.value != 0 ? "down" : "up";
            break;
        case k::pointer_down:
        case k::pointer_move:
        case k::pointer_up:
            a.what = engine::script_action::kind::pointer;
            a.pointer_id = e.id;
            a.argument = e.what == k::pointer_down ? "down" : e.what == k::pointer_move ? "move" : "up";
            a.x = e.position.x;
            a.y = e.position.y;
            break;
        case k::focus:
            a.what = engine::script_action::kind::focus;
            a.argument = e.value != 0 ? "on" : "off";
            break;
        case k::axis:
            a.what = engine::script_action::kind::axis;
            a.target = e.name;
            a.x = e.value;
            break;
    }
    action(a);
}

void recorder::frame(float dt) {
    char line[48];
    // Written with nine digits so the replay gets the same float back; 1/60 becomes 0.0166666675.
    std::snprintf(line, sizeof line, "frame %.9g\n", dt);
    out_ << line;
}

bool read_recording_header(const std::string& path, run_options& opt, std::string& problem) {
    std::ifstream in(path);
    std::string line;
    // A file that is empty, cannot be opened or lacks this prefix counts as success and leaves opt
    // unchanged.
    if (!std::getline(in, line) || !line.starts_with("# starward recording")) return true;
    // The prefix is 20 characters long; the rest is split at white space, and words other than
    // seed= and scene= are ignored.
    std::istringstream words(line.substr(20));
    std::string word;
    while (words >> word) {
        if (word.starts_with("seed=")) {
            const std::string v = word.substr(5);
            const auto r = std::from_chars(v.data(), v.data() + v.size(), opt.seed);
            // The whole value has to be a number: "12x" stops early and is refused.
            if (r.ec != std::errc() || r.ptr != v.data() + v.size()) {
                problem = path;
                problem += ": line 1: bad seed \"" + v + "\"";
                return false;
            }
        }
        if (word.starts_with("scene=")) opt.scene = word.substr(6);
    }
    int line_no = 1;
    while (std::getline(in, line)) {
        ++line_no;
        const bool is_int = line.starts_with("# pref ");
        const bool is_float = line.starts_with("# pref-float ");
        // The first line that is no pref ends the header, so prefs placed further down are not
        // read here.
        if (!is_int && !is_float) break;
        // Skips the prefix, 7 characters for "# pref " and 13 for "# pref-float ".
        const std::string kv = line.substr(is_int ? 7 : 13);
        const auto eq = kv.find('=');
        const std::string key = eq == std::string::npos ? "" : kv.substr(0, eq);
        const std::string v = eq == std::string::npos ? "" : kv.substr(eq + 1);
        bool ok = !key.empty() && !v.empty();
        if (ok && is_int) {
            int value = 0;
            const auto r = std::from_chars(v.data(), v.data() + v.size(), value);
            ok = r.ec == std::errc() && r.ptr == v.data() + v.size();
            // Appended after the prefs opt already holds. When a later line is malformed, the ones
            // read so far stay in opt.
            if (ok) opt.int_prefs.emplace_back(key, value);
        } else if (ok) {
            float value = 0;
            const auto r = std::from_chars(v.data(), v.data() + v.size(), value);
            ok = r.ec == std::errc() && r.ptr == v.data() + v.size();
            if (ok) opt.float_prefs.emplace_back(key, value);
        }
        if (!ok) {
            problem = path + ": line " + std::to_string(line_no) + ": expected \"# pref KEY=VALUE\"";
            return false;
        }
    }
    return true;
}

}  // namespace starward
