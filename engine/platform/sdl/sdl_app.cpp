// sdl_app on SDL2: window, GL context, event pump, presentation and screenshots.
#include <SDL2/SDL.h>
#include <malloc.h>
#include <stb_image_write.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/gl/gl_renderer.h"
#include "engine/platform/gl/resolution_governor.h"
#include "engine/platform/platform.h"
#include "engine/platform/sdl/sdl_input.h"
#include "engine/render/render_frame.h"
#include "engine/store/store.h"
#include "engine/widgets/widgets.h"

namespace engine::platform {

namespace {
// The same mask is used to start and to quit, because SDL counts the users of each subsystem.
constexpr Uint32 subsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
// 1: the 3D scene is always drawn at the window's full resolution.
constexpr const char* full_resolution_key = "full_resolution";

// STARWARD_WINDOW=WIDTHxHEIGHT opens the window at that size (benchmarks, odd screens).
void window_size_from_environment(window_options& o) {
    const char* size = std::getenv("STARWARD_WINDOW");
    if (!size) return;
    int w = 0, h = 0;
    char end = 0;
    // The trailing %c catches leftovers: "1280x720" converts two fields and passes, "1280x720p"
    // converts three and "1280" only one, so both are refused. Each side may be 1 to 16384.
    if (std::sscanf(size, "%dx%d%c", &w, &h, &end) != 2 || w < 1 || h < 1 || w > 16384 || h > 16384)
        throw platform_error(std::string("STARWARD_WINDOW is \"") + size + "\", not WIDTHxHEIGHT in pixels");
    // The options change only after the whole value has passed; a bad one throws and leaves them
    // untouched.
    o.width = w;
    o.height = h;
}
}  // namespace

// Holds the SDL handles, the renderer and the per-frame state. The flags and null pointers record
// how far open() got, and the destructor undoes just that part.
struct sdl_app::impl {
    explicit impl(const window_options& o) : options(o), input(o.gamepad_keys) {}
    ~impl() {
        // The report reads its figures from the renderer, so it comes before the reset.
        if (renderer && std::getenv("STARWARD_MEMORY_REPORT")) report_memory();
        // Anything the renderer frees through GL needs its context, so it goes before the context,
        // and the context before the window.
        renderer.reset();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (gamepads) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        if (video) SDL_QuitSubSystem(subsystems);
    }

    void open();
    // STARWARD_MEMORY_REPORT set: one line on stderr at exit with what the renderer held in
    // GL memory by part, the mesh library's CPU copies of vertices, and the objects of the
    // last drawn scene (the memory benchmark).
    void report_memory() const {
        const gpu_memory m = renderer->memory();
        auto mib = [](std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); };
        std::fprintf(
            stderr,
            "memory gl_targets_mib %.2f sky_mib %.2f font_mib %.2f meshes_mib %.2f textures_mib %.2f "
            "gl_total_mib %.2f mesh_copies_mib %.2f objects %zu scene_scale %.2f\n",
            mib(m.targets), mib(m.sky), mib(m.font), mib(m.meshes), mib(m.textures), mib(m.total()),
            mib(mesh_library::cpu_bytes()), objects, static_cast<double>(renderer->scene_scale()));
        // Where the process's memory lies (Linux): anonymous (the game's heap and the GL
        // driver's buffers and compiled programs), file-backed (mostly the driver's code:
        // Mesa and LLVM), and the malloc heap in use.
        if (FILE* status = std::fopen("/proc/self/status", "r")) {
            char line[256];
            long anon = -1, file = -1;
            // Each line is tried against both patterns, and one that does not match leaves the
            // values alone. A field that is not found stays -1 kB and prints as -0.0.
            while (std::fgets(line, sizeof line, status)) {
                std::sscanf(line, "RssAnon: %ld kB", &anon);
                std::sscanf(line, "RssFile: %ld kB", &file);
            }
            std::fclose(status);
            // glibc counts large blocks that it maps directly in hblkhd and not in uordblks, so
            // the heap in use is the sum of both.
            const struct mallinfo2 heap = mallinfo2();
            std::fprintf(stderr,
                         "memory at exit: rss_anon_mib %.1f rss_file_mib %.1f malloc_in_use_mib %.1f\n",
                         static_cast<double>(anon) / 1024.0, static_cast<double>(file) / 1024.0,
                         mib(heap.uordblks + heap.hblkhd));
        }
    }
    // Size in screen units, the measure mouse events use. On a high-DPI display it is smaller than
    // the drawable size in pixels.
    vec2 window_size() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }
    vec2 drawable_size() const {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }
    // All focus events end here. Minimizing can arrive as two events, and the early return makes
    // the callback run once per real change. Held input is released before the callback, since the
    // matching key-up events may go to another window. The callback may be empty, and calling an
    // empty std::function would throw.
    void set_focus(bool now, std::function<void(bool)>& callback, input_state& in) {
        if (now == focused) return;
        focused = now;
        if (!now) input.release_all(in);
        if (callback) callback(now);
    }

    window_options options;
    bool video = false, gamepads = false;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<gl_renderer> renderer;
    frame_extractor extractor;
    sdl_input_router input;
    frame_statistics stats;
    bool rendered = false;
    std::size_t objects = 0;  // in the last drawn scene
    // A window on a display adapts the scene's resolution; the offscreen surface of
    // headless screenshots draws at full size.
    bool adaptive = false;
    bool warned_full_resolution = false;
    resolution_governor governor;
    // The default value, the clock's epoch, stands for "no frame yet" and is tested in render().
    std::chrono::steady_clock::time_point last_render{};
    // Starts true, so a focus event at start-up causes no callback.
    bool focused = true;
    bool closed = false;
};

