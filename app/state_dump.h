// What a run leaves behind for tests and tools: the state dump (JSON) and the state hash.
#pragma once
#include <cstdint>

#include <nlohmann/json.hpp>

namespace engine {
class world;
}

namespace starward {

// A hash of the simulation state: transforms, statics, store and the random generator.
// Equal runs give equal hashes on every build.
std::uint64_t state_hash(engine::world& w);

// The state dump: hash, clocks, prefs, log, sounds, scene loads, statics and, with
// `with_objects`, every scene object.
nlohmann::json state_json(engine::world& w, bool with_objects);

}  // namespace starward
