/*
 * Puts the platform work behind one interface, so the same run loop can play the game in a window
 * or without a display. make_frontend picks one of three implementations from the options. The two
 * headless ones return a fixed frame length and draw nothing per frame, while the windowed one
 * owns the SDL app and measures real time. open() has to succeed before the calls that use app_,
 * which is null until then. The save helpers at the end share no state with the frontends.
 */
#include "app/frontend.h"

#include <chrono>
#include "app/runner.h"

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "engine/platform/sdl/sdl_audio.h"
#include "engine/platform/sdl/sdl_url_opener.h"
#include "engine/store/sqlite_store.h"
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
        problem = "no screenshot without a renderer";
        return false;
    }
    void close(engine::world&) override {}
};

}  // namespace

namespace {

// Headless, but able to draw the last frame into an offscreen GL surface for --screenshot.
class offscreen_frontend final : public frontend {
public:
    bool open(engine::world&, std::string& problem) override {
        try {
            engine::platform::window_options options;
            options.offscreen = true;
            options.vsync = false;
            app_ = std::make_unique<engine::platform::sdl_app>(options);
        } catch (const std::exception& e) {
            problem = std::string("cannot open an offscreen GL surface for the screenshot: ") + e.what();
            return false;
        }
        return true;
    }
    void poll(engine::world&) override {}
    float wait_for_frame() override { return 1.0f / 60.0f; }
    void present(engine::world&) override {}
    bool close_requested() const override { return false; }
    // present() draws nothing here, so the picture is rendered on demand from the world's current
    // state before it is saved.
    bool screenshot(engine::world& w, const std::string& path, std::string& problem) override {
        try {
            app_->render(w);
            app_->save_screenshot(path);
        } catch (const std::exception& e) {
            problem = e.what();
            return false;
        }
        return true;
    }
    void close(engine::world&) override { app_.reset(); }

private:
    std::unique_ptr<engine::platform::sdl_app> app_;
};

// A window with rendering, sound and every input device.
class window_frontend final : public frontend {
public:
    bool open(engine::world& w, std::string& problem) override {
        try {
            engine::platform::window_options options;
            // The process's only renderer: the GPU holds the meshes, the CPU copies go.
            options.keep_mesh_copies = false;
            app_ = std::make_unique<engine::platform::sdl_app>(options);
        } catch (const std::exception& e) {
            problem = std::string("cannot open the game window: ") + e.what() +
                      " (use --headless to run without a display)";
            return false;
        }
        w.audio().set_backend(engine::platform::open_audio_device(w.log()));
        w.add_system<engine::platform::sdl_url_opener>();
        // The callback holds the world by reference, so the world must still exist until close()
        // has destroyed app_.
        app_->on_focus_changed = [&w](bool focused) { on_window_focus(w, focused); };
        // Read last, so the time spent opening the window and the audio device does not count
        // towards the first frame.
        last_ = clock::now();
        return true;
    }
    void poll(engine::world& w) override { app_->pump_events(w); }
    float wait_for_frame() override {
        // Vsync paces the loop; the frame's length is the wall time since the last one.
        const auto now = clock::now();
        const float dt = std::chrono::duration<float>(now - last_).count();
        last_ = now;
        // Two readings of a steady clock can be equal; a zero length becomes 1/60 s, so the caller
        // gets a length above zero.
        return dt > 0 ? dt : 1.0f / 60.0f;
    }
    void present(engine::world& w) override { app_->render(w); }
    bool close_requested() const override { return app_->close_requested(); }
    // Saves without rendering first, unlike the offscreen version, because present() draws each
    // frame here.
    bool screenshot(engine::world&, const std::string& path, std::string& problem) override {
        try {
            app_->save_screenshot(path);
        } catch (const std::exception& e) {
            problem = e.what();
            return false;
        }
        return true;
    }
    void close(engine::world& w) override {
        // The null backend goes in while the SDL app still exists, and the world keeps a backend
        // to call once the window is gone.
        w.audio().set_backend(std::make_unique<engine::null_audio_backend>());
        app_.reset();
    }

private:
    using clock = std::chrono::steady_clock;
    std::unique_ptr<engine::platform::sdl_app> app_;
    clock::time_point last_;
};

}  // namespace

void on_window_focus(engine::world& w, bool focused) {
    // The flag is inverted: losing focus passes false, which pauses the sound.
    w.audio().backend().set_paused(!focused);
    w.input().on_focus_changed(focused);
}

std::unique_ptr<frontend> make_frontend(const run_options& options) {
    if (!options.headless) return std::make_unique<window_frontend>();
    // Reached only by headless runs; a windowed run saves its screenshot through its own frontend.
    if (options.screenshot) return std::make_unique<offscreen_frontend>();
    return std::make_unique<headless_frontend>();
}

std::unique_ptr<engine::key_value_store> open_platform_save(const run_options& options,
                                                            std::filesystem::path& dir,
                                                            std::function<void(const std::string&)> report) {
    // A directory from the options wins over the engine's default, and dir is filled in before the
    // store is opened.
    dir = options.save_dir ? std::filesystem::path(*options.save_dir) : engine::default_save_dir();
    return engine::open_save(dir, std::move(report));
}

void close_platform_save(engine::key_value_store& save) {
    // For a store of another kind the cast gives null and nothing is done.
    if (auto* s = dynamic_cast<engine::sqlite_store*>(&save)) s->close();
}

}  // namespace starward
