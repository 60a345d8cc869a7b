// What every platform backend (engine/platform/sdl on the desktop, engine/platform/web
// in the browser) offers the app, with no SDL, GL or browser type in it: the options of
// the window or canvas, the numbers about a rendered frame, the error type, and the
// activity changes (focus, visibility) the game reacts to.
#pragma once
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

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
    // Off: the renderer drops the mesh library's copy of a mesh's vertices once they are on
    // the GPU, for a process whose only renderer is this window's (the game's window).
    bool keep_mesh_copies = true;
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

// Why the app became inactive or active again. A hidden page or a minimised window is
// also unfocused; the game pauses the match and goes silent on either.
struct activity {
    bool focused = true;  // has the keyboard / is the front window or tab
    bool visible = true;  // is on screen at all (a hidden tab, a minimised window: false)
};

}  // namespace engine::platform
