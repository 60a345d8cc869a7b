#include "app/frontend.h"

#include "app/runner.h"
#include "engine/core/world.h"
#include "engine/widgets/widget_system.h"

namespace starward {

namespace {

// No window and no sound device: the null audio backend stays, frames are fixed.
class headless_frontend final : public frontend {
public:
    bool open(engine::world&, std::string&) override { return true; }
    void poll(engine::world&) override {}
    float wait_for_frame() override { return 1.0f / 60.0f; }
    void present(engine::world&) override {}
    bool close_requested() const override { return false; }
    bool screenshot(engine::world&, const std::string&, std::string& problem) override {
        problem = "screenshots need the renderer, which this build does not have yet";
        return false;
    }
    void close(engine::world&) override {}
};


}  // namespace

namespace {
engine::widget_system* widgets_of(engine::world& w) {
    auto* ws = w.system<engine::widget_system>();
    if (!ws) w.log().write("script: this world has no widgets");
    return ws;
}
}  // namespace

void frontend::press_widget(engine::world& w, const std::string& name, const std::string& action) {
    std::string problem;
    if (auto* ws = widgets_of(w); ws && !ws->press_widget(w, name, action, problem))
        w.log().write("script: button " + name + " " + action + ": " + problem);
}

void frontend::scroll_widget(engine::world& w, const std::string& name, float value) {
    std::string problem;
    if (auto* ws = widgets_of(w); ws && !ws->scroll_widget(w, name, value, problem))
        w.log().write("script: scroll " + name + ": " + problem);
}

void frontend::set_joystick(engine::world& w, float h, float v) {
    std::string problem;
    if (auto* ws = widgets_of(w); ws && !ws->set_joystick(w, h, v, problem))
        w.log().write("script: joystick: " + problem);
}

std::unique_ptr<frontend> make_frontend(const run_options&) { return std::make_unique<headless_frontend>(); }

}  // namespace starward
