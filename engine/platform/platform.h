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
#include <memory>
#include <string>

#include "engine/platform/contract.h"

namespace engine {
class world;
}

namespace engine::platform {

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
