// What the runner needs from the outside world: a window with rendering and sound, or
// nothing at all (headless). Scripted widget presses go through here too, since they
// need the widgets' screen positions.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace engine {
class key_value_store;
class world;
}  // namespace engine

namespace starward {

struct run_options;

class frontend {
public:
    virtual ~frontend() = default;
    // Opens the window / devices and installs the world's backends; false with a reason.
    virtual bool open(engine::world& w, std::string& problem) = 0;
    // Feeds this frame's platform events into the world's input state.
    virtual void poll(engine::world& w) = 0;
    // Blocks until the next frame is due; returns the frame's length in seconds.
    virtual float wait_for_frame() = 0;
    virtual void present(engine::world& w) = 0;
    virtual bool close_requested() const = 0;
    virtual bool screenshot(engine::world& w, const std::string& path, std::string& problem) = 0;
    virtual void close(engine::world& w) = 0;

    // Scripted input on widgets found by object name; empty, or what is wrong (no such
    // widget, a button that is not down).
    std::string press_widget(engine::world& w, const std::string& name, const std::string& action);
    std::string scroll_widget(engine::world& w, const std::string& name, float value);
    void set_joystick(engine::world& w, float h, float v);
};

std::unique_ptr<frontend> make_frontend(const run_options& options);

// The desktop window's focus callback: the sound pauses while the window is away, and the
// input tells a match to open its pause panel (menus only go quiet).
void on_window_focus(engine::world& w, bool focused);

// The platform's saved progress: SQLite in the save directory on the desktop (`dir` is set
// to it), the browser's own storage on the page. Never fails: problems go to `report`.
std::unique_ptr<engine::key_value_store> open_platform_save(const run_options& options,
                                                            std::filesystem::path& dir,
                                                            std::function<void(const std::string&)> report);
// Writes what is pending before the save goes.
void close_platform_save(engine::key_value_store& save);

}  // namespace starward