// The order matters: hints before the video system starts, GL attributes before the window, the
// window before the context, and a current context before the renderer. Each handle or flag is
// stored as soon as its step succeeds, for the destructor.
void sdl_app::impl::open() {
    window_size_from_environment(options);
    // Override priority is needed to win over an SDL_VIDEODRIVER set in the environment; a hint of
    // normal priority would lose to it.
    if (options.offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    // Fingers are handled as fingers; no mouse events made up from them, and the reverse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(subsystems) != 0)
        throw platform_error(std::string("cannot start the video system: ") + SDL_GetError() +
                             " (without a display, run headless: SDL_VIDEODRIVER=offscreen)");
    video = true;
    // Without gamepad support the game still runs on keyboard, mouse and touch.
    gamepads = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;

    // SDL reads these attributes when it creates the window and the context; set later they would
    // have no effect on them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The scene has its own depth buffer; the window only receives the finished image.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A caller's size of 0 or less is raised to 1.
    window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              std::max(options.width, 1), std::max(options.height, 1), flags);
    if (!window) throw platform_error(std::string("cannot open a window: ") + SDL_GetError());
    context = SDL_GL_CreateContext(window);
    if (!context)
        throw platform_error(
            std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError() +
            " (the game needs OpenGL 3.3; on a machine without a GPU, Mesa's llvmpipe provides it)");
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    adaptive = !options.offscreen;
    SDL_DisplayMode mode{};
    // A refresh rate of 0 means SDL does not know it, and the governor then keeps the budget it
    // has. At 60 Hz the budget is 1/60 s, about 16.7 ms.
    if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0)
        governor.set_budget(1.0f / static_cast<float>(mode.refresh_rate));
    renderer = std::make_unique<gl_renderer>(options.font_path, options.msaa_samples);
    // A window shows its first screen as early as it can; headless screenshots are of
    // whole frames from the first.
    renderer->set_staged_start(!options.offscreen);
    renderer->set_drop_mesh_copies(!options.keep_mesh_copies);
}

sdl_app::sdl_app(const window_options& options) : impl_(std::make_unique<impl>(options)) {
    // impl_ is already built at this point, so when open() throws, the impl destructor still runs
    // and closes whatever was opened.
    impl_->open();
}

// Defined here because unique_ptr can delete impl only where the struct is complete.
sdl_app::~sdl_app() = default;

// Empties the whole queue before returning. A close request is only noted in the loop and acted on
// after it, so events queued behind it still reach the input state.
bool sdl_app::pump_events(world& w) {
    impl& s = *impl_;
    input_state& in = w.input();
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        open = false;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED:
                        s.set_focus(false, on_focus_changed, in);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_RESTORED:
                        s.set_focus(true, on_focus_changed, in);
                        break;
                    default:
                        break;
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND:
            case SDL_APP_DIDENTERBACKGROUND:
                s.set_focus(false, on_focus_changed, in);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                s.set_focus(true, on_focus_changed, in);
                break;
            case SDL_KEYDOWN:
                // Key repeats are skipped, or holding F11 would flip the mode over and over. The
                // key is still passed on to the input state afterwards.
                if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) set_fullscreen(!fullscreen());
                s.input.handle(e, in, s.window_size(), s.drawable_size());
                break;
            default:
                // Both sizes are asked for at each event, because a resize earlier in the same
                // batch changes how positions map to pixels.
                s.input.handle(e, in, s.window_size(), s.drawable_size());
                break;
        }
    }
    // Set after the loop, so resizes handled in this batch are already included.
    w.set_screen_size(s.drawable_size());
    if (const auto shake = in.take_rumble(); shake.strength > 0.0f)
        s.input.rumble(shake.strength, shake.seconds);
    if (!open) {
        // This stays true for the app's lifetime, while the return value speaks only for the
        // events of this call.
        s.closed = true;
        w.quit();
    }
    return open;
}

