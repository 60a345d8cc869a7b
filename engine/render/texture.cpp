/*
 * Keeps registered images in one process-wide table behind a mutex. Ids are positions in a list
 * that only grows, so an id and the pointer obtained for it stay valid while the name moves on to
 * a newer image.
 */
#include "engine/render/texture.h"

#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>

namespace engine {

namespace {
struct texture_state {
    std::mutex mutex;
    std::deque<image_data> images;  // stable references as it grows; an id is its index + 1
    std::map<std::string, std::uint32_t, std::less<>> by_name;
};
texture_state& state() {
    // Created on first use, so registration also works during static initialisation.
    static texture_state s;
    return s;
}
}  // namespace

std::uint32_t texture_library::add(std::string name, image_data image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        throw std::invalid_argument("texture " + name + ": " + std::to_string(image.rgba.size()) +
                                    " bytes do not make an RGBA image of " + std::to_string(image.width) +
                                    " x " + std::to_string(image.height));
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.images.push_back(std::move(image));
    const auto id = static_cast<std::uint32_t>(s.images.size());
    // Only the name is redirected; the earlier image remains available under its old id.
    s.by_name.insert_or_assign(std::move(name), id);
    return id;
}

std::uint32_t texture_library::find(std::string_view name) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const auto it = s.by_name.find(name);
    return it == s.by_name.end() ? 0 : it->second;
}

const image_data* texture_library::get(std::uint32_t id) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (id == 0 || id > s.images.size()) return nullptr;
    // The pointer may be used after the lock is released, because appending to a deque does not
    // move its elements.
    return &s.images[id - 1];
}

}  // namespace engine
