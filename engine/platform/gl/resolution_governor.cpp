#include "engine/platform/gl/resolution_governor.h"

#include <algorithm>
#include <cmath>

namespace engine::platform {

resolution_governor::resolution_governor(const settings& s) : settings_(s) {
    settings_.canvas_floor = std::clamp(settings_.canvas_floor, 0.1f, 1.0f);
    reset();
}

void resolution_governor::reset() {
    scale_ = 1.0f;
    canvas_ = 1.0f;
    sum_ = 0.0f;
    frames_ = 0;
    settle_ = 0;
    hitches_ = 0;
    held_for_ = 0.0f;
    roomy_for_ = 0.0f;
    probe_wait_ = settings_.probe_after;
    probing_ = false;
}

void resolution_governor::set_budget(float seconds) {
    if (seconds > 0 && std::abs(seconds - settings_.budget) > 1e-6f) {
        settings_.budget = seconds;
        reset();
    }
}

void resolution_governor::set_canvas_floor(float floor) {
    settings_.canvas_floor = std::isfinite(floor) ? std::clamp(floor, 0.1f, 1.0f) : 1.0f;
    if (canvas_ < settings_.canvas_floor) set_canvas(settings_.canvas_floor);
    sum_ = 0.0f;  // the frames so far were measured under the old rule
    frames_ = 0;
}

void resolution_governor::set_canvas(float c) {
    if (c == canvas_) return;
    canvas_ = c;
    // The frames of the resize and right after it say little about the new size.
    sum_ = 0.0f;
    frames_ = 0;
    settle_ = 3;
    roomy_for_ = 0.0f;
    held_for_ = 0.0f;
}

float resolution_governor::on_frame(float seconds) {
    if (!(seconds > 0)) return scale_;
    if (seconds > settings_.hitch) {
        if (settings_.hitch_run <= 0 || ++hitches_ < settings_.hitch_run) return scale_;
        seconds = settings_.hitch;  // a run of them: this is how slow frames are here
    } else {
        hitches_ = 0;
    }
    if (settle_ > 0) {
        --settle_;
        return scale_;
    }
    sum_ += seconds;
    if (++frames_ >= settings_.window || (frames_ >= 2 && sum_ >= settings_.window_limit)) {
        const float average = sum_ / static_cast<float>(frames_);
        const int frames = frames_;
        sum_ = 0.0f;
        frames_ = 0;
        decide(average, frames);
    }
    return scale_;
}

void resolution_governor::decide(float average, int frames) {
    const float budget = settings_.budget;
    const float window_seconds = average * static_cast<float>(frames);
    if (average > budget * settings_.too_slow) {
        if (probing_) probe_wait_ = std::min(probe_wait_ * 2.0f, settings_.longest_probe_wait);
        probing_ = false;
        held_for_ = 0.0f;
        roomy_for_ = 0.0f;
        lower(average);
        return;
    }
    if (average < budget * settings_.headroom) {
        raise(average, window_seconds);
        return;
    }
    // At the budget: under vsync the frame time says nothing about spare time, so after
    // holding for a while try one step up (the canvas's first); a step that fails doubles
    // the wait for the next.
    if (probing_) probe_wait_ = settings_.probe_after;  // the last step up held
    probing_ = false;
    roomy_for_ = 0.0f;
    if (scale_ >= 1.0f && canvas_ >= 1.0f) return;
    held_for_ += window_seconds;
    if (held_for_ >= probe_wait_) {
        held_for_ = 0.0f;
        probing_ = true;
        if (canvas_ < 1.0f)
            set_canvas(std::min(1.0f, canvas_ + settings_.canvas_step));
        else
            scale_ = std::min(1.0f, scale_ + settings_.step);
    }
}

void resolution_governor::lower(float average) {
    const float budget = settings_.budget;
    // The cost of a frame grows with the pixels drawn, the square of the scale: aim at the
    // scale whose pixels fit the budget, and move there a step at a time (or at once when
    // far too slow).
    const float fitting = scale_ * std::sqrt(budget / average);
    const bool far = average > budget * settings_.far_miss;
    if (scale_ > settings_.min_scale) {
        const float down = far ? scale_ - fitting : std::min(settings_.step, scale_ - fitting);
        scale_ = std::max(settings_.min_scale, scale_ - down);
        // The part of a far miss that the scene's floor cannot take is the canvas's.
        if (!far || fitting >= settings_.min_scale) return;
    } else if (!far) {
        set_canvas(std::max(settings_.canvas_floor, canvas_ - settings_.canvas_step));
        return;
    }
    if (canvas_ <= settings_.canvas_floor) return;
    // Far too slow at the scene's floor: the canvas goes straight to the step of its grid
    // whose pixels fit, which, as the full-size passes are only part of a frame, is at least
    // enough.
    const float target = canvas_ * std::min(1.0f, fitting / settings_.min_scale);
    const float steps = std::ceil((1.0f - target) / settings_.canvas_step - 1e-4f);
    const float on_grid = 1.0f - std::max(1.0f, steps) * settings_.canvas_step;
    set_canvas(std::max(settings_.canvas_floor, std::min(canvas_ - settings_.canvas_step, on_grid)));
}

void resolution_governor::raise(float average, float window_seconds) {
    const float budget = settings_.budget;
    // Headroom seen (vsync off, or a refresh slower than the budget).
    probing_ = false;
    held_for_ = 0.0f;
    if (canvas_ < 1.0f) {
        // The canvas grows back first, a step at a time, once headroom has lasted and the
        // step's extra pixels (counted as if the whole frame grew with them) still fit.
        roomy_for_ += window_seconds;
        const float up = std::min(1.0f, canvas_ + settings_.canvas_step);
        const float grown = average * (up / canvas_) * (up / canvas_);
        if (roomy_for_ >= settings_.canvas_raise_after && grown < budget) set_canvas(up);
        return;
    }
    // The scene: up towards what fits with a margin, at half a step so that it settles
    // rather than overshoots.
    const float fitting = scale_ * std::sqrt(budget / average);
    const float target = std::min(1.0f, fitting * std::sqrt(settings_.headroom));
    if (target > scale_) scale_ = std::min(target, scale_ + settings_.step * 0.5f);
}

}  // namespace engine::platform
