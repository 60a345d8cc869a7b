#include "engine/platform/gl/resolution_governor.h"

#include <algorithm>
#include <cmath>

namespace engine::platform {

resolution_governor::resolution_governor(const settings& s) : settings_(s) {
    reset();
}

void resolution_governor::reset() {
    scale_ = 1.0f;
    sum_ = 0.0f;
    frames_ = 0;
    held_for_ = 0.0f;
    probe_wait_ = settings_.probe_after;
    probing_ = false;
}

void resolution_governor::set_budget(float seconds) {
    if (seconds > 0 && std::abs(seconds - settings_.budget) > 1e-6f) {
        settings_.budget = seconds;
        reset();
    }
}

float resolution_governor::on_frame(float seconds) {
    if (!(seconds > 0) || seconds > settings_.hitch) return scale_;
    sum_ += seconds;
    if (++frames_ >= settings_.window) {
        const float average = sum_ / static_cast<float>(frames_);
        sum_ = 0.0f;
        frames_ = 0;
        decide(average);
    }
    return scale_;
}

void resolution_governor::decide(float average) {
    const float budget = settings_.budget;
    const float window_seconds = average * static_cast<float>(settings_.window);
    // The cost of a frame grows with the pixels drawn, the square of the scale: aim at the
    // scale whose pixels fit the budget, and move there a step at a time.
    const float fitting = scale_ * std::sqrt(budget / average);
    if (average > budget * settings_.too_slow) {
        if (probing_) probe_wait_ = std::min(probe_wait_ * 2.0f, settings_.longest_probe_wait);
        probing_ = false;
        held_for_ = 0.0f;
        scale_ = std::max(settings_.min_scale, scale_ - std::min(settings_.step, scale_ - fitting));
        return;
    }
    if (average < budget * settings_.headroom) {
        // Headroom seen (vsync off, or a refresh slower than the budget): up towards what fits
        // with a margin, at half a step so that it settles rather than overshoots.
        probing_ = false;
        held_for_ = 0.0f;
        const float target = std::min(1.0f, fitting * std::sqrt(settings_.headroom));
        if (target > scale_) scale_ = std::min(target, scale_ + settings_.step * 0.5f);
        return;
    }
    // At the budget: under vsync the frame time says nothing about spare time, so after
    // holding for a while try one step up; a step that fails doubles the wait for the next.
    if (probing_) probe_wait_ = settings_.probe_after;  // the last step up held
    probing_ = false;
    if (scale_ >= 1.0f) return;
    held_for_ += window_seconds;
    if (held_for_ >= probe_wait_) {
        held_for_ = 0.0f;
        probing_ = true;
        scale_ = std::min(1.0f, scale_ + settings_.step);
    }
}

}  // namespace engine::platform
