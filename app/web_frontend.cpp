#include "app/web_frontend.h"

#include "app/runner.h"

#include <emscripten.h>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/web/web_audio.h"
#include "engine/platform/web/web_store.h"
#include "engine/platform/web/web_url_opener.h"

namespace starward {

namespace {
web_frontend* current = nullptr;  // the page has one

// ?log=1 in the page's address.
// clang-format off
EM_JS(int, starward_log_asked, (), {
    return new URLSearchParams(location.search).get("log") === "1" ? 1 : 0;
});
// clang-format on

// The node build of the command line (starward_node, --headless): no page, no sound device,
// fixed frames, as the desktop's headless runs.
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

web_frontend::web_frontend(engine::platform::web_options options) : options_(std::move(options)) {}

web_frontend::~web_frontend() {
    if (current == this) current = nullptr;
}

bool web_frontend::open(engine::world& w, std::string& problem) {
    // The debug log (a line per hit, per pickup, ...) stays in memory for the state dump;
    // the console gets it only when asked (?log=1): writing each line there costs the frame.
    w.log().set_echo(starward_log_asked() != 0);
    try {
        app_ = std::make_unique<engine::platform::web_app>(options_);
    } catch (const std::exception& e) {
        problem = std::string("cannot draw on the page: ") + e.what();
        return false;
    }
    if (auto device = engine::platform::web_audio_device::open(w.log())) {
        audio_ = device.get();
        w.audio().set_backend(std::move(device));
    }
    w.add_system<engine::platform::web_url_opener>();
    // Sound may only start inside a user gesture; a hidden page is silent and paused.
    app_->on_first_gesture = [this] {
        if (audio_) audio_->resume();
        engine::platform::request_fullscreen_landscape();
    };
    app_->on_activity_changed = [this, &w](engine::platform::activity a) {
        w.audio().backend().set_paused(!a.focused || !a.visible);
        if (audio_ && !a.visible) audio_->suspend();
        if (audio_ && a.visible) audio_->resume();  // refused until the first gesture; harmless
        if (on_activity_changed) on_activity_changed(w, a);
    };
    last_ms_ = emscripten_get_now();
    return true;
}

void web_frontend::poll(engine::world& w) {
    app_->pump_events(w);
}

float web_frontend::wait_for_frame() {
    // The browser's frame callback paces the loop; the length is the time since the last.
    const double now = emscripten_get_now();
    const float dt = static_cast<float>((now - last_ms_) / 1000.0);
    last_ms_ = now;
    return dt > 0 ? dt : 1.0f / 60.0f;
}

void web_frontend::present(engine::world& w) {
    if (draw) app_->render(w);
}

bool web_frontend::screenshot(engine::world&, const std::string&, std::string& problem) {
    problem = "the browser build takes no screenshots (the page's own tools do)";
    return false;
}

void web_frontend::close(engine::world& w) {
    w.audio().set_backend(std::make_unique<engine::null_audio_backend>());
    audio_ = nullptr;
    app_.reset();
}

web_frontend* current_web_frontend() {
    return current;
}

std::unique_ptr<frontend> make_frontend(const run_options& run) {
    if (run.headless) return std::make_unique<headless_frontend>();
    engine::platform::web_options options;
    options.window.font_path = "/data/font.ttf";  // the subset font in the page's data package
    // The page's only renderer, and a lost context means a reload: the GPU holds the meshes.
    options.window.keep_mesh_copies = false;
    auto fe = std::make_unique<web_frontend>(options);
    current = fe.get();
    return fe;
}

// localStorage: see engine/platform/web/web_store.h for why.
std::unique_ptr<engine::key_value_store> open_platform_save(const run_options& run,
                                                            std::filesystem::path& dir,
                                                            std::function<void(const std::string&)> report) {
    dir.clear();
    // Under node there is no browser storage: a headless run starts from an empty save and
    // keeps it in memory, as a desktop run in a fresh save directory would.
    if (run.headless) return std::make_unique<engine::memory_store>();
    return std::make_unique<engine::platform::web_store>(engine::platform::open_local_storage(),
                                                         std::move(report));
}

void close_platform_save(engine::key_value_store& save) {
    save.commit();
}

}  // namespace starward
