#include "engine/physics/collision_space.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace engine {

namespace {

constexpr int coord_bits = 19;
constexpr std::int32_t max_coord = (1 << coord_bits) - 1;
// The base cell is at least the scene's extent over this many cells, so that cell
// coordinates of every proxy fit their bits.
constexpr float max_cells_across = float(1 << (coord_bits - 2));
// The base cell fits the largest proxy, unless that is far larger than the average one: a
// few very large colliders (a planet's trigger) then go to coarser levels instead of making
// the cells of everything else huge.
constexpr float max_cell_over_mean = 8.0f;
constexpr float level_ratio = 4.0f;

float largest_extent(const bounds3& b) {
    const vec3 e = b.max - b.min;
    return std::max(e.x, std::max(e.y, e.z));
}

// Zero times anything finite is zero; times an infinity or a NaN it is a NaN.
bool finite(const bounds3& b) {
    const vec3 z = b.min * 0.0f + b.max * 0.0f;
    return z.x + z.y + z.z == 0.0f;
}

std::uint64_t pack(int level, std::int32_t x, std::int32_t y, std::int32_t z) {
    return (std::uint64_t(level) << (3 * coord_bits)) | (std::uint64_t(x) << (2 * coord_bits)) |
           (std::uint64_t(y) << coord_bits) | std::uint64_t(z);
}

int key_level(std::uint64_t key) {
    return int(key >> (3 * coord_bits));
}

std::uint32_t bucket_of(std::uint64_t key, std::uint32_t bits) {
    return std::uint32_t((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

std::int32_t to_cell(float v, float origin, float inv_cell) {
    return std::int32_t(std::min(std::max((v - origin) * inv_cell, 0.0f), float(max_coord)));
}

// For each shape of a cell range of one or two cells per axis (bit 0: two along z, bit 1:
// along y, bit 2: along x), the key offsets of its cells from the lowest one, padded with
// repeats so that eight can always be written.
struct range_cells {
    std::uint64_t offset[8];
    std::uint32_t count;
};
constexpr range_cells make_range_cells(int shape) {
    range_cells r{};
    r.count = 0;
    for (int dx = 0; dx <= ((shape >> 2) & 1); ++dx)
        for (int dy = 0; dy <= ((shape >> 1) & 1); ++dy)
            for (int dz = 0; dz <= (shape & 1); ++dz)
                r.offset[r.count++] = (std::uint64_t(dx) << (2 * coord_bits)) |
                                      (std::uint64_t(dy) << coord_bits) | std::uint64_t(dz);
    for (std::uint32_t k = r.count; k < 8; ++k) r.offset[k] = r.offset[0];
    return r;
}
constexpr range_cells range_table[8] = {make_range_cells(0), make_range_cells(1), make_range_cells(2),
                                        make_range_cells(3), make_range_cells(4), make_range_cells(5),
                                        make_range_cells(6), make_range_cells(7)};

}  // namespace

collision_space::collision_space() {
    for (auto& m : layer_mask_) m = 0xffffffffu;
}

collision_space::proxy_id collision_space::create(std::uint64_t order) {
    proxy_id id;
    if (!free_.empty()) {
        id = free_.back();
        free_.pop_back();
    } else {
        id = proxy_id(slots_.size());
        slots_.emplace_back();
        bounds_.emplace_back();
        body_.push_back(no_body);
        layer_.push_back(0);
        level_.push_back(0);
    }
    slot& s = slots_[id];
    s = slot{};
    s.order = order;
    s.used = true;
    return id;
}

void collision_space::destroy(proxy_id id) {
    if (id >= slots_.size() || !slots_[id].used) return;
    remove(id);
    slots_[id].used = false;
    free_.push_back(id);
}

void collision_space::place(proxy_id id, const world_shape& shape, const vec3& sweep, int layer,
                            std::uint32_t body) {
    if (id >= slots_.size() || !slots_[id].used) return;
    const bounds3 b = shape_bounds(shape, shape.kind == collider_shape::sphere ? sweep : vec3(0.0f));
    if (!finite(b) || layer < 0 || layer >= layer_count) {
        remove(id);
        return;
    }
    slot& s = slots_[id];
    s.shape = shape;
    s.sweep = shape.kind == collider_shape::sphere ? sweep : vec3(0.0f);
    bounds_[id] = b;
    body_[id] = body;
    layer_[id] = std::uint8_t(layer);
    if (s.live_index == not_live) {
        s.live_index = std::uint32_t(live_.size());
        live_.push_back(id);
    }
}

void collision_space::remove(proxy_id id) {
    if (!in_world(id)) return;
    const std::uint32_t index = slots_[id].live_index;
    const proxy_id last = live_.back();
    live_[index] = last;
    slots_[last].live_index = index;
    live_.pop_back();
    slots_[id].live_index = not_live;
}

void collision_space::set_layers_interact(int a, int b, bool interact) {
    if (a < 0 || b < 0 || a >= layer_count || b >= layer_count) return;
    if (interact) {
        layer_mask_[a] |= 1u << b;
        layer_mask_[b] |= 1u << a;
    } else {
        layer_mask_[a] &= ~(1u << b);
        layer_mask_[b] &= ~(1u << a);
    }
}

bool collision_space::layers_interact(int a, int b) const {
    if (a < 0 || b < 0 || a >= layer_count || b >= layer_count) return false;
    return (layer_mask_[a] >> b) & 1u;
}

std::uint64_t collision_space::cell_key(int level, const vec3& p) const {
    const float inv = inv_cell_[level];
    return pack(level, to_cell(p.x, origin_.x, inv), to_cell(p.y, origin_.y, inv),
                to_cell(p.z, origin_.z, inv));
}

void collision_space::cell_range(int level, const bounds3& b, std::int32_t lo[3], std::int32_t hi[3]) const {
    const float inv = inv_cell_[level];
    for (int i = 0; i < 3; ++i) {
        lo[i] = to_cell(b.min[i], origin_[i], inv);
        hi[i] = to_cell(b.max[i], origin_[i], inv);
    }
}

void collision_space::choose_cells() {
    int counted = 0;
    double sum = 0.0;
    float largest = 0.0f;
    vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (proxy_id id : live_) {
        if (!layer_mask_[layer_[id]]) continue;
        const bounds3& b = bounds_[id];
        lo = glm::min(lo, b.min);
        hi = glm::max(hi, b.max);
        const float e = largest_extent(b);
        sum += e;
        largest = std::max(largest, e);
        ++counted;
    }
    if (counted == 0) {
        origin_ = vec3(0.0f);
        base_cell_ = 1.0f;
    } else {
        float base = std::min(largest, max_cell_over_mean * float(sum / counted));
        base = std::max(base, largest_extent({lo, hi}) / max_cells_across);
        base_cell_ = std::max(base, 1e-6f);
        origin_ = lo;
    }
    float c = base_cell_;
    for (int l = 0; l < max_levels; ++l, c *= level_ratio) {
        cell_[l] = c;
        inv_cell_[l] = 1.0f / c;
    }
}

void collision_space::build_grid() {
    occupied_levels_ = 0;
    // Written through a cursor; the buffer only ever grows (room for eight cells a proxy,
    // more on demand), so a steady scene allocates nothing.
    if (entries_.size() < 8 * live_.size()) entries_.resize(8 * live_.size());
    std::size_t n = 0;
    for (proxy_id id : live_) {
        if (!layer_mask_[layer_[id]]) continue;
        const bounds3& b = bounds_[id];
        const float e = largest_extent(b);
        int l = 0;
        while (l + 1 < max_levels && e > cell_[l]) ++l;
        level_[id] = std::uint8_t(l);
        occupied_levels_ |= 1u << l;
        std::int32_t lo[3], hi[3];
        cell_range(l, b, lo, hi);
        const std::int32_t nx = hi[0] - lo[0], ny = hi[1] - lo[1], nz = hi[2] - lo[2];
        if ((nx | ny | nz) & ~1) {
            // More than two cells along an axis (rounding at a cell's edge, or clamped far
            // away): the general loop.
            const std::size_t cells = std::size_t(nx + 1) * std::size_t(ny + 1) * std::size_t(nz + 1);
            if (entries_.size() < n + cells) entries_.resize(2 * (n + cells));
            for (std::int32_t x = lo[0]; x <= hi[0]; ++x)
                for (std::int32_t y = lo[1]; y <= hi[1]; ++y)
                    for (std::int32_t z = lo[2]; z <= hi[2]; ++z) entries_[n++] = {pack(l, x, y, z), id};
            continue;
        }
        if (entries_.size() < n + 8) entries_.resize(2 * (n + 8));
        // One or two cells per axis: always write eight entries and keep the first `count`,
        // so that no branch depends on where the proxy sits.
        const range_cells& cells = range_table[(nx << 2) | (ny << 1) | nz];
        const std::uint64_t base = pack(l, lo[0], lo[1], lo[2]);
        entry* out = entries_.data() + n;
        // Most proxies cover four cells or fewer (the table lists those first).
        if (cells.count <= 4) {
            for (int k = 0; k < 4; ++k) out[k] = {base + cells.offset[k], id};
        } else {
            for (int k = 0; k < 8; ++k) out[k] = {base + cells.offset[k], id};
        }
        n += cells.count;
    }

    entry_count_ = std::uint32_t(n);
    // At least twice as many buckets as entries, so that few cells share one.
    std::uint32_t bits = 6;
    while ((std::size_t(1) << bits) < 2 * n) ++bits;
    bucket_bits_ = bits;
    // Each bucket is a chain through the entries, newest first.
    head_.assign(std::size_t(1) << bits, end_of_chain);
    if (next_.size() < n) next_.resize(entries_.size());
    if (crowded_.size() < n) crowded_.resize(entries_.size());
    crowded_count_ = 0;
    for (std::uint32_t i = 0; i < entry_count_; ++i) {
        const std::uint32_t b = bucket_of(entries_[i].key, bits);
        const std::uint32_t previous = head_[b];
        next_[i] = previous;
        head_[b] = i;
        // The bucket's second entry: now it may hold a pair. Counted without a branch.
        const std::uint32_t probe = previous != end_of_chain ? previous : i;
        crowded_[crowded_count_] = b;
        crowded_count_ +=
            std::uint32_t(previous != end_of_chain) & std::uint32_t(next_[probe] == end_of_chain);
    }
}

void collision_space::consider(proxy_id p, proxy_id q, int level, std::uint64_t key) {
    // Neither has a body, or both belong to the same one: never a reportable pair.
    if (body_[p] == body_[q]) return;
    if (!((layer_mask_[layer_[p]] >> layer_[q]) & 1u)) return;
    const bounds3& bp = bounds_[p];
    const bounds3& bq = bounds_[q];
    if (!bounds_overlap(bp, bq)) return;
    // Two proxies may share several cells; the pair is taken only in the cell that holds
    // the lowest corner of the overlap of their bounds.
    if (cell_key(level, glm::max(bp.min, bq.min)) != key) return;
    const slot& sp = slots_[p];
    const slot& sq = slots_[q];
    if (!shapes_overlap(sp.shape, sp.sweep, sq.shape, sq.sweep)) return;
    if (sp.order < sq.order)
        found_.push_back({sp.order, sq.order, {p, q}});
    else
        found_.push_back({sq.order, sp.order, {q, p}});
}

void collision_space::scan_same_level() {
    // Only buckets that received two entries or more can hold a pair.
    for (std::uint32_t k = 0; k < crowded_count_; ++k)
        for (std::uint32_t u = head_[crowded_[k]]; u != end_of_chain; u = next_[u])
            for (std::uint32_t v = next_[u]; v != end_of_chain; v = next_[v])
                if (entries_[u].key == entries_[v].key)
                    consider(entries_[u].id, entries_[v].id, key_level(entries_[u].key), entries_[u].key);
}

void collision_space::scan_across_levels() {
    if (std::popcount(occupied_levels_) < 2) return;
    for (proxy_id id : live_) {
        if (!layer_mask_[layer_[id]]) continue;
        const int own = level_[id];
        std::uint64_t coarser = occupied_levels_ & ~((std::uint64_t(2) << own) - 1);
        while (coarser) {
            const int l = std::countr_zero(coarser);
            coarser &= coarser - 1;
            std::int32_t lo[3], hi[3];
            cell_range(l, bounds_[id], lo, hi);
            for (std::int32_t x = lo[0]; x <= hi[0]; ++x)
                for (std::int32_t y = lo[1]; y <= hi[1]; ++y)
                    for (std::int32_t z = lo[2]; z <= hi[2]; ++z) {
                        const std::uint64_t key = pack(l, x, y, z);
                        for (std::uint32_t k = head_[bucket_of(key, bucket_bits_)]; k != end_of_chain;
                             k = next_[k])
                            if (entries_[k].key == key) consider(id, entries_[k].id, l, key);
                    }
        }
    }
}

const std::vector<collision_space::pair>& collision_space::find_pairs() {
    found_.clear();
    pairs_.clear();
    if (live_.size() < 2) return pairs_;
    choose_cells();
    build_grid();
    scan_same_level();
    scan_across_levels();
    std::sort(found_.begin(), found_.end(), [](const found_pair& x, const found_pair& y) {
        return x.order_a != y.order_a ? x.order_a < y.order_a : x.order_b < y.order_b;
    });
    for (const found_pair& f : found_) pairs_.push_back(f.p);
    peak_pairs_ = std::max(peak_pairs_, found_.size());
    return pairs_;
}

void collision_space::keep_headroom() {
    // Below these sizes a table is not worth watching; they cost a few kilobytes.
    constexpr std::size_t min_proxies = 64, min_pairs = 64;
    const auto grow = [](auto& v, std::size_t want) {
        if (v.capacity() < want) v.reserve(want);
    };
    const std::size_t proxies = std::max(min_proxies, 2 * slots_.size());
    grow(slots_, proxies);
    grow(bounds_, proxies);
    grow(body_, proxies);
    grow(layer_, proxies);
    grow(level_, proxies);
    grow(free_, proxies);
    grow(live_, proxies);
    // build_grid sizes the entries to eight a proxy, or doubles past the end (+16).
    const std::size_t entries = std::max(8 * proxies, 2 * entries_.size() + 16);
    grow(entries_, entries);
    grow(next_, entries);
    grow(crowded_, entries);
    grow(head_, std::bit_ceil(2 * entries));
    const std::size_t pairs = std::max(min_pairs, 2 * peak_pairs_);
    grow(found_, pairs);
    grow(pairs_, pairs);
}

}  // namespace engine
