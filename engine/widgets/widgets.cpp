/*
 * Works out where overlay widgets land on the screen, plus bar fills, gradient colours and a
 * frame-rate text. A root canvas writes its centre and scale into its transform, and each
 * rect_transform then shifts its local position by the change in its anchor reference since the
 * last sync. Sizes are never stored: they are derived on demand by walking up through the parents.
 * Screen positions do depend on the stored transforms, so ancestors must be synced before their
 * descendants. The sync methods are const yet write to the transform, so plain getters can move an
 * object.
 */
#include "engine/widgets/widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"

namespace engine {

rect rect::intersect(const rect& other) const {
    rect r{glm::max(min, other.min), glm::min(max, other.max)};
    r.max = glm::max(r.max, r.min);
    return r;
}

// --- canvas ----------------------------------------------------------------------------

float canvas::scale_factor() const {
    // Each fallback to 1 keeps the result above zero, which matters because size() divides by it.
    // A 1280x720 screen against 1920x1080 gives 720 / 1080 = 0.667, so size() returns about
    // 1920x1080 reference pixels.
    if (render_mode == mode::world) return 1.0f;
    if (scale_mode == scaling::constant) return constant_scale > 0 ? constant_scale : 1.0f;
    const float reference_side = std::min(reference_resolution.x, reference_resolution.y);
    if (!(reference_side > 0)) return 1.0f;
    const vec2 screen = object().world().screen_size();
    const float s = std::min(screen.x, screen.y) / reference_side;
    return s > 0 ? s : 1.0f;
}

vec2 canvas::size() const {
    if (render_mode == mode::world) return world_size;
    return object().world().screen_size() / scale_factor();
}

bool canvas::is_root() const {
    for (scene_object* p = transform().parent(); p; p = p->transform().parent())
        if (p->get_component<canvas>()) return false;
    return true;
}

// World canvases and nested canvases keep the transform they have.
void canvas::sync() const {
    if (render_mode != mode::screen || !is_root()) return;
    const float s = scale_factor();
    const vec2 screen = object().world().screen_size();
    const vec3 center(screen * 0.5f, 0.0f);
    auto& t = transform();
    if (scene_object* parent = t.parent()) {
        // Under a plain (unscaled) object: place it in world terms all the same.
        t.set_position(center);
        // Dividing by the parent's scale cancels it: with s = 0.5 under a parent scaled by 2, the
        // local scale is 0.25 and the world scale 0.5. A zero parent scale cannot be cancelled, so
        // s is used as it is.
        const vec3 ps = parent->transform().lossy_scale();
        t.local_scale = {ps.x != 0 ? s / ps.x : s, ps.y != 0 ? s / ps.y : s, 1.0f};
    } else {
        t.local_position = center;
        t.local_scale = {s, s, 1.0f};
    }
}

// --- rect_transform --------------------------------------------------------------------

namespace {

// A root canvas on the same object lays that object out itself.
const canvas* driving_canvas(const scene_object& o) {
    const canvas* c = o.get_component<canvas>();
    return c && c->is_root() ? c : nullptr;
}

}  // namespace

rect_transform::frame rect_transform::parent_frame() const {
    const scene_object* parent = transform().parent();
    // A widget without a parent is laid out on the screen itself, in pixels.
    if (!parent) return {object().world().screen_size(), vec2(0.0f)};
    // The root canvas goes first because it overrides a rect_transform on the same object; its
    // pivot is the centre, where canvas::sync puts it.
    if (const canvas* c = driving_canvas(*parent)) return {c->size(), vec2(0.5f)};
    if (const auto* rt = parent->get_component<rect_transform>()) return {rt->size(), rt->pivot};
    if (const canvas* c = parent->get_component<canvas>()) return {c->size(), vec2(0.5f)};
    // A parent without a rectangle counts as a zero-sized one, so the anchors all fall on its
    // origin.
    return {vec2(0.0f), vec2(0.5f)};
}

// The result is relative to the parent's pivot. In a parent 200 wide with pivot 0.5, both anchors
// at 1 give -100 + 200 = 100; anchors at 0 and 1 with pivot 0.5 give 0.
vec2 rect_transform::anchor_reference() const {
    const frame pf = parent_frame();
    const vec2 parent_min = -pf.pivot * pf.size;
    return parent_min + pf.size * (anchor_min + (anchor_max - anchor_min) * pivot);
}

void rect_transform::sync() const {
    if (driving_canvas(object())) return;
    const vec2 reference = anchor_reference();
    scene_object* parent = transform().parent();
    if (laid_out_ && parent != laid_out_parent_.get()) {
        // Moved to another parent: the transform already says where it is now (world pose
        // kept, or local position kept); the anchored position follows from that.
        laid_out_parent_ = parent;
        // Only the new reference is recorded; adding the difference here would move a widget whose
        // pose is already right.
        applied_reference_ = reference;
        return;
    }
    laid_out_ = true;
    laid_out_parent_ = parent;
    // From here the position moves with the reference. If a parent with a centred pivot grows from
    // 200 to 300, a right-anchored widget's reference goes from 100 to 150 and its local x from 90
    // to 140, so its anchored x stays -10.
    if (reference == applied_reference_) return;
    auto& p = transform().local_position;
    p.x += reference.x - applied_reference_.x;
    p.y += reference.y - applied_reference_.y;
    applied_reference_ = reference;
}

namespace {
// From the root down to `o`, without a buffer.
void sync_down_to(const scene_object* o) {
    if (!o) return;
    sync_down_to(o->transform().parent());
    if (const auto* c = o->get_component<canvas>()) c->sync();
    if (const auto* rt = o->get_component<rect_transform>()) rt->sync();
}
}  // namespace

void rect_transform::sync_chain() const {
    sync_down_to(&object());
}

vec2 rect_transform::anchored_position() const {
    sync();
    const vec3& p = transform().local_position;
    return vec2(p.x, p.y) - applied_reference_;
}

// Syncing first makes applied_reference_ current; otherwise the next sync would add the pending
// shift on top of the position set here.
void rect_transform::set_anchored_position(vec2 position) {
    sync();
    auto& p = transform().local_position;
    p.x = position.x + applied_reference_.x;
    p.y = position.y + applied_reference_.y;
}

vec2 rect_transform::size() const {
    if (const canvas* c = driving_canvas(object())) return c->size();
    return parent_frame().size * (anchor_max - anchor_min) + size_delta;
}

// The inverse of size(): in a parent 300 wide with anchors at 0 and 1, asking for 250 stores -50.
// A root canvas takes its size from the canvas, so the call does nothing there.
void rect_transform::set_size(vec2 new_size) {
    if (driving_canvas(object())) return;
    size_delta = new_size - parent_frame().size * (anchor_max - anchor_min);
}

rect rect_transform::local_rect() const {
    const vec2 s = size();
    const vec2 p = driving_canvas(object()) ? vec2(0.5f) : pivot;
    const vec2 lo = -p * s;
    return {lo, lo + s};
}

rect rect_transform::screen_rect() const {
    sync_chain();
    return laid_out_screen_rect();
}

// Uses position and scale only, not rotation. A negative scale swaps the corners, hence the min
// and max at the end.
rect rect_transform::laid_out_screen_rect() const {
    const vec3 position = transform().position();
    const vec3 scale = transform().lossy_scale();
    const rect local = local_rect();
    const vec2 origin(position.x, position.y);
    const vec2 s(scale.x, scale.y);
    const vec2 a = origin + local.min * s;
    const vec2 b = origin + local.max * s;
    return {glm::min(a, b), glm::max(a, b)};
}

// Anchors and pivot must be set before set_anchored_position, which computes the reference from
// them.
void rect_transform::place(vec2 anchor, vec2 position, vec2 new_size, vec2 new_pivot) {
    anchor_min = anchor_max = anchor;
    pivot = new_pivot;
    size_delta = new_size;
    set_anchored_position(position);
}

void rect_transform::stretch(vec2 new_anchor_min, vec2 new_anchor_max, vec2 inset_min, vec2 inset_max) {
    anchor_min = new_anchor_min;
    anchor_max = new_anchor_max;
    size_delta = -(inset_min + inset_max);
    // Insets of 10 left and 30 right give size_delta -40 and, with pivot 0.5, position 10 - 20 =
    // -10. In a parent 300 wide that is a 260 wide widget with exactly those gaps.
    set_anchored_position(inset_min + size_delta * pivot);
}

// --- image -----------------------------------------------------------------------------

image::visible_part image::visible(const rect& full) const {
    visible_part part{full};
    if (fill_method == fill::none) return part;
    const float f = clamp01(fill_amount);
    const int axis = fill_method == fill::horizontal ? 0 : 1;
    const float length = full.max[axis] - full.min[axis];
    // Area and texture coordinates are cut by the same fraction, so the texture is cropped, not
    // squeezed. A fill of 0.25 from the end of 0..200 leaves 150..200 with coordinates 0.75..1.
    if (fill_from_end) {
        part.area.min[axis] = full.max[axis] - length * f;
        part.uv_min[axis] = 1.0f - f;
    } else {
        part.area.max[axis] = full.min[axis] + length * f;
        part.uv_max[axis] = f;
    }
    return part;
}

// --- gradient --------------------------------------------------------------------------

namespace {

// Samples one channel set of keys at t. Blend: between the last key at or before t and the
// first key after it. Fixed: the first key at or after t.
template <class Key, class Value, class Get>
Value sample_keys(const std::vector<Key>& keys, float t, bool fixed, Value fallback, Get get) {
    if (keys.empty()) return fallback;
    const Key* below = nullptr;
    const Key* above = nullptr;
    const Key* first = &keys.front();
    const Key* last = &keys.front();
    for (const Key& k : keys) {
        if (k.time < first->time) first = &k;
        if (k.time >= last->time) last = &k;
        // Among keys with equal times, >= picks the last listed here and < picks the first listed
        // for `above`. Two blend keys at 0.5 thus make a hard step: values approach the first and
        // jump to the second at 0.5.
        if (k.time <= t && (!below || k.time >= below->time)) below = &k;
        const bool after = fixed ? k.time >= t : k.time > t;
        if (after && (!above || k.time < above->time)) above = &k;
    }
    // With fixed keys at 0.3 and 1, t = 0.3 still reads the first key and t = 0.4 the second.
    if (fixed) return get(above ? *above : *last);
    if (!below) return get(*first);
    if (!above) return get(*below);
    const float span = above->time - below->time;
    const float f = span > 0 ? (t - below->time) / span : 0.0f;
    const Value a = get(*below);
    const Value b = get(*above);
    return a + (b - a) * f;
}

}  // namespace

color gradient::evaluate(float t) const {
    // NaN needs its own case because clamp would pass it through.
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    const bool fixed = mode == blend_mode::fixed;
    const vec3 rgb = sample_keys(color_keys, t, fixed, vec3(1.0f),
                                 [](const color_key& k) { return vec3(k.value.r, k.value.g, k.value.b); });
    const float a = sample_keys(alpha_keys, t, fixed, 1.0f, [](const alpha_key& k) { return k.alpha; });
    return {rgb.x, rgb.y, rgb.z, a};
}

// --- frame_rate_counter ----------------------------------------------------------------

void frame_rate_counter::on_frame() {
    const std::uint64_t frame = world().frame_count();
    text_label* target = label.get();
    if (!target) target = object().get_component_in_children<text_label>();
    // A gap in the frame numbers shows that this method was not called for a while. Zero in
    // last_frame_ means it has not run yet, which the gap test alone would miss on frame 1.
    if (frame != last_frame_ + 1 || last_frame_ == 0) {
        // First frame, or back after being hidden: the time away does not count.
        last_frame_ = frame;
        elapsed_ = 0;
        frames_ = 0;
        fps_ = 0;
        if (target) target->text = "- FPS";
        return;
    }
    last_frame_ = frame;
    elapsed_ += world().unscaled_delta_time();
    ++frames_;
    // The second test prevents a division by zero when the interval is 0 and no time has passed.
    if (elapsed_ < update_interval || elapsed_ <= 0) return;
    // Averages over the whole window: 31 frames in 0.51 s give 60.8, shown as "61 FPS".
    fps_ = float(frames_) / elapsed_;
    elapsed_ = 0;
    frames_ = 0;
    if (!target) return;
    target->text = std::to_string(std::lround(fps_)) + " FPS";
    if (!extra_text.empty()) target->text += "\n" + extra_text;
}

}  // namespace engine
