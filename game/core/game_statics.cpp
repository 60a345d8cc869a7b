#include "game/core/game_statics.h"

namespace game {

std::vector<static_entry>& static_registry() {
    static std::vector<static_entry> entries;
    return entries;
}

void register_static(std::string name, std::function<nlohmann::json()> read) {
    for (auto& e : static_registry())
        if (e.name == name) {
            e.read = std::move(read);
            return;
        }
    static_registry().push_back({std::move(name), std::move(read)});
}

nlohmann::json dump_statics() {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& e : static_registry()) out[e.name] = e.read();
    return out;
}

}  // namespace game
