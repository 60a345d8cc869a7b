/*
 * Routes the frame's pointers to controls, lays out the canvases and lists what to draw. Each
 * frame on_input lays out the tree, drops stale holds, runs every pointer through press, move and
 * lift, then updates the hover and the controls. A hold ties one pointer to its target from press
 * to lift, even when the pointer wanders off it. Hit testing reads the drawing order backwards, so
 * what is drawn last is hit first. The scripted buttons and scroll bars only feed pointers to the
 * world's input and take the same route; the scripted joystick is set directly.
 */
#include "engine/widgets/widget_system.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/physics/physics.h"

namespace engine {

namespace {

bool takes_pointers(const scene_object& o) {
    const image* img = o.get_component<image>();
    const text_label* txt = o.get_component<text_label>();
    if ((img && img->enabled && img->raycast_target) || (txt && txt->enabled && txt->raycast_target))
        return true;
    // A control without any graphic is an invisible touch area of its own size.
    if (img || txt) return false;
    const control* c = o.get_component<control>();
    return c && c->enabled;
}

// The part of the screen that the masks above an object (and on it) leave; none if no mask.
std::optional<rect> mask_clip(const scene_object& o) {
    std::optional<rect> clip;
    // Starts at the object itself, so a mask also cuts its own graphic. Masks narrow each other:
    // one spanning 0 to 100 across inside one spanning 60 to 200 leaves 60 to 100.
    for (const scene_object* p = &o; p; p = p->transform().parent()) {
        const rect_mask* m = p->get_component<rect_mask>();
        if (!m || !m->enabled) continue;
        const auto r = widget_system::find_widget_rect(*p);
        if (!r) continue;
        clip = clip ? clip->intersect(*r) : *r;
    }
    return clip;
}

// The active tree below (and with) an object, parents before children, in child order.
void collect(scene_object& o, std::vector<scene_object*>& out) {
    // The parent goes in before its children, which makes it draw beneath them and be hit after
    // them. The starting object's own active state is not checked here.
    out.push_back(&o);
    for (scene_object* child : o.transform().children())
        if (child->active_self() && !child->destroyed()) collect(*child, out);
}

}  // namespace

// --- layout ----------------------------------------------------------------------------

std::optional<rect> widget_system::find_widget_rect(const scene_object& object) {
    if (const auto* rt = object.get_component<rect_transform>()) return rt->screen_rect();
    const canvas* c = object.get_component<canvas>();
    if (!c) return std::nullopt;
    c->sync();
    const vec3 p = object.transform().position();
    const vec3 s = object.transform().lossy_scale();
    const vec2 half = c->size() * 0.5f * vec2(s.x, s.y);
    const vec2 center(p.x, p.y);
    // A negative scale would swap the corners, so min and max are sorted out per axis. A canvas of
    // 800 by 600 at scale 0.5 centred on (200, 150) covers (0, 0) to (400, 300).
    return rect{glm::min(center - half, center + half), glm::max(center - half, center + half)};
}

// The result is a member buffer that the next call refills, and each hit test makes such a call,
// so a caller must not hold on to it across one.
const std::vector<widget_system::ordered_widget>& widget_system::widget_order(world& w) {
    // Into buffers kept between frames: the layout of a steady screen allocates nothing.
    w.find_components(canvases_);
    roots_.clear();
    for (canvas* c : canvases_)
        if (c->is_root()) roots_.push_back(c);
    // Stable, in place (std::stable_sort would take a buffer): a screen has a few canvases.
    for (std::size_t i = 1; i < roots_.size(); ++i)
        for (std::size_t j = i; j > 0 && roots_[j]->sort_order < roots_[j - 1]->sort_order; --j)
            std::swap(roots_[j], roots_[j - 1]);
    order_.clear();
    for (canvas* c : roots_) {
        collected_.clear();
        const bool world_space = c->render_mode == canvas::mode::world;
        collect(c->object(), collected_);
        // Everything under a root carries that root's sort order and mode; a canvas nested below
        // it does not bring in its own.
        for (scene_object* o : collected_) order_.push_back({o, c->sort_order, world_space});
    }
    return order_;
}

// Parents come first in the order, so a rect is synced after the ones it sits in, and an object's
// canvas before its own rect. The walk also leaves order_ filled, which draw_list reads
// afterwards.
void widget_system::update_layout(world& w) {
    for (const ordered_widget& entry : widget_order(w)) {
        if (const auto* c = entry.object->get_component<canvas>()) c->sync();
        if (const auto* rt = entry.object->get_component<rect_transform>()) rt->sync();
    }
}

void widget_system::install_locator(world& w) {
    physics_system* physics = w.system<physics_system>();
    // on_input calls this every frame; the comparison makes it a single installation per physics
    // system, and a different system gets the locator anew. The callback captures nothing, so it
    // does not depend on this object's lifetime.
    if (!physics || physics == locator_installed_on_) return;
    physics->set_widget_locator([](const scene_object& o, vec2& min, vec2& max) {
        const auto r = find_widget_rect(o);
        if (!r) return false;
        min = r->min;
        max = r->max;
        return true;
    });
    locator_installed_on_ = physics;
}

// --- hit testing -----------------------------------------------------------------------

scene_object* widget_system::hit_test(world& w, vec2 point) {
    const auto& order = widget_order(w);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        // World-space widgets are drawn but take no pointers through this test.
        if (it->world_space || !takes_pointers(*it->object)) continue;
        const auto r = find_widget_rect(*it->object);
        if (!r || !r->contains(point)) continue;
        const auto clip = mask_clip(*it->object);
        // A point in the part a mask cuts away falls through to the widgets beneath.
        if (clip && !clip->contains(point)) continue;
        return it->object;
    }
    return nullptr;
}

