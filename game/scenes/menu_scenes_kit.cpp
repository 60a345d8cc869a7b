/*
 * Builds the menus' widgets, camera, sound and moving dressing out of engine objects and
 * components. The builders create child objects under a parent, fill in their components and hand
 * back references, so a scene can go on adjusting a widget after it is made. Behaviour comes from
 * small components that work from the frame callback: they read a clock, an animator flag or a
 * scroll bar and write the result into transforms, images and labels. Saved volumes link the sound
 * half together: the builders scale the designer's volumes by them when a scene is made, and the
 * volume sliders store new ones and apply them at once to what is playing.
 */
#include "game/scenes/menu_scenes_kit.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/portable_math.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/store/store.h"
#include "game/menus/scrol_view_snappig.h"
#include "game/scenes/art/art.h"
#include "game/scenes/game_data.h"
#include "game/scenes/menu_scenes.h"

namespace game::menu_kit {

namespace {

// The part of a slider's track that its handle takes up. shown_fill reads it back through the
// bar's size, so the fill follows if this changes.
constexpr float slider_handle_share = 0.08f;

engine::rect_transform& placed(engine::scene_object& o, const placement& p) {
    auto& rt = o.add_component<engine::rect_transform>();
    rt.place(p.anchor, p.position, p.size, p.pivot);
    return rt;
}

// Anchors the object to its parent's full area and draws it in by the same inset on both axes, so
// it follows when the parent is resized.
engine::rect_transform& filled(engine::scene_object& o, float inset) {
    auto& rt = o.add_component<engine::rect_transform>();
    rt.stretch(vec2(0.0f), vec2(1.0f), vec2(inset), vec2(inset));
    return rt;
}

// The menu music starts with the first menu scene and runs on while the player moves
// between menus; the copy of a later menu scene removes itself before it could play.
class menu_music_player final : public engine::component {
private:
    // A duplicate may already be marked destroyed when its start is called, so it has to leave
    // here or two copies of the music would sound together. The is_playing test keeps a running
    // track from being started over.
    void on_start() override {
        if (object().destroyed()) return;
        auto* player = object().get_component<engine::audio_player>();
        if (player && !player->is_playing()) player->play();
    }
};

}  // namespace

// --- Widgets ---------------------------------------------------------------------------

engine::scene_object& add_canvas(engine::world& w, std::string_view name, int sort_order) {
    auto& o = w.create_object(name);
    auto& c = o.add_component<engine::canvas>();
    c.sort_order = sort_order;
    return o;
}

engine::scene_object& add_group(engine::scene_object& parent, std::string_view name, const placement& p) {
    auto& o = parent.world().create_object(name, &parent);
    placed(o, p);
    return o;
}

engine::scene_object& add_fill_group(engine::scene_object& parent, std::string_view name, float inset) {
    auto& o = parent.world().create_object(name, &parent);
    filled(o, inset);
    return o;
}

// Joins three objects that need each other: the viewport scrolls the content, the bar mirrors the
// scroll position, and the snapping list on the content moves the bar. The bar hangs under its own
// parent, so it can sit outside the viewport.
void add_snapping_scroll(engine::scene_object& viewport, engine::scene_object& content,
                         engine::scene_object& bar_parent, const std::string& bar_name, const placement& bar,
                         float corner_radius) {
    auto& view = viewport.add_component<engine::scroll_view>();
    view.content = content.self();
    view.horizontal = true;
    view.vertical = false;
    // The snapping list does the gliding; inertia would fight it.
    view.inertia = false;

    auto& track = add_panel(bar_parent, bar_name, bar, {0.02f, 0.04f, 0.1f, 0.85f}, corner_radius);
    // The handle takes the bar's name with everything from the last "_bar" on cut away: "ship_bar"
    // gives "ship_handle". A name without "_bar" is kept whole, so "ships" gives "ships_handle".
    auto& handle_object = bar_parent.world().create_object(
        bar_name.substr(0, bar_name.rfind("_bar")) + "_handle", &track.object());
    handle_object.add_component<engine::rect_transform>().size_delta = {0.0f, 0.0f};
    auto& handle = handle_object.add_component<engine::image>();
    handle.color = colours::edge;
    handle.corner_radius = corner_radius;
    auto& scroll = track.object().add_component<engine::scroll_bar>();
    scroll.handle = handle_object.self();
    view.set_horizontal_scroll_bar(&scroll);
    auto& snap = content.add_component<scrol_view_snappig>();
    snap.scrollbar = track.object().self();
    // Keys and gamepad: left/right on the focused bar, or the mouse wheel, step one entry.
    auto& item = track.object().add_component<engine::focus_item>();
    item.on_left.push_back(engine::bind_action(snap, &scrol_view_snappig::previous_entry));
    item.on_right.push_back(engine::bind_action(snap, &scrol_view_snappig::next_entry));
    add_wheel_steps(viewport, engine::bind_action(snap, &scrol_view_snappig::previous_entry),
                    engine::bind_action(snap, &scrol_view_snappig::next_entry));
}

// Puts a per-frame hook on the object that turns wheel notches into steps. The pointer's position
// is not looked at, so a notch counts wherever the mouse is. Either action may be empty and is
// then skipped; notches both ways in one frame run back first, then forward.
void add_wheel_steps(engine::scene_object& o, engine::widget_action back, engine::widget_action forward) {
    o.add_component<frame_hook>().run = [back = std::move(back),
                                         forward = std::move(forward)](engine::world& w) {
        const engine::input_state& in = w.input();
        if (in.key_down("mouse wheel up") && back) back();
        if (in.key_down("mouse wheel down") && forward) forward();
    };
}

engine::image& add_panel(engine::scene_object& parent, std::string_view name, const placement& p, color fill,
                         float corner_radius) {
    auto& o = add_group(parent, name, p);
    auto& img = o.add_component<engine::image>();
    img.color = fill;
    img.corner_radius = corner_radius;
    return img;
}

engine::image& add_fill_panel(engine::scene_object& parent, std::string_view name, color fill, float inset,
                              float corner_radius) {
    auto& o = add_fill_group(parent, name, inset);
    auto& img = o.add_component<engine::image>();
    img.color = fill;
    img.corner_radius = corner_radius;
    return img;
}

// Makes `root` a group for keyboard and gamepad focus. `first` may be null, which leaves the scope
// without a starting control, and an empty `back` adds no handler. The highlight is a child of
// `root`, so it goes away together with it.
engine::focus_scope& add_focus_scope(engine::scene_object& root, engine::scene_object* first,
                                     engine::widget_action back, int priority) {
    auto& scope = root.add_component<engine::focus_scope>();
    scope.first = first ? first->self() : engine::object_ref();
    if (back) scope.on_back.push_back(std::move(back));
    scope.priority = priority;
    // A frame of four thin bars, clear in the middle so the focused control shows through.
    auto& frame = add_group(root, root.name + "_focus_highlight", {});
    // Thickness of the frame's bars; half of it is their corner radius, which rounds their ends
    // fully.
    constexpr float t = 7.0f;
    struct edge {
        const char* name;
        vec2 anchor_min, anchor_max, inset_min, inset_max;
    };
    // Insets count inwards from the anchors, so a negative one pushes that side outwards. The top
    // bar has both anchors on the upper edge and a lower inset of -7, so it reaches from 7 units
    // below that edge up to it. The other three work the same way, and all four lie inside the
    // frame.
    const edge edges[] = {{"top", {0, 1}, {1, 1}, {0, -t}, {0, 0}},
                          {"bottom", {0, 0}, {1, 0}, {0, 0}, {0, -t}},
                          {"left", {0, 0}, {0, 1}, {0, 0}, {-t, 0}},
                          {"right", {1, 0}, {1, 1}, {-t, 0}, {0, 0}}};
    for (const edge& e : edges) {
        auto& bar = add_panel(frame, frame.name + "_" + e.name, {}, colours::gold, t * 0.5f);
        // The highlight lies over the focused control, so its bars must let the pointer through or
        // they would catch presses meant for it.
        bar.raycast_target = false;
        // The empty placement given to add_panel is only a start; this stretch replaces it and
        // ties the bar to its side of the frame at whatever size the frame takes.
        bar.object().get_component<engine::rect_transform>()->stretch(e.anchor_min, e.anchor_max, e.inset_min,
                                                                      e.inset_max);
    }
    scope.highlight = frame.self();
    frame.set_active(false);
    return scope;
}

// Reuses a focus item the control already has, so calling this again changes the step and does not
// add a second item.
void set_focus_step(engine::scene_object& control, float step) {
    auto* item = control.get_component<engine::focus_item>();
    if (!item) item = &control.add_component<engine::focus_item>();
    item->slider_step = step;
}

engine::text_label& add_label(engine::scene_object& parent, std::string_view name, std::string text,
                              const placement& p, float font_size, color colour,
                              engine::text_label::alignment align) {
    auto& o = add_group(parent, name, p);
    auto& label = o.add_component<engine::text_label>();
    label.text = std::move(text);
    label.font_size = font_size;
    label.color = colour;
    label.align = align;
    return label;
}

// The margin applies to the left and right only; the label keeps its parent's full height, so
// vertical placement is left to the alignment.
engine::text_label& add_fill_label(engine::scene_object& parent, std::string_view name, std::string text,
                                   float font_size, color colour, engine::text_label::alignment align,
                                   float margin) {
    auto& o = parent.world().create_object(name, &parent);
    o.add_component<engine::rect_transform>().stretch(vec2(0.0f), vec2(1.0f), vec2(margin, 0.0f),
                                                      vec2(margin, 0.0f));
    auto& label = o.add_component<engine::text_label>();
    label.text = std::move(text);
    label.font_size = font_size;
    label.color = colour;
    label.align = align;
    return label;
}

// The button's own image is the area that is pressed; the edge line and the caption are children
// on top of it. The line is shorter than the button by the corner radius at each end, so it stays
// clear of the rounding: a button 300 wide with radius 20 gets a line of 260. With an empty action
// the click list stays empty, and the caller can fill it through `control`.
button_widget add_button(engine::scene_object& parent, const std::string& name, std::string caption,
                         const placement& p, engine::widget_action action, const button_style& style) {
    button_widget b;
    const std::string text_name = name + "_text";
    b.object = &add_group(parent, name, p);
    b.background = &b.object->add_component<engine::image>();
    b.background->color = style.fill;
    b.background->corner_radius = style.corner_radius;
    b.control = &b.object->add_component<engine::button>();
    if (action) b.control->on_click.push_back(std::move(action));
    // A thin light line along the bottom edge gives the flat button some depth.
    auto& edge =
        add_panel(*b.object, b.object->name + "_edge",
                  {{0.5f, 0.0f}, {0.0f, 4.0f}, {p.size.x - 2.0f * style.corner_radius, 4.0f}, {0.5f, 0.0f}},
                  {1.0f, 1.0f, 1.0f, 0.28f}, 2.0f);
    edge.raycast_target = false;
    b.caption = &add_fill_label(*b.object, text_name, std::move(caption), style.font_size, style.text);
    return b;
}

// The radii follow from the height so that the shapes stay round. A track 40 high has radius 20;
// its fill, set in by 6, has radius 14; and the knob, 28 taller than the track, is 68 high with
// radius 34. The height must be over 12, or the inset leaves no room for the fill.
slider_widget add_slider(engine::scene_object& parent, std::string_view name, const placement& p,
                         float value) {
    slider_widget s;
    s.object = &add_group(parent, name, p);
    auto& track = s.object->add_component<engine::image>();
    track.color = {0.02f, 0.04f, 0.1f, 0.95f};
    track.corner_radius = p.size.y * 0.5f;
    s.fill =
        &add_fill_panel(*s.object, s.object->name + "_fill", colours::edge, 6.0f, p.size.y * 0.5f - 6.0f);
    s.fill->fill_method = engine::image::fill::horizontal;
    s.fill->raycast_target = false;
    auto& handle = parent.world().create_object(s.object->name + "_handle", s.object);
    auto& handle_rt = handle.add_component<engine::rect_transform>();
    handle_rt.size_delta = {0.0f, 28.0f};
    auto& knob = handle.add_component<engine::image>();
    knob.color = colours::text;
    knob.corner_radius = (p.size.y + 28.0f) * 0.5f;
    s.bar = &s.object->add_component<engine::scroll_bar>();
    s.bar->handle = handle.self();
    s.bar->set_size(slider_handle_share);
    s.bar->set_value(value, false);
    // A starting value only. Where volume_sliders drives the fill, it replaces this every frame
    // with the position of the handle's centre, which differs slightly towards both ends.
    s.fill->fill_amount = value;
    return s;
}

engine::scene_object& add_top_bar(engine::scene_object& canvas, std::string title,
                                  engine::widget_action back) {
    auto& bar = add_group(canvas, "top_bar", {{0.5f, 1.0f}, {0.0f, 0.0f}, {1920.0f, 170.0f}, {0.5f, 1.0f}});
    // Stretch the bar over the whole width, whatever the screen's shape.
    auto* rt = bar.get_component<engine::rect_transform>();
    // With the anchors on the two upper corners, the width in size_delta is added to the parent's
    // width, so 0 means exactly as wide as the canvas. This replaces the fixed 1920 that add_group
    // was given.
    rt->anchor_min = {0.0f, 1.0f};
    rt->anchor_max = {1.0f, 1.0f};
    rt->pivot = {0.5f, 1.0f};
    rt->size_delta = {0.0f, 170.0f};
    rt->set_anchored_position({0.0f, 0.0f});
    auto& shade = bar.add_component<engine::image>();
    shade.color = {0.01f, 0.02f, 0.06f, 0.7f};
    add_button(bar, "back_button", "< BACK",
               {{0.0f, 0.5f}, {40.0f, 0.0f}, {300.0f, button_height}, {0.0f, 0.5f}}, std::move(back),
               secondary_button());
    add_label(bar, "title", std::move(title), {{0.0f, 0.5f}, {390.0f, 0.0f}, {800.0f, 120.0f}, {0.0f, 0.5f}},
              title_font * 0.85f, colours::text, engine::text_label::alignment::middle_left);
    return bar;
}

// --- World set-up ------------------------------------------------------------------------

engine::camera& add_menu_camera(engine::world& w, vec3 position, vec3 look_at, float field_of_view) {
    auto& o = w.create_object("Main Camera");
    o.tag = "MainCamera";
    o.transform().local_position = position;
    // Must come after the position is set, since the direction is worked out from where the camera
    // stands.
    o.transform().look_at(look_at);
    auto& cam = o.add_component<engine::camera>();
    cam.field_of_view = field_of_view;
    cam.near_plane = 0.1f;
    cam.far_plane = 20000.0f;
    cam.clear_color = {0.0f, 0.0f, 0.02f, 1.0f};
    return cam;
}

// The saved volume is multiplied into the manager's own copy of the sounds: a designer volume of
// 0.8 at a saved 0.5 plays at 0.4. Later changes must start again from the designer's 0.8, as
// effects_changed does, or the factors would pile up.
audio_manager& add_menu_sound_manager(engine::world& w) {
    const menu_sound_table table = load_menu_sounds(data_dir() + "/menu_sounds.json");
    const float effects = saved_volume(w.store(), volume_keys::effects_volume);
    auto& o = w.create_object("sound_manager");
    auto& manager = o.add_component<audio_manager>();
    manager.sounds = table.sounds;
    for (Sound& s : manager.sounds) s.volume *= effects;
    return manager;
}

void add_menu_music(engine::world& w) {
    const menu_sound_table table = load_menu_sounds(data_dir() + "/menu_sounds.json");
    // volume_sliders::music_changed finds the music by this object name, so the two must stay the
    // same.
    auto& o = w.create_object("intro_music");
    o.tag = "intro_music";
    o.add_component<intro_music>();
    auto& player = o.add_component<engine::audio_player>();
    player.sound_name = table.music.name;
    player.clip = table.music.clip;
    player.volume = table.music.volume * saved_volume(w.store(), volume_keys::music_volume);
    player.pitch = table.music.pitch;
    player.loop = table.music.loop;
    o.add_component<menu_music_player>();
}

void add_menu_space(engine::world& w, int nebula_look, vec3 centre, float distance) {
    auto& space = w.create_object("space");
    space.transform().local_position = centre;
    art::apply_look(space, art::menu_art());
    art::add_nebula_backdrop(space, nebula_look, distance);
}

// --- Scene dressing --------------------------------------------------------------------

void flyby::on_start() {
    // A negative clock is the wait before the first pass: place() gets 0 until the clock passes
    // zero. The delay is not repeated on later rounds.
    clock_ = -delay;
    place(0.0f);
}

void flyby::on_frame() {
    clock_ += world().delta_time();
    const float length = distance(from, to);
    const float travel = speed > 0 ? length / speed : 0.0f;
    // One round is the flight plus the pause. Over a length of 100 at speed 20 with a pause of 2,
    // the object arrives after 5 s, rests at `to` until 7 s and then jumps back to `from`.
    // Subtracting the round, and not setting 0, keeps the overshoot, so the timing does not drift.
    // At a speed of zero or less it stays at `from`.
    if (clock_ > travel + pause) clock_ -= travel + pause;
    place(std::clamp(clock_, 0.0f, travel) * speed);
}

void flyby::place(float travelled) {
    const vec3 direction = engine::normalized(to - from);
    transform().local_position = from + direction * travelled;
    // A full swing takes bank_period seconds: with a period of 4 the bank is greatest at 1 s. The
    // clock is used unclamped, so the rocking goes on during the delay and the pause. The lower
    // limit of 0.1 keeps a zero period from dividing by zero.
    const float bank =
        bank_degrees * engine::portable::sin(clock_ * 6.2831853f / std::max(bank_period, 0.1f));
    // The order matters: the bank is a roll about the object's own forward axis, and the look
    // rotation then points that axis along the path.
    transform().local_rotation = engine::look_rotation(direction) * engine::euler(0.0f, 0.0f, bank);
}

void loading_animation::on_start() {
    clock_ = 0;
}

// The bar shows time passed against `seconds`, not the progress of any work, and stays full
// afterwards. Unscaled time keeps it moving when the world's time is slowed or stopped.
void loading_animation::on_frame() {
    clock_ += world().unscaled_delta_time();
    if (bar) bar->fill_amount = engine::clamp01(clock_ / std::max(seconds, 0.01f));
    // The caption's opacity swings between 0.3 and 1.0, a little under twice a second.
    if (caption) caption->color.a = 0.65f + 0.35f * engine::portable::sin(clock_ * 12.0f);
}

// Plays while the animator's "move_now" is on. Turning it off resets the clock, so the next launch
// begins from the start; the holder keeps its last position until then.
void launch_animation::on_frame() {
    const bool launching = animator && animator->get_bool("move_now");
    if (banner) banner->set_active(launching);
    if (!launching) {
        clock_ = 0;
        return;
    }
    clock_ += world().delta_time();
    // Turn the nose away from the camera, then climb away with rising speed.
    for (const auto& ship : ships)
        if (ship && ship->active_self())
            ship->transform().local_rotation = engine::rotate_towards(
                ship->transform().local_rotation, engine::identity_rotation, 240.0f * world().delta_time());
    if (holder) {
        // The climb waits 0.35 s while the ships begin to turn, then grows with the square of the
        // time: 3.2 forward after one more second, 12.8 after two. The position is computed afresh
        // from zero each frame, so the holder has to rest at its parent's origin or it would jump.
        const float t = std::max(clock_ - 0.35f, 0.0f);
        holder->transform().local_position = vec3(0.0f, 0.12f * t * t, 3.2f * t * t);
    }
}

void frame_hook::on_frame() {
    if (run) run(world());
}

// Reads the state every frame, so whatever switches the tabs need not report it. A tab whose
// content is missing counts as unlit.
void tab_lights::on_frame() {
    for (const tab& t : tabs)
        if (t.header) t.header->color = t.content && t.content->active_self() ? lit : unlit;
}

namespace {

float shown_fill(const engine::scroll_bar& bar) {
    // The fill reaches the handle's centre.
    return bar.value() * (1.0f - bar.size()) + bar.size() * 0.5f;
}

// Rounds to the nearest whole number: 0.347 reads "35 %", where a plain cast would give 34.
std::string percent(float v) {
    return std::to_string(static_cast<int>(std::lround(v * 100.0f))) + " %";
}

}  // namespace

// The handlers are attached at the start, after the sliders have been built with their values, so
// showing a saved volume does not write it back. Either slider may be absent.
void volume_sliders::on_start() {
    if (music) music->on_value_changed.push_back(engine::bind_action(*this, &volume_sliders::music_changed));
    if (effects)
        effects->on_value_changed.push_back(engine::bind_action(*this, &volume_sliders::effects_changed));
}

void volume_sliders::on_frame() {
    if (music && music_fill) music_fill->fill_amount = shown_fill(*music);
    if (effects && effects_fill) effects_fill->fill_amount = shown_fill(*effects);
    if (music && music_value) music_value->text = percent(music->value());
    if (effects && effects_value) effects_value->text = percent(effects->value());
}

// Saves first, then adjusts the running music if there is any; without it the stored value still
// counts when the music is next built. music_base is the volume before scaling: 0.6 with the
// slider at 0.5 plays at 0.3.
void volume_sliders::music_changed() {
    if (!music) return;
    const float v = music->value();
    world().store().write_float(volume_keys::music_volume, v);
    // The menu music object that lives on across the menus, whichever scene brought it.
    if (auto* o = world().find("intro_music"))
        if (auto* player = o->get_component<engine::audio_player>()) player->set_volume(music_base * v);
}

void volume_sliders::effects_changed() {
    if (!effects) return;
    const float v = effects->value();
    world().store().write_float(volume_keys::effects_volume, v);
    // effect_sounds must hold the unscaled designer volumes, because each change multiplies them
    // by the slider anew. Sounds are matched by name, so one missing from this list keeps the
    // volume it had when the scene was built.
    if (audio_manager* manager = find_audio_manager(world()))
        for (const Sound& s : effect_sounds) manager->change_volume(s.name, s.volume * v);
}

}  // namespace game::menu_kit
