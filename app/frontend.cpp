#include "app/frontend.h"

#include "app/runner.h"
#include "engine/core/world.h"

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

void frontend::press_widget(engine::world& w, const std::string& name, const std::string& action) {
    w.log().write("script: button " + name + " " + action + ": no widget toolkit in this build");
}

void frontend::scroll_widget(engine::world& w, const std::string& name, float) {
    w.log().write("script: scroll " + name + ": no widget toolkit in this build");
}

void frontend::set_joystick(engine::world& w, float, float) {
    w.log().write("script: joystick: no widget toolkit in this build");
}

std::unique_ptr<frontend> make_frontend(const run_options&) { return std::make_unique<headless_frontend>(); }

}  // namespace starward