// The nearest enabled control at or above the hit wins, so a label inside a button leads to the
// button. Whether it is interactable is not asked here: a control that refuses presses must still
// be found, or the press would go to one further up.
control* widget_system::handler_for(scene_object* hit) const {
    for (scene_object* o = hit; o; o = o->transform().parent())
        for (control* c : o->get_components<control>())
            if (c->enabled) return c;
    return nullptr;
}

// nullptr means either that the pointer has no hold or that its hold has no target.
control* widget_system::held_by(int pointer_id) const {
    for (const hold& h : holds_)
        if (h.pointer == pointer_id) return h.target.get();
    return nullptr;
}

// --- pointer routing -------------------------------------------------------------------

void widget_system::press(world& w, int pointer, vec2 position) {
    hold h{pointer, nullptr, nullptr, position, position, false};
    const auto forced = std::find_if(forced_targets_.begin(), forced_targets_.end(),
                                     [&](const auto& f) { return f.first == pointer; });
    // A scripted scroll names its bar in advance, so a widget lying over the handle cannot catch
    // the press.
    if (forced != forced_targets_.end()) {
        h.target = forced->second;
        if (control* c = h.target.get()) h.hit = &c->object();
    } else {
        h.hit = hit_test(w, position);
        h.target = handler_for(h.hit.get());
    }
    // A control that cannot take the press still blocks it.
    if (control* c = h.target.get(); c && (!c->accepts_press() || !c->active_and_enabled()))
        h.target = nullptr;
    // Stored even without a target: a drag that began on a plain image can still be handed to a
    // scroll view through the hit object. Stored before pointer_down, so held_by already answers
    // while the control reacts.
    holds_.push_back(h);
    if (control* c = h.target.get()) c->pointer_down({pointer, position, position});
}

void widget_system::move(hold& h, vec2 position) {
    if (position == h.last_position) return;
    h.last_position = position;
    control* target = h.target.get();
    if (target && target->follows_drags()) {
        target->pointer_move({h.pointer, position, h.press_position});
        return;
    }
    // The distance is taken from the press and not from the last move, so a slow drag adds up to
    // the threshold too. A pointer is handed over once at most, even if the view that took it goes
    // away.
    if (h.handed_over || glm::length(position - h.press_position) <= drag_threshold) return;
    // A drag that starts on a button (or on anything inside a scroll view) scrolls the view.
    scene_object* from = target ? &target->object() : h.hit.get();
    for (scene_object* o = from; o; o = o->transform().parent()) {
        scroll_view* view = o->get_component<scroll_view>();
        if (!view || !view->enabled) continue;
        // The nearest enabled view decides. If it is busy with another pointer or not
        // interactable, the drag goes nowhere rather than to an outer view.
        if (!view->accepts_press()) break;
        // The hold is brought up to date and the id copied before the two calls below, because
        // they run control code; the hold is not read after them.
        const int pointer = h.pointer;
        h.handed_over = true;
        h.target = view;
        // The view's drag starts here, not at the original press, so the content does not jump by
        // the distance already covered.
        h.press_position = position;
        if (target) target->pointer_cancel(pointer);
        view->pointer_down({pointer, position, position});
        return;
    }
}

