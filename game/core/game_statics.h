// Registry of the game's shared static state, so that the runner can report it in its
// state dump without knowing the game's classes.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace game {

struct static_entry {
    std::string name;
    std::function<nlohmann::json()> read;
};

// Every registered static, in registration order.
std::vector<static_entry>& static_registry();
void register_static(std::string name, std::function<nlohmann::json()> read);
nlohmann::json dump_statics();

}  // namespace game
