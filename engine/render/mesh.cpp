/*
 * Computes mesh bounds and keeps one process-wide table of meshes that only grows. A mesh enters
 * ready made or as a builder that runs at first use, and a key can lead back to an entry made
 * earlier. Lookups and insertions take one mutex, while builders run without it, so code that
 * builds has to look again after relocking. Vertices can be dropped later; the summary taken at
 * installation remains.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace engine {

// The centre is the middle of the bounding box and the radius reaches the farthest vertex, not the
// box corner: points at ±1 on the x and y axes give radius 1, not 1.41. An empty mesh gives the
// default sphere.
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

// An entry is deferred (mesh and summary still empty), built, or built and dropped (mesh empty
// again, summary still valid).
struct library_entry {
    mesh_data mesh;
    mesh_summary summary;
    std::function<mesh_data()> deferred;  // set until a deferred mesh is built
    bool dropped = false;
};

// Entries are never removed, so a handle stays valid once given out. The transparent std::less<>
// allows lookup by string_view without making a string.
struct library_state {
    std::mutex mutex;
    std::deque<library_entry> meshes;  // a deque keeps references stable as it grows
    std::map<std::string, mesh_handle, std::less<>> by_key;
    std::size_t built = 0;
    std::size_t cpu_bytes = 0;
};

// A function-local static is created at first use, and C++ makes that thread-safe, so other static
// initialisers can register meshes too.
library_state& state() {
    static library_state s;
    return s;
}

// Runs before a mesh is stored, so a bad one throws without touching the table. With 3 vertices,
// index 3 is already out of range; an empty mesh passes.
void check(const mesh_data& mesh) {
    if (mesh.indices.size() % 3 != 0)
        throw std::invalid_argument("mesh_library: index count " + std::to_string(mesh.indices.size()) +
                                    " is not a multiple of 3");
    for (std::uint32_t i : mesh.indices)
        if (i >= mesh.vertices.size())
            throw std::invalid_argument("mesh_library: index " + std::to_string(i) + " out of range for " +
                                        std::to_string(mesh.vertices.size()) + " vertices");
}

// Capacity, not size, is what the vectors really occupy.
std::size_t bytes(const mesh_data& mesh) {
    return mesh.vertices.capacity() * sizeof(mesh_vertex) + mesh.indices.capacity() * sizeof(std::uint32_t);
}

mesh_summary summarise(const mesh_data& mesh) {
    mesh_summary out;
    out.bounds = mesh.bounds();
    out.vertex_count = mesh.vertices.size();
    out.index_count = mesh.indices.size();
    if (!mesh.vertices.empty()) {
        out.lo = out.hi = mesh.vertices.front().position;
        for (const auto& v : mesh.vertices) {
            out.lo = glm::min(out.lo, v.position);
            out.hi = glm::max(out.hi, v.position);
        }
    }
    return out;
}

// The caller holds the mutex. The summary is taken before the mesh is moved away, and clearing
// deferred is what marks the entry as built.
void install_locked(library_state& s, library_entry& e, mesh_data mesh) {
    e.summary = summarise(mesh);
    e.mesh = std::move(mesh);
    e.deferred = nullptr;
    ++s.built;
    s.cpu_bytes += bytes(e.mesh);
}

mesh_handle add_locked(library_state& s, mesh_data mesh) {
    install_locked(s, s.meshes.emplace_back(), std::move(mesh));
    // The id is the size after appending, so the first mesh gets 1 and 0 stays free to mean no
    // mesh.
    return mesh_handle{static_cast<std::uint32_t>(s.meshes.size())};
}

library_entry* entry_locked(library_state& s, mesh_handle handle) {
    if (handle.id == 0 || handle.id > s.meshes.size()) return nullptr;
    return &s.meshes[handle.id - 1];
}

// The entry of `handle` with its mesh built; nullptr for an unknown handle.
library_entry* built_entry(mesh_handle handle) {
    auto& s = state();
    std::function<mesh_data()> build;
    {
        std::lock_guard lock(s.mutex);
        library_entry* e = entry_locked(s, handle);
        if (!e || !e->deferred) return e;
        // The builder is copied, not moved: if it or check() throws, the entry is still deferred
        // and a later call can try again.
        build = e->deferred;
    }
    // Built outside the lock: a builder may itself register meshes.
    mesh_data mesh = build();
    check(mesh);
    std::lock_guard lock(s.mutex);
    library_entry* e = entry_locked(s, handle);
    // Another thread may have built the same entry meanwhile; the first result stays and this one
    // is discarded.
    if (e->deferred) install_locked(s, *e, std::move(mesh));
    return e;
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
    mesh_handle found;
    {
        std::lock_guard lock(s.mutex);
        if (auto it = s.by_key.find(key); it != s.by_key.end()) found = it->second;
    }
    if (found) {
        built_entry(found);  // a deferred key is made by its own builder
        return found;
    }
    // Built outside the lock: a builder may itself register meshes.
    mesh_data mesh = build();
    check(mesh);
    std::lock_guard lock(s.mutex);
    // The key may have been registered while the lock was released, even by the builder itself.
    // That entry wins and the mesh built here is thrown away.
    if (auto it = s.by_key.find(key); it != s.by_key.end()) return it->second;
    const mesh_handle h = add_locked(s, std::move(mesh));
    s.by_key.emplace(std::string(key), h);
    return h;
}

// Returns without running the builder. For a key already present the new builder is ignored, and a
// deferred entry counts towards size() but not built_count() or cpu_bytes().
mesh_handle mesh_library::find_or_add_deferred(std::string_view key, std::function<mesh_data()> build) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (auto it = s.by_key.find(key); it != s.by_key.end()) return it->second;
    s.meshes.emplace_back().deferred = std::move(build);
    const mesh_handle h{static_cast<std::uint32_t>(s.meshes.size())};
    s.by_key.emplace(std::string(key), h);
    return h;
}

void mesh_library::make(mesh_handle handle) {
    built_entry(handle);
}

// Stays true after the vertices are dropped; an unknown handle gives false.
bool mesh_library::built(mesh_handle handle) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const library_entry* e = entry_locked(s, handle);
    return e && !e->deferred;
}

std::size_t mesh_library::built_count() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.built;
}

// May run the builder on the calling thread. The pointer leads into the library's own entry, so
// drop_vertices() on this handle empties what it points to.
const mesh_data* mesh_library::get(mesh_handle handle) {
    const library_entry* e = built_entry(handle);
    if (!e) return nullptr;
    if (e->dropped)
        throw std::logic_error("mesh_library: the vertices of mesh " + std::to_string(handle.id) +
                               " were dropped after upload; a second renderer needs them kept");
    return &e->mesh;
}

bounding_sphere mesh_library::bounds(mesh_handle handle) {
    return summary(handle).bounds;
}

mesh_summary mesh_library::summary(mesh_handle handle) {
    // Must come before the lock below: built_entry() takes the same mutex, which is not recursive.
    const library_entry* e = built_entry(handle);
    if (!e) return {};
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return e->summary;
}

void mesh_library::drop_vertices(mesh_handle handle) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    library_entry* e = entry_locked(s, handle);
    // A deferred mesh has nothing to drop yet, and a second drop does nothing.
    if (!e || e->deferred || e->dropped) return;
    // The bytes are subtracted while the mesh still has its capacity; after the reset they would
    // count as 0.
    s.cpu_bytes -= bytes(e->mesh);
    e->mesh = mesh_data{};
    e->dropped = true;
}

std::size_t mesh_library::cpu_bytes() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.cpu_bytes;
}

std::size_t mesh_library::size() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.meshes.size();
}

}  // namespace engine