void widget_system::lift(world& w, hold& h, vec2 position) {
    // The last stretch of movement counts first. It can turn the press into a scroll, which is why
    // the target is read only afterwards.
    move(h, position);
    std::erase_if(forced_targets_, [&](const auto& f) { return f.first == h.pointer; });
    control* target = h.target.get();
    if (!target) return;
    // Compares controls, not objects: lifting over a button's label is still inside the button,
    // while a widget covering the button at that point makes it outside.
    const bool inside = handler_for(hit_test(w, position)) == target;
    target->pointer_up({h.pointer, position, h.press_position}, inside);
}

// The button under the resting mouse shows its hover; a held mouse hovers nothing, the
// press shows instead.
void widget_system::update_hover(world& w) {
    button* now = nullptr;
    const pointer* mouse = w.input().find_pointer(0);
    // Pointer 0 is the mouse. While it is down `now` stays null, and so it does over a control
    // that is not a button, which clears the old hover below.
    if (const auto at = w.input().mouse_position(); at && !(mouse && mouse->down))
        if (scene_object* hit = hit_test(w, *at))
            if (control* c = handler_for(hit)) now = dynamic_cast<button*>(c);
    button* before = hovered_.get();
    if (before && before != now) before->hovered_ = false;
    hovered_ = now;
    if (now) now->hovered_ = true;
}