void sdl_app::render(world& w) {
    impl& s = *impl_;
    const auto start = std::chrono::steady_clock::now();
    SDL_GL_MakeCurrent(s.window, s.context);
    // The offscreen surface does not read the setting and always counts as 1. On a window, 0 lets
    // the governor choose the scale.
    int full = s.adaptive ? w.store().read_int(full_resolution_key) : 1;
    if (full != 0 && full != 1) {
        // The stored value is not corrected, so it is read as 0 again on every frame; the flag
        // keeps the log to one line.
        if (!s.warned_full_resolution)
            w.log().write(std::string(full_resolution_key) + " is " + std::to_string(full) +
                          ", not 0 or 1: read as 0 (the scene's resolution adapts)");
        s.warned_full_resolution = true;
        full = 0;
    }
    // The first frame has no predecessor to measure from, so it only takes the governor's current
    // scale. Later, starts 16 ms apart feed it 0.016.
    if (full == 0) {
        // The length of the last frame, whole: the game's step and the drawing both count.
        if (s.last_render != std::chrono::steady_clock::time_point{})
            s.governor.on_frame(std::chrono::duration<float>(start - s.last_render).count());
        s.renderer->set_scene_scale(s.governor.scale());
    } else {
        s.governor.reset();
        s.renderer->set_scene_scale(1.0f);
    }
    // Updated in both modes. Otherwise the first adaptive frame after a spell at full resolution
    // would report that whole spell as one frame.
    s.last_render = start;
    // Kept for report_memory(), which runs in the destructor and has no world to ask.
    s.objects = w.objects().size();
    const vec2 size = s.drawable_size();
    const render_frame& frame = s.extractor.extract(w, size);
    const int width = static_cast<int>(size.x), height = static_cast<int>(size.y);
    s.renderer->draw(frame, width, height);
    s.renderer->present(width, height);
    // Taken before the buffer swap, so cpu_ms leaves out a wait for vsync there. The governor's
    // start-to-start time does include it.
    const auto end = std::chrono::steady_clock::now();

    frame_statistics& st = s.stats;
    st.draw_calls = s.renderer->counters().draw_calls;
    st.triangles = s.renderer->counters().triangles;
    st.batches = frame.counts.batches;
    st.instances = frame.counts.instances;
    st.culled = frame.counts.culled;
    st.particles = frame.counts.particles;
    st.ui_items = static_cast<int>(frame.ui.items.size());
    st.cpu_ms = std::chrono::duration<double, std::milli>(end - start).count();
    // The frame-rate overlay shows the draw calls on its second line.
    const std::string counter = std::to_string(st.draw_calls) + " draw calls";
    // This frame is already drawn, so the overlay shows the count of the frame before.
    for (frame_rate_counter* fps : w.find_components<frame_rate_counter>()) fps->extra_text = counter;
    SDL_GL_SwapWindow(s.window);
    s.rendered = true;
}

void sdl_app::save_screenshot(const std::string& path) const {
    if (!impl_->rendered) throw platform_error("no frame rendered yet, nothing to write to " + path);
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    int w = 0, h = 0;
    const std::vector<unsigned char> pixels = impl_->renderer->read_pixels(w, h);
    // The pixels are four bytes each in rows without padding, so the stride is w * 4: 5120 bytes
    // for a width of 1280. stb returns 0 on failure.
    if (!stbi_write_png(path.c_str(), w, h, 4, pixels.data(), w * 4))
        throw platform_error("cannot write the screenshot " + path);
}

void sdl_app::set_fullscreen(bool on) {
    if (on == fullscreen()) return;
    SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool sdl_app::fullscreen() const {
    // SDL is asked each time instead of keeping a flag here, so the answer follows the window's
    // real state.
    return (SDL_GetWindowFlags(impl_->window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

int sdl_app::width() const {
    return static_cast<int>(impl_->drawable_size().x);
}
int sdl_app::height() const {
    return static_cast<int>(impl_->drawable_size().y);
}
// The reference stays valid as long as the app, and its contents change with the next render().
const frame_statistics& sdl_app::stats() const {
    return impl_->stats;
}
bool sdl_app::close_requested() const {
    return impl_->closed;
}

}  // namespace engine::platform
