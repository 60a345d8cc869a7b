// web_app on emscripten's HTML5 API: canvas, WebGL 2 context, events, presentation.
#include "engine/platform/web/web_app.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/gl/gl_renderer.h"
#include "engine/platform/gl/resolution_governor.h"
#include "engine/platform/web/web_input.h"
#include "engine/render/render_frame.h"
#include "engine/store/store.h"
#include "engine/widgets/widgets.h"

namespace engine::platform {

// clang-format off
EM_JS(void, starward_request_fullscreen_landscape, (), {
    const root = document.documentElement;
    if (!root.requestFullscreen || document.fullscreenElement) return;
    root.requestFullscreen({navigationUI : "hide"})
        .then(function() {
            if (screen.orientation && screen.orientation.lock) return screen.orientation.lock("landscape");
        })
        .catch(function() {});  // refused (a desktop browser, an iPhone): the page stays as it is
});
// clang-format on

void request_fullscreen_landscape() {
    starward_request_fullscreen_landscape();
}

namespace {

// Measuring the canvas (getBoundingClientRect) forces the browser to lay out the page, so it
// is measured only when its size may have changed: these listeners set *flag (an int in the
// wasm memory) and the next frame reads the size. A ResizeObserver on the canvas sees what
// the window's events miss (the page's own layout changes). The pixel ratio alone can
// change with no event at all (an emulated device, in places a move to another screen):
// pump_events reads it every frame, which costs no layout.
// clang-format off
EM_JS(void, starward_watch_canvas_size, (const char* selector, int* flag), {
    const canvas = document.querySelector(UTF8ToString(selector));
    const mark = function() { HEAP32[flag >> 2] = 1; };
    const watch = {observer : null};
    window.addEventListener("resize", mark);
    window.addEventListener("orientationchange", mark);
    document.addEventListener("fullscreenchange", mark);
    if (window.visualViewport) window.visualViewport.addEventListener("resize", mark);
    if (canvas && window.ResizeObserver) {
        watch.observer = new ResizeObserver(mark);
        watch.observer.observe(canvas);
    }
    watch.stop = function() {
        window.removeEventListener("resize", mark);
        window.removeEventListener("orientationchange", mark);
        document.removeEventListener("fullscreenchange", mark);
        if (window.visualViewport) window.visualViewport.removeEventListener("resize", mark);
        if (watch.observer) watch.observer.disconnect();
    };
    if (Module["starwardCanvasWatch"]) Module["starwardCanvasWatch"].stop();
    Module["starwardCanvasWatch"] = watch;
});
// clang-format on

// clang-format off
EM_JS(void, starward_unwatch_canvas_size, (), {
    if (Module["starwardCanvasWatch"]) Module["starwardCanvasWatch"].stop();
    Module["starwardCanvasWatch"] = null;
});
// clang-format on

}  // namespace

struct web_app::impl {
    explicit impl(const web_options& o)
        : options(o), governor(governor_settings()), input(o.window.gamepad_keys) {}
    ~impl();
    void close() {
        emscripten_html5_remove_all_event_listeners();
        if (watching_size) starward_unwatch_canvas_size();
        watching_size = false;
        renderer.reset();
        if (context > 0) emscripten_webgl_destroy_context(context);
    }

    void open(web_app& owner);
    void resize();
    void resize_if_changed() {
        const double dpr = emscripten_get_device_pixel_ratio();
        if (size_changed == 0 && dpr == device_ratio) return;
        size_changed = 0;
        resize();
    }
    void gesture(bool release) {
        if (!gestured) {
            gestured = true;
            if (owner->on_first_gesture) owner->on_first_gesture();
        }
        if (release && world_ && owner->on_release) owner->on_release();
    }
    void set_activity(activity now) {
        if (now.focused == act.focused && now.visible == act.visible) return;
        const bool lost = (act.focused && !now.focused) || (act.visible && !now.visible);
        act = now;
        if (lost && world_) input.release_all(world_->input());
        if (owner->on_activity_changed) owner->on_activity_changed(now);
    }

