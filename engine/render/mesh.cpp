#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace engine {

bounding_sphere mesh_data::bounds() const {
    if (vertices.empty()) return {};
    vec3 lo = vertices.front().position, hi = lo;
    for (const auto& v : vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    const vec3 center = (lo + hi) * 0.5f;
    float r2 = 0;
    for (const auto& v : vertices) {
        const vec3 d = v.position - center;
        r2 = std::max(r2, glm::dot(d, d));
    }
    return {center, std::sqrt(r2)};
}

namespace {

struct library_entry {
    mesh_data mesh;
    bounding_sphere bounds;
};

struct library_state {
    std::mutex mutex;
    std::deque<library_entry> meshes;  // a deque keeps references stable as it grows
    std::map<std::string, mesh_handle, std::less<>> by_key;
};

library_state& state() {
    static library_state s;
    return s;
}

void check(const mesh_data& mesh) {
    if (mesh.indices.size() % 3 != 0)
        throw std::invalid_argument("mesh_library: index count " + std::to_string(mesh.indices.size()) +
                                    " is not a multiple of 3");
    for (std::uint32_t i : mesh.indices)
        if (i >= mesh.vertices.size())
            throw std::invalid_argument("mesh_library: index " + std::to_string(i) + " out of range for " +
                                        std::to_string(mesh.vertices.size()) + " vertices");
}

mesh_handle add_locked(library_state& s, mesh_data mesh) {
    const bounding_sphere b = mesh.bounds();
    s.meshes.push_back({std::move(mesh), b});
    return mesh_handle{static_cast<std::uint32_t>(s.meshes.size())};
}

}  // namespace

mesh_handle mesh_library::add(mesh_data mesh) {
    check(mesh);
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return add_locked(s, std::move(mesh));
}

mesh_handle mesh_library::find_or_add(std::string_view key, const std::function<mesh_data()>& build) {
    auto& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (auto it = s.by_key.find(key); it != s.by_key.end()) return it->second;
    }
    // Built outside the lock: a builder may itself register meshes.
    mesh_data mesh = build();
    check(mesh);
    std::lock_guard lock(s.mutex);
    if (auto it = s.by_key.find(key); it != s.by_key.end()) return it->second;
    const mesh_handle h = add_locked(s, std::move(mesh));
    s.by_key.emplace(std::string(key), h);
    return h;
}

const mesh_data* mesh_library::get(mesh_handle handle) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (handle.id == 0 || handle.id > s.meshes.size()) return nullptr;
    return &s.meshes[handle.id - 1].mesh;
}

bounding_sphere mesh_library::bounds(mesh_handle handle) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (handle.id == 0 || handle.id > s.meshes.size()) return {};
    return s.meshes[handle.id - 1].bounds;
}

std::size_t mesh_library::size() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.meshes.size();
}

}  // namespace engine
