// Adaptive resolution: picks the fraction of the output size at which the 3D scene is
// drawn so that frames keep to their budget (the display's refresh interval, or 1/60 s).
// The backend feeds it the length of every frame and hands the scale to the renderer; the
// widgets are always drawn at full size. No clock or GL in here: tests feed frame times.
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
        float hitch = 0.25f;  // longer frames (loads, a window drag) are not counted
    };

    resolution_governor() : resolution_governor(settings{}) {}
    explicit resolution_governor(const settings& s);

    // One frame took this long (seconds); returns the scale for the frames from now on.
    float on_frame(float seconds);
    float scale() const { return scale_; }
    // Back to full size with a fresh history (the setting went off, the budget changed).
    void reset();
    void set_budget(float seconds);
    const settings& config() const { return settings_; }

private:
    void decide(float average);

    settings settings_;
    float scale_ = 1.0f;
    float sum_ = 0.0f;
    int frames_ = 0;
    float held_for_ = 0.0f;    // seconds at the budget without headroom or misses
    float probe_wait_ = 0.0f;  // seconds to hold before the next step up
    bool probing_ = false;     // the last change was a step up without seen headroom
};

}  // namespace engine::platform
