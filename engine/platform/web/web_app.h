// The browser front end: the page's canvas with a WebGL 2 context, touch, mouse,
// keyboard and Gamepad API input fed into a world's input state, focus and page-visibility
// changes, and the world's current scene drawn with the renderer the desktop uses
// (engine/platform/gl). The browser owns the frame loop: the entry point's frame callback
// calls pump_events, advances the world and calls render.
//
//     engine::platform::web_app app({});
//     app.on_activity_changed = [&](engine::platform::activity a) { /* pause, silence */ };
//     app.on_release = [&] { run_a_frame_now(); };  // inside the tap's own event handler
//
// The canvas's drawing buffer follows its CSS size times the device pixel ratio, capped at
// max_pixel_ratio (fill rate is what limits a phone), times the render scale. The render
// scale adapts: where frames miss their budget with the 3D scene at its lowest resolution,
// the resolution governor shrinks the whole canvas in steps (down to half) and grows it back
// when there is room again. set_render_scale fixes it instead (the page's ?scale=).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/contract.h"

namespace engine {
class world;
}

namespace engine::platform {

struct web_options {
    window_options window;
    std::string canvas = "#canvas";  // CSS selector of the page's canvas
    float max_pixel_ratio = 2.0f;
    float render_scale = 1.0f;  // a fixed factor on the drawing buffer's size (0.25 .. 1)
};

class web_app {
public:
    // Creates the WebGL 2 context on the canvas, compiles the shaders, loads the font and
    // registers the event handlers. Throws platform_error when any of it is impossible.
    explicit web_app(const web_options& options);
    ~web_app();
    web_app(const web_app&) = delete;
    web_app& operator=(const web_app&) = delete;

    // Moves the events queued since the last frame into the world's input state (call
    // before world.advance), polls the gamepads and keeps world.screen_size() equal to the
    // drawing buffer's size.
    void pump_events(world& w);
    void render(world& w);

    // A fixed render scale (0.25 .. 1); the governor leaves the canvas's size alone from then on.
    void set_render_scale(float scale);
    float render_scale() const;  // in use: the fixed one times the governor's canvas scale
    float pixel_ratio() const;   // drawing-buffer pixels per CSS pixel in use
    int width() const;           // drawing buffer size in pixels
    int height() const;
    const frame_statistics& stats() const;
    activity current_activity() const;
    // The texts of the last drawn frame whose glyphs reach past the drawing buffer's edges
    // (cut off on screen), each with the glyphs' box in pixels; for the page's tests. Texts
    // clipped by a scroll view are left out: their clipping is meant.
    std::vector<std::string> texts_past_the_edges();

    // Focus or visibility changed (a hidden page, another tab, another window).
    std::function<void(activity)> on_activity_changed;
    // A pointer or key was released, called from inside the browser's event handler:
    // running a frame here lets what the release does (a button's click opening a web page,
    // starting the sound) happen within the user's gesture, which popup blockers and
    // autoplay rules require.
    std::function<void()> on_release;
    // The first tap, click or key press of the page, inside its event handler.
    std::function<void()> on_first_gesture;

    struct impl;

private:
    std::unique_ptr<impl> impl_;
};

// Asks for fullscreen and a landscape orientation lock where the browser allows them;
// must be called inside a user gesture's event handler.
void request_fullscreen_landscape();

}  // namespace engine::platform
