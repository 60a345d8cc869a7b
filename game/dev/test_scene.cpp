// A small scene for smoke tests of the runner: a camera, a spinning cube, and a
// component that plays a sound and writes a log line every second.
#include "engine/audio/audio.h"
#include "engine/core/camera.h"
#include "engine/core/world.h"

namespace game {

namespace {

class test_beacon final : public engine::component {
public:
    test_beacon() { bind_call<test_beacon>("beep", &test_beacon::beep); }
    void on_start() override { schedule("beep", 1.0f); }
    void on_frame() override { transform().rotate(engine::vec3(0, 90.0f * world().delta_time(), 0)); }
    void beep() {
        ++count_;
        world().log().write("beacon " + std::to_string(count_));
        if (auto* player = object().get_component<engine::audio_player>()) player->play();
        schedule("beep", 1.0f);
    }

private:
    int count_ = 0;
};

}  // namespace

void build_test_scene(engine::world& w) {
    auto& cam = w.create_object("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().local_position = {0, 2, -8};
    cam.add_component<engine::camera>();
    auto& cube = w.create_object("beacon");
    cube.add_component<test_beacon>();
    auto& sound = cube.add_component<engine::audio_player>();
    sound.clip = "click";
    sound.sound_name = "click";
}

}  // namespace game