    web_options options;
    web_app* owner = nullptr;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    std::unique_ptr<gl_renderer> renderer;
    // The 3D scene's resolution adapts to the frame rate, as on the desktop, unless the
    // player asks for full resolution ("full_resolution" = 1). Below the scene's floor the
    // whole canvas shrinks too (see governor_settings), unless the page fixed its scale.
    static resolution_governor::settings governor_settings();
    resolution_governor governor;
    float canvas_scale = 1.0f;  // the governor's canvas scale that the drawing buffer has
    double last_render_ms = 0;
    bool warned_full_resolution = false;
    const render_frame* last_frame = nullptr;  // the extractor's, valid until the next render
    frame_extractor extractor;
    web_input_router input;
    frame_statistics stats;
    world* world_ = nullptr;  // set by the first pump_events; events before it are dropped
    vec2 css{1, 1};
    int pixel_w = 1, pixel_h = 1;
    float ratio = 1;
    double device_ratio = 0;  // window.devicePixelRatio at the last measuring
    activity act;
    bool gestured = false;
    // Set from JavaScript when the canvas may have a new size (starward_watch_canvas_size).
    int size_changed = 1;
    bool watching_size = false;
    // navigator.getGamepads is costly in some browsers: it is called only while a pad is
    // connected, and once more after one leaves (so that its held buttons are let go).
    int pads_connected = 0;
    bool pads_changed = false;
    void poll_gamepads(world& w);
};

namespace {

web_app::impl* active = nullptr;  // the page's one app, for the page's "tap to play"

web_app::impl& self(void* user) {
    return *static_cast<web_app::impl*>(user);
}

EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto& s = self(user);
    if (!s.world_) return EM_TRUE;
    s.resize_if_changed();  // the touch's CSS position is read against the current size
    using phase = web_input_router::touch_phase;
    const phase p = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? phase::start
                    : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? phase::move
                                                         : phase::end;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        s.input.touch(s.world_->input(), t.identifier, p,
                      vec2(static_cast<float>(t.targetX), static_cast<float>(t.targetY)));
    }
    if (p == phase::end) s.gesture(true);
    return EM_TRUE;  // no scrolling, zooming or mouse events made up from the touch
}

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto& s = self(user);
    if (!s.world_) return EM_FALSE;
    s.resize_if_changed();
    const vec2 at(static_cast<float>(e->targetX), static_cast<float>(e->targetY));
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        s.input.mouse_move(s.world_->input(), at);
        return EM_FALSE;
    }
    s.input.mouse(s.world_->input(), e->button, type == EMSCRIPTEN_EVENT_MOUSEDOWN, at);
    if (type == EMSCRIPTEN_EVENT_MOUSEUP) s.gesture(true);
    return EM_TRUE;
}

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* user) {
    auto& s = self(user);
    if (!s.world_) return EM_FALSE;
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    const std::string name = dom_key_name(e->code, e->key);
    if (name.empty() || name == "f5" || name == "f12") return EM_FALSE;  // leave the browser's own keys alone
    s.input.key(s.world_->input(), e->code, e->key, down, e->repeat);
    if (down && !e->repeat && name == "f11") request_fullscreen_landscape();
    s.gesture(!down);
    // The browser keeps its shortcuts (Ctrl+R, Cmd+W, ...); plain keys stay with the game.
    return e->ctrlKey || e->metaKey || e->altKey ? EM_FALSE : EM_TRUE;
}

EM_BOOL on_focus(int type, const EmscriptenFocusEvent*, void* user) {
    auto& s = self(user);
    activity a = s.act;
    a.focused = type == EMSCRIPTEN_EVENT_FOCUS;
    s.set_activity(a);
    return EM_FALSE;
}

EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    auto& s = self(user);
    activity a = s.act;
    a.visible = !e->hidden;
    if (e->hidden) a.focused = false;
    s.set_activity(a);
    return EM_FALSE;
}

EM_BOOL on_gamepad(int type, const EmscriptenGamepadEvent*, void* user) {
    auto& s = self(user);
    if (type == EMSCRIPTEN_EVENT_GAMEPADCONNECTED)
        ++s.pads_connected;
    else
        s.pads_connected = std::max(0, s.pads_connected - 1);
    s.pads_changed = true;
    return EM_TRUE;
}

EM_BOOL on_context_lost(int, const void*, void*) {
    emscripten_log(EM_LOG_WARN, "starward: the WebGL context was lost; reload the page");
    return EM_TRUE;
}

}  // namespace

