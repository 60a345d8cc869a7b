// The browser's frontend: the page's canvas (engine/platform/web), Web Audio fed by the
// game's mixer, the browser's localStorage as the save, new tabs for web addresses. The
// browser calls the frame; wait_for_frame only measures how long the last one was.
#pragma once
#include <functional>
#include <memory>

#include "app/frontend.h"
#include "engine/platform/web/web_app.h"
#include "engine/store/store.h"

namespace engine {
class debug_log;
}

namespace engine::platform {
class web_audio_device;
}

namespace starward {

class web_frontend final : public frontend {
public:
    explicit web_frontend(engine::platform::web_options options);
    ~web_frontend() override;

    bool open(engine::world& w, std::string& problem) override;
    void poll(engine::world& w) override;
    float wait_for_frame() override;
    void present(engine::world& w) override;
    bool close_requested() const override { return false; }  // a tab closes without asking
    bool screenshot(engine::world& w, const std::string& path, std::string& problem) override;
    void close(engine::world& w) override;

    engine::platform::web_app& app() { return *app_; }
    // False skips drawing the frame (a replay runs many frames per animation frame and draws one).
    bool draw = true;
    // The page became hidden or visible again, after the sound has been paused or resumed.
    std::function<void(engine::world&, engine::platform::activity)> on_activity_changed;

private:
    engine::platform::web_options options_;
    std::unique_ptr<engine::platform::web_app> app_;
    engine::platform::web_audio_device* audio_ = nullptr;  // owned by the world's audio system
    double last_ms_ = 0;
};

// The page's frontend is the one the session made (make_frontend); null before that.
web_frontend* current_web_frontend();

}  // namespace starward
