// Adaptive resolution: picks the fraction of the output size at which the 3D scene is
// drawn so that frames keep to their budget (the display's refresh interval, or 1/60 s).
// The backend feeds it the length of every frame and hands the scale to the renderer; the
// widgets are drawn at the output's size. No clock or GL in here: tests feed frame times.
//
// Where even the scene at its floor misses (the browser on a slow or software GPU, whose
// full-size passes, the composite and the widgets, cost more than the budget by themselves),
// a second stage may shrink the output itself: the canvas scale, in steps down to a floor.
// The two form one ladder: lowering takes the scene to its floor first, then the canvas;
// raising gives the canvas back first, then the scene. The canvas stage is off (its floor
// 1) unless the backend asks for it, as the desktop does not.
#pragma once

namespace engine::platform {

class resolution_governor {
public:
    struct settings {
        float budget = 1.0f / 60.0f;  // seconds a frame may take
        float min_scale = 0.5f;
        float step = 0.05f;        // the most the scale moves at one decision
        int window = 12;           // frames averaged for one decision
        float too_slow = 1.08f;    // an average above budget times this lowers the scale
        float headroom = 0.85f;    // one below budget times this raises it
        float probe_after = 2.0f;  // seconds held at the budget (vsync) before trying a step up
        float longest_probe_wait = 32.0f;
        float hitch = 0.25f;  // longer frames (loads, a window drag) are not counted...
        // ...unless this many come in a row (0: never): then they are the machine's pace,
        // counted as hitch long each. Off unless set.
        int hitch_run = 0;
        // A window also ends once its frames add up to this many seconds (at least two
        // frames), so that very slow frames decide sooner. Off unless set.
        float window_limit = 1e30f;
        // An average above budget times this is far too slow: the scale goes straight to what
        // fits (down to the floors) instead of a step at a time. Off unless set.
        float far_miss = 1e30f;
        // The canvas stage: its floor (1 = off), its step, and the seconds of headroom seen
        // before it grows a step (a change resizes the canvas and every render target, so it
        // moves on a grid of steps and more slowly than the scene).
        float canvas_floor = 1.0f;
        float canvas_step = 0.125f;
        float canvas_raise_after = 3.0f;
    };

    resolution_governor() : resolution_governor(settings{}) {}
    explicit resolution_governor(const settings& s);

    // One frame took this long (seconds); returns the scene's scale for the frames from now on.
    float on_frame(float seconds);
    float scale() const { return scale_; }
    // The output's scale (1 unless the canvas stage is on and frames miss at the scene's floor).
    float canvas_scale() const { return canvas_; }
    // Back to full size with a fresh history (the setting went off, the budget changed).
    void reset();
    void set_budget(float seconds);
    // Turns the canvas stage on (floor < 1) or off (1: the canvas goes back to full size).
    void set_canvas_floor(float floor);
    const settings& config() const { return settings_; }

private:
    void decide(float average, int frames);
    void lower(float average);
    void raise(float average, float window_seconds);
    void set_canvas(float c);

    settings settings_;
    float scale_ = 1.0f;
    float canvas_ = 1.0f;
    float sum_ = 0.0f;
    int frames_ = 0;
    int settle_ = 0;           // frames not counted after a canvas change (its resize)
    int hitches_ = 0;          // frames over the hitch length in a row
    float held_for_ = 0.0f;    // seconds at the budget without headroom or misses
    float roomy_for_ = 0.0f;   // seconds with headroom while the canvas is below full size
    float probe_wait_ = 0.0f;  // seconds to hold before the next step up
    bool probing_ = false;     // the last change was a step up without seen headroom
};

}  // namespace engine::platform
