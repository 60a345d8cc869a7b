#include "app/state_dump.h"

#include <cstdio>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/game.h"

namespace starward {

namespace {

using nlohmann::json;

// Text the dump can hold: as it is when it is valid UTF-8, else with every byte it cannot
// encode written as \xNN (a log line naming a file whose name is not UTF-8, say).
std::string dumpable(const std::string& text) {
    try {
        (void)json(text).dump();
        return text;
    } catch (const json::type_error&) {
        return engine::escaped_key(text);
    }
}

json vec_json(const engine::vec3& v) {
    return json::array({v.x, v.y, v.z});
}

// FNV-1a, 64 bit: small, stable across compilers and libraries.
struct fnv_hash {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
    }
    void text(const std::string& s) {
        bytes(s.data(), s.size());
        bytes("", 1);
    }
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
};

}  // namespace

std::uint64_t state_hash(engine::world& w) {
    fnv_hash h;
    h.text(w.scene_name());
    for (const auto& o : w.objects()) {
        h.text(o->name);
        h.value(o->active_self());
        const auto& t = o->transform();
        h.value(t.local_position);
        h.value(t.local_rotation);
        h.value(t.local_scale);
    }
    h.text(game::dump_statics().dump());
    for (const auto& [k, v] : w.store().all_ints()) {
        h.text(k);
        h.value(v);
    }
    for (const auto& [k, v] : w.store().all_floats()) {
        h.text(k);
        h.value(v);
    }
    h.value(w.random().state());
    h.value(w.random().increment());
    return h.h;
}

json state_json(engine::world& w, bool with_objects) {
    json out;
    char hash[24];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(state_hash(w)));
    out["state_hash"] = hash;
    out["scene"] = dumpable(w.scene_name());
    out["frames"] = w.frame_count();
    out["physics_steps"] = w.physics_step_count();
    out["unscaled_time"] = w.unscaled_time();
    out["game_time"] = w.game_time();
    out["time_scale"] = w.time_scale();
    json ints = json::object(), floats = json::object();
    // Keys are always escaped, so that two keys never dump as one: a key from an old save
    // may hold bytes that are not UTF-8, and every key the game writes reads as it is.
    for (const auto& [k, v] : w.store().all_ints()) ints[engine::escaped_key(k)] = v;
    for (const auto& [k, v] : w.store().all_floats()) floats[engine::escaped_key(k)] = v;
    out["prefs"] = {{"int", ints}, {"float", floats}};
    json log = json::array();
    for (const auto& line : w.log().lines()) log.push_back(dumpable(line));
    out["log"] = log;
    out["log_dropped"] = w.log().dropped();
    out["sounds_dropped"] = w.audio().sound_log_dropped();
    json sounds = json::array();
    for (const auto& s : w.audio().sound_log())
        sounds.push_back({{"name", dumpable(s.name)}, {"time", s.time}});
    out["sounds"] = sounds;
    json loads = json::array();
    for (const auto& l : w.scene_loads()) loads.push_back({{"name", dumpable(l.name)}, {"time", l.time}});
    out["scene_loads"] = loads;
    out["statics"] = game::dump_statics();
    if (with_objects) {
        json objects = json::array();
        for (const auto& o : w.objects()) {
            json types = json::array();
            for (const auto& c : o->components()) types.push_back(std::string(c->type_name()));
            objects.push_back({{"name", dumpable(o->name)},
                               {"tag", dumpable(std::string(o->tag.str()))},
                               {"active", o->active_in_hierarchy()},
                               {"position", vec_json(o->transform().position())},
                               {"components", types}});
        }
        out["objects"] = objects;
    }
    return out;
}

}  // namespace starward