// A phone's GPU (and the software rasteriser of a machine without one) pays for every pixel
// of the full-size passes, the composite and the widgets, however small the scene is drawn:
// there the canvas shrinks too. Its floor, half the capped pixel ratio, is one drawing-buffer
// pixel per CSS pixel on a phone (DPR 2 and up), where the HUD's text stays as sharp as on a
// plain screen; on a DPR 1 screen it is half, soft but readable at the HUD's sizes (at
// 0.375 its small print is not). Frames over 1.5 times the budget (a software GPU takes 3
// to 7 times it at full size) go to what fits at once: a step at a time would spend
// seconds at a few frames a second.
resolution_governor::settings web_app::impl::governor_settings() {
    resolution_governor::settings s;
    s.canvas_floor = 0.5f;
    s.far_miss = 1.5f;
    // A software GPU on a busy machine may take 300 ms and more for every frame at full
    // size: such frames are not hitches to ignore, and they decide after half a second.
    s.hitch_run = 3;
    s.window_limit = 0.5f;
    return s;
}

// clang-format off
EM_JS(void, starward_report_render_scale, (double scale), {
    Module["starwardRenderScale"] = scale;  // the page's tests relate the canvas's size to it
});
// clang-format on

// What the driver is asked to build or take for the first time, with the page's frame it
// happens in (Module.starwardStats.frames once this frame is reported): a draw state the
// renderer drew for the first time (gl_renderer::first_draws), or an upload (meshes,
// textures, render targets at a new size). Module.starwardGpuEvents, for finding what a
// long frame had the GPU do; the browser test prints it beside the long frames.
// clang-format off
EM_JS(void, starward_report_gpu_event, (const char* what), {
    const list = Module["starwardGpuEvents"] || (Module["starwardGpuEvents"] = []);
    const stats = Module["starwardStats"];
    if (list.length < 2000) list.push({frame : (stats ? stats.frames : 0) + 1, at : performance.now(), what : UTF8ToString(what)});
});
// clang-format on

void web_app::impl::resize() {
    double w = 0, h = 0;
    emscripten_get_element_css_size(options.canvas.c_str(), &w, &h);
    css = vec2(static_cast<float>(std::max(w, 1.0)), static_cast<float>(std::max(h, 1.0)));
    device_ratio = emscripten_get_device_pixel_ratio();
    const float dpr = static_cast<float>(device_ratio);
    canvas_scale = governor.canvas_scale();
    ratio = std::min(dpr > 0 ? dpr : 1.0f, options.max_pixel_ratio) * options.render_scale * canvas_scale;
    const int pw = std::max(1, static_cast<int>(std::lround(css.x * ratio)));
    const int ph = std::max(1, static_cast<int>(std::lround(css.y * ratio)));
    if (pw != pixel_w || ph != pixel_h) emscripten_set_canvas_element_size(options.canvas.c_str(), pw, ph);
    pixel_w = pw;
    pixel_h = ph;
    input.set_geometry(css, vec2(static_cast<float>(pw), static_cast<float>(ph)));
    starward_report_render_scale(options.render_scale * canvas_scale);
}

// The GPU behind the WebGL context: WebGL masks GL_RENDERER ("WebKit WebGL"); the unmasked
// name comes from WEBGL_debug_renderer_info where the browser offers it. A malloc'ed string.
// clang-format off
EM_JS(char*, starward_unmasked_renderer, (), {
    const gl = GL.currentContext && GL.currentContext.GLctx;
    if (!gl) return 0;
    const info = gl.getExtension("WEBGL_debug_renderer_info");
    const name = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
    return stringToNewUTF8(String(name || ""));
});
// clang-format on

// A software rasteriser (SwiftShader, where a browser has no usable GPU; llvmpipe) pays more
// for the scene's multisampling than for the rest of the frame: the desktop's renderer turns
// it off there, and so does the page, which the renderer cannot tell by GL_RENDERER.
bool software_rasteriser() {
    char* name = starward_unmasked_renderer();
    if (!name) return false;
    const std::string n(name);
    std::free(name);
    return n.find("SwiftShader") != std::string::npos || n.find("llvmpipe") != std::string::npos ||
           n.find("softpipe") != std::string::npos;
}

