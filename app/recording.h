// Recordings: a run's raw inputs and frame lengths written as a replayable input script,
// with a header that holds the seed, the first scene and the prefs of the command line.
#pragma once
#include <fstream>
#include <string>

namespace engine {
struct input_event;
struct script_action;
}  // namespace engine

namespace starward {

struct run_options;

class recorder {
public:
    explicit recorder(std::ofstream out) : out_(std::move(out)) {}
    // The start of the run, so a replay from the same save starts where the recording did.
    void header(const run_options& opt);
    void action(const engine::script_action& a);
    // A raw input event as the script action that causes it, at `time` unscaled seconds.
    void event(double time, const engine::input_event& e);
    void frame(float dt);
    bool good() const { return bool(out_); }

private:
    std::ofstream out_;
};

// Reads the header of a recording into `opt`: "key=value" words of its first line and the
// prefs of the "# pref" lines after it. False with a message for a malformed header; a file
// without a header is left to the script reader.
bool read_recording_header(const std::string& path, run_options& opt, std::string& problem);

}  // namespace starward
