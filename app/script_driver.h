// Drives a run from an input script or a recording: applies each action before the frame
// it falls in and hands out the recorded frame lengths in turn.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "engine/script/input_script.h"

namespace engine {
class world;
}

namespace starward {

class frontend;
class recorder;

class script_driver {
public:
    // Reads the script; throws with the file, line and problem in the message.
    void load(const std::string& path);
    // Applies every action due by `elapsed` unscaled seconds; those that do not feed the
    // input state go to `rec` as they are (the others are recorded as their raw events).
    void apply_due(engine::world& w, frontend& fe, double elapsed, recorder* rec);
    // The next recorded frame length, while there is one.
    std::optional<float> next_frame_length();
    bool frame_lengths_used_up() const { return next_frame_ >= script_.frame_lengths.size(); }

private:
    engine::input_script script_;
    std::size_t next_action_ = 0;
    std::size_t next_frame_ = 0;
};

// Applies one scripted action to the world.
void apply_action(engine::world& w, frontend& fe, const engine::script_action& a, recorder* rec);

}  // namespace starward