void web_app::impl::open(web_app& o) {
    owner = &o;
    const char* canvas = options.canvas.c_str();
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    // The scene has its own depth buffer; the canvas only receives the finished image.
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    attributes.enableExtensionsByDefault = EM_TRUE;  // EXT_color_buffer_float for the HDR targets
    context = emscripten_webgl_create_context(canvas, &attributes);
    if (context <= 0)
        throw platform_error("cannot create a WebGL 2 context on " + options.canvas +
                             " (this browser or device has no WebGL 2, or it is switched off)");
    emscripten_webgl_make_context_current(context);
    if (!emscripten_webgl_enable_extension(context, "EXT_color_buffer_float"))
        throw platform_error(
            "this browser cannot render into floating-point targets (EXT_color_buffer_float)");
    resize();
    const int samples = software_rasteriser() ? 0 : options.window.msaa_samples;
    renderer = std::make_unique<gl_renderer>(options.window.font_path, samples);
    renderer->set_drop_mesh_copies(!options.window.keep_mesh_copies);

    void* me = this;
    emscripten_set_touchstart_callback(canvas, me, EM_TRUE, on_touch);
    emscripten_set_touchmove_callback(canvas, me, EM_TRUE, on_touch);
    emscripten_set_touchend_callback(canvas, me, EM_TRUE, on_touch);
    emscripten_set_touchcancel_callback(canvas, me, EM_TRUE, on_touch);
    emscripten_set_mousedown_callback(canvas, me, EM_TRUE, on_mouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, me, EM_TRUE, on_mouse);
    emscripten_set_mousemove_callback(canvas, me, EM_TRUE, on_mouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, me, EM_TRUE, on_key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, me, EM_TRUE, on_key);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, me, EM_TRUE, on_focus);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, me, EM_TRUE, on_focus);
    emscripten_set_visibilitychange_callback(me, EM_TRUE, on_visibility);
    emscripten_set_gamepadconnected_callback(me, EM_TRUE, on_gamepad);
    emscripten_set_gamepaddisconnected_callback(me, EM_TRUE, on_gamepad);
    starward_watch_canvas_size(canvas, &size_changed);
    watching_size = true;
    emscripten_set_webglcontextlost_callback(canvas, me, EM_TRUE,
                                             reinterpret_cast<em_webgl_context_callback>(on_context_lost));
    active = this;
    EmscriptenVisibilityChangeEvent v;
    if (emscripten_get_visibility_status(&v) == EMSCRIPTEN_RESULT_SUCCESS) act.visible = !v.hidden;
}

web_app::impl::~impl() {
    if (active == this) active = nullptr;
    close();
}

web_app::web_app(const web_options& options) : impl_(std::make_unique<impl>(options)) {
    impl_->open(*this);
}

web_app::~web_app() = default;

void web_app::pump_events(world& w) {
    impl& s = *impl_;
    s.world_ = &w;
    s.resize_if_changed();
    if (s.pads_connected > 0 || s.pads_changed) s.poll_gamepads(w);
    w.set_screen_size(vec2(static_cast<float>(s.pixel_w), static_cast<float>(s.pixel_h)));
}

void web_app::impl::poll_gamepads(world& w) {
    pads_changed = false;
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    std::vector<gamepad_snapshot> pads;
    const int count = emscripten_get_num_gamepads();
    for (int i = 0; i < count; ++i) {
        EmscriptenGamepadEvent g;
        if (emscripten_get_gamepad_status(i, &g) != EMSCRIPTEN_RESULT_SUCCESS || !g.connected) continue;
        if (std::strcmp(g.mapping, "standard") != 0) continue;  // unknown layouts: no guessing
        gamepad_snapshot pad;
        pad.index = g.index;
        pad.buttons.assign(g.analogButton, g.analogButton + g.numButtons);
        pad.axes.assign(g.axis, g.axis + g.numAxes);
        pads.push_back(std::move(pad));
    }
    input.gamepads(w.input(), pads);
}

