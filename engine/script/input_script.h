// Timed input scripts: one action per line, "#" starts a comment, T is unscaled seconds
// since the start of the run.
//
//   T key NAME down|up          T button OBJECT down|up|click    T joystick H V
//   T scroll OBJECT VALUE       T call COMPONENT_TYPE OPERATION  T load SCENE
//   T bot on|off                T focus on|off (the window gained or lost it)
//   T quit
//
// Recordings add the raw input events, "T pointer ID down|move X Y", "T pointer ID up" and
// "T axis NAME VALUE", and "frame DT", the length of each frame in order, so that a run
// can be replayed frame for frame. A key NAME is written as the platform reports it and
// may hold blanks and "#": "3.5 key left shift down", "1 key keypad # up".
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct script_action {
    enum class kind { key, button, joystick, scroll, call, load, bot, quit, pointer, axis, focus };
    double time = 0;
    kind what = kind::quit;
    std::string target;    // key name, object name, component type, scene name
    std::string argument;  // down/up/click, operation name, on/off
    float x = 0, y = 0;    // joystick deflection, scroll value, pointer position, axis value
    int pointer_id = 0;
    int line = 0;
};

struct input_script {
    std::vector<script_action> actions;  // sorted by time, file order kept for equal times
    std::vector<float> frame_lengths;    // from a recording; empty otherwise
};

// "line 7: no scene named \"hangr\"", or with the file: "run.txt: line 7: ...".
class script_error : public std::runtime_error {
public:
    script_error(int line, const std::string& problem) : script_error("", line, problem) {}
    script_error(const std::string& file, int line, const std::string& problem)
        : std::runtime_error((file.empty() ? "" : file + ": ") + "line " + std::to_string(line) + ": " +
                             problem),
          line_(line),
          problem_(problem) {}
    int line() const { return line_; }
    const std::string& problem() const { return problem_; }

private:
    int line_;
    std::string problem_;
};

// Parses a whole script; the first malformed line throws script_error with its number.
// With `scenes`, a "load" of a scene not in the list is malformed too.
input_script parse_input_script(std::string_view text, const std::vector<std::string>* scenes = nullptr);
// Reads and parses a file; a file that cannot be read throws std::runtime_error.
input_script load_input_script(const std::string& path, const std::vector<std::string>* scenes = nullptr);

// One action as a script line (the recorder writes these).
std::string format_action(const script_action& a);

}  // namespace engine
