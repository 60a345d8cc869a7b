#include "engine/store/store.h"

namespace engine {

void memory_store::write_int(std::string_view key, int value) {
    if (const auto it = floats_.find(key); it != floats_.end()) floats_.erase(it);
    ints_[std::string(key)] = value;
}

void memory_store::write_float(std::string_view key, float value) {
    if (const auto it = ints_.find(key); it != ints_.end()) ints_.erase(it);
    floats_[std::string(key)] = value;
}

int memory_store::read_int(std::string_view key) {
    const auto it = ints_.find(key);
    return it == ints_.end() ? 0 : it->second;
}

float memory_store::read_float(std::string_view key) {
    const auto it = floats_.find(key);
    return it == floats_.end() ? 0.0f : it->second;
}

}  // namespace engine