void web_app::render(world& w) {
    impl& s = *impl_;
    // One clock read serves the resolution governor and the drawing's own time.
    const double start_ms = emscripten_get_now();
    emscripten_webgl_make_context_current(s.context);
    int full = w.store().read_int("full_resolution");
    if (full != 0 && full != 1) {
        if (!s.warned_full_resolution)
            w.log().write("full_resolution is " + std::to_string(full) +
                          ", not 0 or 1: read as 0 (the scene's resolution adapts)");
        s.warned_full_resolution = true;
        full = 0;
    }
    const double now_ms = start_ms;
    if (full == 0) {
        // The whole interval since the last drawn frame: the game's step and the drawing.
        if (s.last_render_ms > 0)
            s.governor.on_frame(static_cast<float>((now_ms - s.last_render_ms) / 1000.0));
        s.renderer->set_scene_scale(s.governor.scale());
    } else {
        s.governor.reset();
        s.renderer->set_scene_scale(1.0f);
    }
    s.last_render_ms = now_ms;
    // A new canvas scale takes effect at the next pump_events, before the world lays out its
    // widgets for the new size.
    if (s.governor.canvas_scale() != s.canvas_scale) s.size_changed = 1;
    const vec2 size(static_cast<float>(s.pixel_w), static_cast<float>(s.pixel_h));
    const render_frame& frame = s.extractor.extract(w, size);
    s.last_frame = &frame;
    const std::size_t states_before = s.renderer->first_draws().size();
    const gpu_memory memory_before = s.renderer->memory();
    const std::uint64_t atlas_before = s.renderer->font().version();
    s.renderer->draw(frame, s.pixel_w, s.pixel_h);
    if (s.renderer->font().version() != atlas_before) starward_report_gpu_event("uploads: the glyph atlas");
    const auto& states = s.renderer->first_draws();
    for (std::size_t i = states_before; i < states.size(); ++i)
        starward_report_gpu_event(("first draw: " + states[i].state).c_str());
    const gpu_memory m = s.renderer->memory();
    if (m.meshes != memory_before.meshes || m.textures != memory_before.textures ||
        m.targets != memory_before.targets || m.sky != memory_before.sky || m.font != memory_before.font)
        starward_report_gpu_event(("uploads: meshes +" + std::to_string(m.meshes - memory_before.meshes) +
                                   " bytes, textures +" +
                                   std::to_string(m.textures - memory_before.textures) + " bytes; targets " +
                                   std::to_string(m.targets) + " bytes at " + std::to_string(s.pixel_w) +
                                   "x" + std::to_string(s.pixel_h) + ", sky " + std::to_string(m.sky) +
                                   ", font " + std::to_string(m.font))
                                      .c_str());
    s.renderer->present(s.pixel_w, s.pixel_h);
    const double end_ms = emscripten_get_now();
    frame_statistics& st = s.stats;
    st.draw_calls = s.renderer->counters().draw_calls;
    st.triangles = s.renderer->counters().triangles;
    st.batches = frame.counts.batches;
    st.instances = frame.counts.instances;
    st.culled = frame.counts.culled;
    st.particles = frame.counts.particles;
    st.ui_items = static_cast<int>(frame.ui.items.size());
    st.cpu_ms = end_ms - start_ms;
    const std::string counter = std::to_string(st.draw_calls) + " draw calls";
    for (frame_rate_counter* fps : w.find_components<frame_rate_counter>()) fps->extra_text = counter;
}

void web_app::set_render_scale(float scale) {
    impl_->options.render_scale = std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.0f) : 1.0f;
    // The page's own choice is kept as it is: the governor no longer shrinks the canvas.
    impl_->governor.set_canvas_floor(1.0f);
    impl_->resize();
}
std::vector<std::string> web_app::texts_past_the_edges() {
    std::vector<std::string> out;
    impl& s = *impl_;
    if (!s.last_frame || !s.renderer) return out;
    std::vector<glyph_quad> quads;
    const float w = static_cast<float>(s.pixel_w), h = static_cast<float>(s.pixel_h);
    for (const ui_item& item : s.last_frame->ui.items) {
        if (item.type != ui_item::kind::text || item.clipped || item.text.empty()) continue;
        quads.clear();
        s.renderer->font().layout(item, quads);
        if (quads.empty()) continue;
        vec2 lo = quads.front().min, hi = quads.front().max;
        for (const glyph_quad& q : quads) {
            lo = glm::min(lo, q.min);
            hi = glm::max(hi, q.max);
        }
        // Half a pixel of slack for the glyphs' own rounding.
        if (lo.x >= -0.5f && lo.y >= -0.5f && hi.x <= w + 0.5f && hi.y <= h + 0.5f) continue;
        out.push_back("\"" + item.text + "\" at " + std::to_string(lo.x) + "," + std::to_string(lo.y) +
                      " to " + std::to_string(hi.x) + "," + std::to_string(hi.y) + " on " +
                      std::to_string(s.pixel_w) + "x" + std::to_string(s.pixel_h));
    }
    return out;
}

float web_app::render_scale() const {
    return impl_->options.render_scale * impl_->canvas_scale;
}
float web_app::pixel_ratio() const {
    return impl_->ratio;
}
int web_app::width() const {
    return impl_->pixel_w;
}
int web_app::height() const {
    return impl_->pixel_h;
}
const frame_statistics& web_app::stats() const {
    return impl_->stats;
}
activity web_app::current_activity() const {
    return impl_->act;
}

}  // namespace engine::platform

// The page's "tap to play" overlay calls this from inside its own tap handler.
extern "C" EMSCRIPTEN_KEEPALIVE void starward_gesture() {
    if (engine::platform::active) engine::platform::active->gesture(false);
}
