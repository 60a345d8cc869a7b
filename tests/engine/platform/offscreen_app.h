// One offscreen window and GL context shared by the platform tests (creating contexts on
// software GL is slow). Tests skip, saying why, when no context can be made.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/platform/platform.h"

class offscreen_app_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (app_ || !problem_.empty()) return;
        engine::platform::window_options options;
        options.width = 960;
        options.height = 540;
        options.offscreen = true;
        options.vsync = false;
        try {
            app_ = std::make_unique<engine::platform::sdl_app>(options);
        } catch (const engine::platform::platform_error& e) {
            problem_ = e.what();
        }
    }
    void SetUp() override {
        if (!app_) GTEST_SKIP() << "no OpenGL 3.3 context from SDL's offscreen driver: " << problem_;
    }
    static engine::platform::sdl_app& app() { return *app_; }

private:
    static inline std::unique_ptr<engine::platform::sdl_app> app_;
    static inline std::string problem_;
};