void widget_system::on_input(world& w) {
    install_locator(w);
    update_layout(w);
    // A copy, because the controls' actions run inside the loop below and may feed the input while
    // it is being walked.
    pointers_.assign(w.input().pointers().begin(), w.input().pointers().end());
    const std::vector<pointer>& pointers = pointers_;

    // Holds whose pointer is gone, or whose control went away or was switched off.
    for (std::size_t i = 0; i < holds_.size();) {
        hold& h = holds_[i];
        const bool present = std::any_of(pointers.begin(), pointers.end(),
                                         [&](const pointer& p) { return p.id == h.pointer; });
        control* c = h.target.get();
        // When only the control went away, the hold stays without a target until its pointer is
        // lifted or gone, so the rest of the gesture does not press whatever lies beneath.
        if (c && (!present || !c->active_and_enabled())) {
            h.target = nullptr;
            c->pointer_cancel(h.pointer);
        }
        if (!present)
            holds_.erase(holds_.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }

    auto find_hold = [&](int id) -> std::ptrdiff_t {
        for (std::size_t i = 0; i < holds_.size(); ++i)
            if (holds_[i].pointer == id) return std::ptrdiff_t(i);
        return -1;
    };
    for (const pointer& p : pointers) {
        std::ptrdiff_t i = find_hold(p.id);
        if (p.pressed) {
            if (i >= 0) {
                // Went down again before its lift was seen: finish the old press first.
                lift(w, holds_[std::size_t(i)], p.position);
                holds_.erase(holds_.begin() + i);
            }
            press(w, p.id, p.position);
            i = find_hold(p.id);
        } else if (i >= 0) {
            move(holds_[std::size_t(i)], p.position);
        }
        // Not an else: a pointer that went down and up within one frame is pressed above and
        // lifted here in the same pass, which a scripted click relies on.
        if (p.released && i >= 0) {
            i = find_hold(p.id);  // a control's action may not touch holds_, but stay safe
            if (i >= 0) {
                // Taken out of the list before the lift, so the actions it runs find the pointer
                // free, and the copy stays valid whatever they do to the list.
                hold h = holds_[std::size_t(i)];
                holds_.erase(holds_.begin() + i);
                lift(w, h, p.position);
            }
        }
    }

    // Comes after the pointers because their actions may have shown, hidden or removed widgets;
    // the hover and the list of controls are looked up afresh.
    update_hover(w);
    const float dt = w.unscaled_delta_time();
    w.find_components(controls_);
    for (control* c : controls_) c->widget_update(dt);
}

void widget_system::on_scene_unload(world&) {
    // The old scene's controls get no calls while they are being discarded.
    holds_.clear();
    // No cancel is sent. A finger still down has no hold from here on, and on_input ignores it
    // until it goes down again.
    forced_targets_.clear();
}

// --- drawing ---------------------------------------------------------------------------

std::vector<widget_draw_item> widget_system::draw_list(world& w) {
    // Laid out once here, parents before children; nothing below moves a widget, so the
    // order and the rectangles of that layout stand for the whole list.
    update_layout(w);
    std::vector<widget_draw_item> items;
    for (const ordered_widget& entry : order_) {
        const scene_object& o = *entry.object;
        const image* img = o.get_component<image>();
        const text_label* txt = o.get_component<text_label>();
        if (img && !img->enabled) img = nullptr;
        if (txt && !txt->enabled) txt = nullptr;
        if (!img && !txt) continue;

        widget_draw_item base;
        base.object = &o;
        base.canvas_order = entry.canvas_order;
        base.world_space = entry.world_space;
        const vec3 s = o.transform().lossy_scale();
        base.scale = {s.x, s.y};
        // World-space items keep their area in local units, placed by the model matrix, and get no
        // mask clip. Screen items have their area in pixels and need no matrix.
        if (entry.world_space) {
            if (const auto* rt = o.get_component<rect_transform>())
                base.area = rt->local_rect();
            else if (const auto* c = o.get_component<canvas>())
                base.area = {-c->size() * 0.5f, c->size() * 0.5f};
            else
                continue;
            base.model = o.transform().local_to_world();
        } else {
            const auto* rt = o.get_component<rect_transform>();
            const auto r = rt ? std::optional<rect>(rt->laid_out_screen_rect()) : find_widget_rect(o);
            if (!r) continue;
            base.area = *r;
            if (const auto clip = mask_clip(o)) {
                base.clipped = true;
                base.clip = *clip;
            }
        }
        // Only the drawn area shrinks; hit testing keeps the full rectangle, so the edge of a held
        // button still counts. At 0.92 an area from 100 to 200 across has a half width of 46 and
        // is drawn from 104 to 196.
        if (const button* b = o.get_component<button>(); b && b->enabled && b->current_scale() != 1.0f) {
            const vec2 c = base.area.center();
            const vec2 half = base.area.size() * (0.5f * b->current_scale());
            base.area = {c - half, c + half};
        }
        if (img) {
            widget_draw_item item = base;
            item.what = widget_draw_item::kind::image;
            item.img = img;
            item.visible = img->visible(item.area);
            item.color = img->color;
            // The shade goes onto the item's copy, leaving the image's own colour as game code set
            // it. Text on the same object is not shaded.
            if (const button* b = o.get_component<button>(); b && b->enabled)
                item.color = b->shade(item.color);
            items.push_back(item);
        }
        // Added after the image, so an object's text comes later in the list than its own picture.
        if (txt) {
            widget_draw_item item = base;
            item.what = widget_draw_item::kind::text;
            item.label = txt;
            item.visible = {item.area};
            item.color = txt->color;
            items.push_back(item);
        }
    }
    return items;
}

// --- scripted input --------------------------------------------------------------------

int widget_system::scripted_pointer(std::string_view name) {
    // A name keeps its id from down to up. press_widget drops it on up, so the next press under
    // that name gets a new number.
    const auto it = scripted_ids_.find(name);
    if (it != scripted_ids_.end()) return it->second;
    const int id = next_scripted_id_++;
    scripted_ids_.emplace(std::string(name), id);
    return id;
}

bool widget_system::press_widget(world& w, std::string_view object_name, std::string_view action,
                                 std::string& problem) {
    const std::string name(object_name);
    scene_object* o = w.find(object_name);
    if (!o) {
        problem = "button " + name + ": no active object of that name";
        return false;
    }
    const auto r = find_widget_rect(*o);
    if (!r) {
        problem = "button " + name + ": the object is not a widget";
        return false;
    }
    update_layout(w);
    // Read again after the layout, which may have moved the widget since the check above.
    const vec2 center = find_widget_rect(*o)->center();
    // Being in the map is what "down" means here, so this must be read before scripted_pointer
    // adds the name.
    const bool held = scripted_ids_.contains(object_name);
    if (action == "down") {
        if (held) {
            problem = "button " + name + ": already down";
            return false;
        }
        w.input().pointer_down(scripted_pointer(object_name), center);
    } else if (action == "up") {
        if (!held) {
            problem = "button " + name + ": not down";
            return false;
        }
        w.input().pointer_up(scripted_pointer(object_name));
        scripted_ids_.erase(scripted_ids_.find(object_name));
        return true;
    } else if (action == "click") {
        // A click takes an id of its own, without the name, so it neither needs nor disturbs a
        // "down" that is still held.
        const int id = next_scripted_id_++;
        w.input().pointer_down(id, center);
        w.input().pointer_up(id);
    } else {
        problem = "button " + name + ": unknown action \"" + std::string(action) + "\" (down, up or click)";
        return false;
    }
    // The press is made all the same; a press that misses is worth a word to the script's author.
    const control* wanted = handler_for(o);
    scene_object* top = hit_test(w, center);
    const control* got = handler_for(top);
    if (!top) {
        problem = "button " + name + ": nothing takes pointers at its centre";
        return false;
    }
    // Passes when the button's own label is on top, as both lead to the same control, and when the
    // named object itself is on top.
    if (got != wanted && top != o) {
        problem = "button " + name + ": its centre is covered by \"" + top->name + "\"";
        return false;
    }
    if (got && !got->accepts_press()) {
        problem = "button " + name + ": not interactable";
        return false;
    }
    return true;
}

bool widget_system::scroll_widget(world& w, std::string_view object_name, float value, std::string& problem) {
    const std::string name(object_name);
    scene_object* o = w.find(object_name);
    scroll_bar* bar = o ? o->get_component<scroll_bar>() : nullptr;
    if (!bar || !bar->active_and_enabled()) {
        problem = "scroll " + name + ": no active scroll bar of that name";
        return false;
    }
    // Has to come before the clamp below, which would let a NaN through.
    if (!std::isfinite(value)) {
        problem = "scroll " + name + ": the value is not a number";
        return false;
    }
    if (!bar->interactable || bar->dragging()) {
        problem = "scroll " + name + (bar->dragging() ? ": already being dragged" : ": not interactable");
        return false;
    }
    update_layout(w);
    const int id = next_scripted_id_++;
    // Registered together with the press, so that press() finds the bar by this id; lift() removes
    // the entry.
    forced_targets_.emplace_back(id, ref<control>(bar));
    w.input().pointer_down(id, bar->handle_center_for(bar->value()));
    // Success means the drag has begun, not that the value is reached. The end point is fixed now,
    // with 1.4 clamped to 1, and later changes to the bar's layout do not move it. The current
    // frame counts as fed: down in frame 10, move in 11, up in 12.
    drags_.push_back({id, bar, bar->handle_center_for(std::clamp(value, 0.0f, 1.0f)), w.frame_count(), 0});
    return true;
}

bool widget_system::set_joystick(world& w, float h, float v, std::string& problem) {
    joystick* j = w.find_component<joystick>();
    if (!j) {
        problem = "joystick: no active joystick";
        return false;
    }
    if (!std::isfinite(h) || !std::isfinite(v)) {
        problem = "joystick: the deflection is not a number";
        return false;
    }
    // No pointer is involved, so the stick keeps this deflection until something else sets it or a
    // finger takes over.
    j->set_deflection({h, v});
    return true;
}

void widget_system::feed_scripted_input(world& w) {
    for (std::size_t i = 0; i < drags_.size();) {
        scripted_drag& d = drags_[i];
        // One frame between the steps, so that each one is seen on its own.
        if (d.fed_frame == w.frame_count()) {
            ++i;
            continue;
        }
        d.fed_frame = w.frame_count();
        if (d.step == 0) {
            w.input().pointer_move(d.pointer, d.target);
            d.step = 1;
            ++i;
        } else {
            w.input().pointer_up(d.pointer);
            // The next drag slides into this slot, so the index stays; `d` must not be used past
            // this point.
            drags_.erase(drags_.begin() + std::ptrdiff_t(i));
        }
    }
}

}  // namespace engine
