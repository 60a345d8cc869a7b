// Scripted widget input, shared by every frontend (desktop and browser).
#include "app/frontend.h"

#include "engine/core/world.h"
#include "engine/widgets/widget_system.h"

namespace starward {

namespace {
// Logs the missing widget system itself, for callers that have no way to return a message.
engine::widget_system* widgets_of(engine::world& w) {
    auto* ws = w.system<engine::widget_system>();
    if (!ws) w.log().write("script: this world has no widgets");
    return ws;
}
}  // namespace

// The outcome travels in the problem text alone: it stays empty unless the widget system fills it.
std::string frontend::press_widget(engine::world& w, const std::string& name, const std::string& action) {
    std::string problem;
    auto* ws = w.system<engine::widget_system>();
    if (!ws) return "this world has no widgets";
    ws->press_widget(w, name, action, problem);
    return problem;
}

std::string frontend::scroll_widget(engine::world& w, const std::string& name, float value) {
    std::string problem;
    auto* ws = w.system<engine::widget_system>();
    if (!ws) return "this world has no widgets";
    // Here the returned flag decides, and the message gains the widget's name.
    if (!ws->scroll_widget(w, name, value, problem)) return "scroll " + name + ": " + problem;
    return "";
}

// Returns nothing, so a problem goes to the log and the script carries on, whereas press and
// scroll hand theirs back.
void frontend::set_joystick(engine::world& w, float h, float v) {
    std::string problem;
    if (auto* ws = widgets_of(w); ws && !ws->set_joystick(w, h, v, problem))
        w.log().write("script: joystick: " + problem);
}

}  // namespace starward
