// A small overlay scene for the widget tests: one screen canvas with a 1920x1080
// reference, a widget system, and helpers to place widgets and drive pointers frame by frame.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/widgets/controls.h"
#include "engine/widgets/widget_system.h"
#include "engine/widgets/widgets.h"

namespace widget_test {

using engine::vec2;

inline engine::world_config screen(vec2 size) {
    engine::world_config c;
    c.screen_size = size;
    return c;
}

inline void expect_rect(const engine::rect& actual, const engine::rect& expected, const std::string& what) {
    constexpr float tolerance = 1e-3f;
    EXPECT_NEAR(actual.min.x, expected.min.x, tolerance) << what << ": left edge";
    EXPECT_NEAR(actual.min.y, expected.min.y, tolerance) << what << ": bottom edge";
    EXPECT_NEAR(actual.max.x, expected.max.x, tolerance) << what << ": right edge";
    EXPECT_NEAR(actual.max.y, expected.max.y, tolerance) << what << ": top edge";
}

class overlay : public ::testing::Test {
protected:
    explicit overlay(vec2 screen_size = {1920.0f, 1080.0f})
        : w(screen(screen_size)), widgets(w.add_system<engine::widget_system>()) {
        root = &w.create_object("canvas");
        root->add_component<engine::canvas>();
    }

    // A widget with a fixed size at one anchor point of its parent.
    engine::scene_object& widget(const std::string& name, engine::scene_object& parent, vec2 anchor,
                                 vec2 position, vec2 size, vec2 pivot = vec2(0.5f)) {
        auto& o = w.create_object(name, &parent);
        o.add_component<engine::rect_transform>().place(anchor, position, size, pivot);
        return o;
    }
    engine::scene_object& widget(const std::string& name, vec2 anchor, vec2 position, vec2 size) {
        return widget(name, *root, anchor, position, size);
    }
    // A widget with an image that takes pointers.
    engine::scene_object& panel(const std::string& name, engine::scene_object& parent, vec2 anchor,
                                vec2 position, vec2 size) {
        auto& o = widget(name, parent, anchor, position, size);
        o.add_component<engine::image>();
        return o;
    }

    engine::rect rect_of(const engine::scene_object& o) {
        return *engine::widget_system::find_widget_rect(o);
    }
    vec2 center_of(const engine::scene_object& o) { return rect_of(o).center(); }

    void frame() { w.advance(1.0f / 60.0f); }
    void down(int id, vec2 p) {
        w.input().pointer_down(id, p);
        frame();
    }
    void move(int id, vec2 p) {
        w.input().pointer_move(id, p);
        frame();
    }
    void up(int id) {
        w.input().pointer_up(id);
        frame();
    }

    engine::world w;
    engine::widget_system& widgets;
    engine::scene_object* root = nullptr;
};

// Writes what happened to a shared list, for the order of events.
inline engine::widget_action note(std::vector<std::string>& events, std::string what) {
    return [&events, what] { events.push_back(what); };
}

}  // namespace widget_test
