// The collision core under the physics system: proxies with world shapes, layers and body
// ids, and the search for every overlapping pair that may interact. The physics system
// keeps one proxy per collider; the benchmarks drive this class directly, so they measure
// the same code the game runs.
//
// Broadphase: a hierarchical hash grid rebuilt at every search. The base cell fits the
// largest proxy, but is at most eight times the average proxy's size; each coarser level is
// four times larger and holds the proxies too big for the finer one (a planet's trigger), so
// every proxy touches at most 2 x 2 x 2 cells of its own level, and finds the larger ones by
// looking up its cells on their levels. Cells are chained in hash buckets held in buffers
// kept from search to search, so a search allocates nothing once they have grown to the
// scene's size. Proxies of layers that interact with no layer are not put into the grid;
// two proxies that share a cell are rejected on their body ids (neither has a body, or both
// the same one) and on the layer matrix before any bounds or shape test, so pairs that can
// never be reported cost one comparison each.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/physics/shapes.h"

namespace engine {

class collision_space {
public:
    using proxy_id = std::uint32_t;
    static constexpr std::uint32_t no_body = 0xffffffffu;
    static constexpr int layer_count = 32;

    struct pair {
        proxy_id a;  // the proxy with the lower order value
        proxy_id b;
    };

    collision_space();

    // A new proxy, not in the world until placed. Pairs are reported in the order of their
    // proxies' `order` values, which must be unique.
    proxy_id create(std::uint64_t order);
    void destroy(proxy_id id);
    // Puts the proxy into the world, or moves it: its shape at the end of this step, the
    // step's motion that brought it there (used for swept spheres), its layer (0 … 31) and
    // its body (no_body for none). A shape with a non-finite value stays out of the world.
    void place(proxy_id id, const world_shape& shape, const vec3& sweep, int layer, std::uint32_t body);
    // Out of the world until placed again.
    void remove(proxy_id id);
    bool in_world(proxy_id id) const { return id < slots_.size() && slots_[id].live_index != not_live; }

    void set_layers_interact(int a, int b, bool interact);
    bool layers_interact(int a, int b) const;

    // Every overlapping pair of proxies in the world whose layers interact, where at least
    // one has a body and the two bodies differ. Sorted by (order of a, order of b).
    const std::vector<pair>& find_pairs();

    // Grows every table to twice the largest size it has needed so far (proxies, grid
    // entries, pairs), so that a fight reaching a new peak finds the room already there.
    // Meant for the frame phase, between physics steps; nothing changes but capacities.
    void keep_headroom();

    const world_shape& shape(proxy_id id) const { return slots_[id].shape; }
    const vec3& sweep(proxy_id id) const { return slots_[id].sweep; }
    const bounds3& bounds(proxy_id id) const { return bounds_[id]; }
    std::uint64_t order(proxy_id id) const { return slots_[id].order; }
    std::size_t size_in_world() const { return live_.size(); }
    // The base cell edge chosen by the last search (0 before the first).
    float base_cell() const { return base_cell_; }

private:
    static constexpr std::uint32_t not_live = 0xffffffffu;
    static constexpr int max_levels = 32;

    struct slot {
        world_shape shape;
        vec3 sweep{0.0f};
        std::uint64_t order = 0;
        std::uint32_t live_index = not_live;
        bool used = false;
    };
    struct entry {
        std::uint64_t key;
        proxy_id id;
    };
    struct found_pair {
        std::uint64_t order_a, order_b;
        pair p;
    };

    void choose_cells();
    void build_grid();
    void scan_same_level();
    void scan_across_levels();
    void consider(proxy_id p, proxy_id q, int level, std::uint64_t key);
    std::uint64_t cell_key(int level, const vec3& point) const;
    void cell_range(int level, const bounds3& b, std::int32_t lo[3], std::int32_t hi[3]) const;

    std::vector<slot> slots_;
    std::vector<proxy_id> free_;
    std::vector<proxy_id> live_;
    // Hot data read by the pair search, by proxy id.
    std::vector<bounds3> bounds_;
    std::vector<std::uint32_t> body_;
    std::vector<std::uint8_t> layer_;
    std::vector<std::uint8_t> level_;
    std::uint32_t layer_mask_[layer_count];

    // Search buffers, kept between searches: the grid's entries (one per proxy and cell),
    // chained by bucket.
    static constexpr std::uint32_t end_of_chain = 0xffffffffu;
    std::vector<entry> entries_;
    std::vector<std::uint32_t> next_;
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> crowded_;  // buckets with two entries or more
    std::uint32_t crowded_count_ = 0;
    std::uint32_t entry_count_ = 0;
    std::vector<found_pair> found_;
    std::vector<pair> pairs_;
    std::uint32_t bucket_bits_ = 0;
    std::size_t peak_pairs_ = 0;
    std::uint32_t occupied_levels_ = 0;
    float base_cell_ = 0.0f;
    float cell_[max_levels] = {};
    float inv_cell_[max_levels] = {};
    vec3 origin_{0.0f};
};

}  // namespace engine
