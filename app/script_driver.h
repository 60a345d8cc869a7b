// Drives a run from an input script or a recording: applies each action before the frame
// it falls in and hands out the recorded frame lengths in turn.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/script/input_script.h"

namespace engine {
class world;
}

namespace starward {

class frontend;
class recorder;

class script_driver {
public:
    // Reads the script; throws with the file, line and problem in the message. A "load" of a
    // scene not in `scenes` is a malformed line.
    void load(const std::string& path, const std::vector<std::string>& scenes);
    // Applies every action due by `elapsed` unscaled seconds; those that do not feed the
    // input state go to `rec` as they are (the others are recorded as their raw events).
    // An action naming an object, component, operation or scene that is not there throws
    // engine::script_error naming the file and the line.
    void apply_due(engine::world& w, frontend& fe, double elapsed, recorder* rec);
    // The next recorded frame length, while there is one.
    std::optional<float> next_frame_length();
    bool frame_lengths_used_up() const { return next_frame_ >= script_.frame_lengths.size(); }

private:
    std::string path_;
    engine::input_script script_;
    std::size_t next_action_ = 0;
    std::size_t next_frame_ = 0;
};

// Applies one scripted action to the world; throws engine::script_error (naming `file` and
// the action's line) for a name that is not there.
void apply_action(engine::world& w, frontend& fe, const engine::script_action& a, recorder* rec,
                  const std::string& file = "");

}  // namespace starward
