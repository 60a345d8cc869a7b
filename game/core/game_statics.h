// Registry of the game's shared static state, so that the runner can report it in its
// state dump without knowing the game's classes, and tests can put it back between cases.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace game {

struct static_entry {
    std::string name;                      // empty: reset only, not in the state dump
    std::function<nlohmann::json()> read;
    std::function<void()> reset;           // back to the value at program start
};

// Every registered static, in registration order.
std::vector<static_entry>& static_registry();
// Registers a static beside its definition: how to read it for the dump and how to put it back.
void register_static(std::string name, std::function<nlohmann::json()> read, std::function<void()> reset);
// A static that is put back by reset_statics but is not part of the state dump.
void register_static_reset(std::function<void()> reset);
nlohmann::json dump_statics();
void reset_statics();

}  // namespace game
