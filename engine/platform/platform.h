// The desktop front end: a window (or an offscreen surface for headless screenshots) with
// an OpenGL 3.3 core context, keyboard, mouse, touch and gamepad events fed into a world's
// input state, and the world's current scene drawn and presented. The app owns the frame
// loop:
//
//     engine::platform::sdl_app app({.title = "Starward"});
//     app.on_focus_changed = [&](bool focused) { /* pause or resume the sound */ };
//     while (app.pump_events(world)) {
//         world.advance(dt);
//         app.render(world);
//     }
//     app.save_screenshot("shot.png");
//
// Nothing here exposes SDL or GL; a browser backend provides the same class.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace engine {
class world;
}

namespace engine::platform {

// Failures of the window system, the GL context, shaders, the font or file writing; the
// message says what failed and, where it can, what to do about it.
class platform_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct window_options {
    std::string title = "Starward";
    int width = 1280;  // window size in screen units; the drawable may be larger (HiDPI)
    int height = 720;
    bool fullscreen = false;
    // No visible window: SDL's offscreen driver (CI, --headless --screenshot).
    bool offscreen = false;
    bool vsync = true;
    // Multisampled 3D scene: 0 or 1 turns it off. Always off on software GL (llvmpipe),
    // where resolving the samples would cost more than drawing the frame.
    int msaa_samples = 4;
    // TrueType font for widget text; empty: DejaVu Sans at its Debian path.
    std::string font_path;
    // Gamepad buttons (SDL game controller names: "a", "b", "x", "y", "back", "start",
    // "leftshoulder", "rightshoulder", "dpup", ..., and the triggers "lefttrigger",
    // "righttrigger") and the keys they hold down. The left stick always drives the
    // "Horizontal" and "Vertical" axes.
    std::map<std::string, std::string> gamepad_keys = {
        {"a", "space"},        {"righttrigger", "space"}, {"b", "left shift"}, {"lefttrigger", "left shift"},
        {"leftshoulder", "e"}, {"rightshoulder", "r"},    {"start", "escape"}, {"back", "escape"},
        {"dpup", "up"},        {"dpdown", "down"},        {"dpleft", "left"},  {"dpright", "right"},
    };
};

// Numbers about the last rendered frame, for the frame-rate overlay and the benchmark.
struct frame_statistics {
    int draw_calls = 0;
    long long triangles = 0;
    int batches = 0;    // instanced mesh batches
    int instances = 0;  // meshes drawn
    int culled = 0;     // meshes outside the view, not drawn
    int particles = 0;
    int ui_items = 0;
    double cpu_ms = 0;  // time on the calling thread: scene extraction and GL submission
};

class sdl_app {
public:
    // Opens the window and the GL context, compiles the shaders, loads the font. Throws
    // platform_error when any of it is impossible.
    explicit sdl_app(const window_options& options = {});
    ~sdl_app();
    sdl_app(const sdl_app&) = delete;
    sdl_app& operator=(const sdl_app&) = delete;

    // Moves the pending events into the world's input state (call before world.advance),
    // keeps world.screen_size() equal to the drawable size, toggles fullscreen on F11 and
    // reports focus changes. A closed window asks the world to quit and returns false.
    bool pump_events(world& w);
    // Draws the world's current scene (main camera, meshes, sky, particles, widgets) and
    // shows it.
    void render(world& w);
    // Writes the last rendered frame as a PNG. Throws platform_error if nothing was rendered
    // yet or the file cannot be written.
    void save_screenshot(const std::string& path) const;

    void set_fullscreen(bool on);
    bool fullscreen() const;
    int width() const;  // drawable size in pixels
    int height() const;
    const frame_statistics& stats() const;

    // The window was closed (pump_events returned false).
    bool close_requested() const;

    // false when the window loses focus or the app goes to the background, true when it
    // comes back (the game pauses and resumes its sound here).
    std::function<void(bool focused)> on_focus_changed;

private:
    struct impl;
    std::unique_ptr<impl> impl_;
};

}  // namespace engine::platform
