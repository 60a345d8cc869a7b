/*
 * Collects read and reset functions for static values in one list, which dump_statics and
 * reset_statics walk in registration order.
 */
#include "game/core/game_statics.h"
#include "game/game.h"

namespace game {

std::vector<static_entry>& static_registry() {
    // Built on the first call, so registrations that run during static initialisation in other
    // source files find a constructed list.
    static std::vector<static_entry> entries;
    return entries;
}

void register_static(std::string name, std::function<nlohmann::json()> read, std::function<void()> reset) {
    // A repeated name replaces its entry in place; unnamed entries never match, so each one is
    // appended.
    for (auto& e : static_registry())
        if (!name.empty() && e.name == name) {
            e.read = std::move(read);
            e.reset = std::move(reset);
            return;
        }
    static_registry().push_back({std::move(name), std::move(read), std::move(reset)});
}

void register_static_reset(std::function<void()> reset) { register_static("", nullptr, std::move(reset)); }

nlohmann::json dump_statics() {
    nlohmann::json out = nlohmann::json::object();
    // Every named entry needs a callable read, since it is called without a check.
    for (const auto& e : static_registry())
        if (!e.name.empty()) out[e.name] = e.read();
    return out;
}

void reset_statics() {
    for (const auto& e : static_registry())
        if (e.reset) e.reset();
}

}  // namespace game
