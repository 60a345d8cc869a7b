// The browser entry point: sets the game up like the desktop entry, then lets the
// browser's frame callback run one frame at a time. The page (web/) shows the loading bar
// and the "tap to play" start; the query string may choose the first scene
// (?scene=one_way), the seed (?seed=7), or switch the autopilot on (?bot=1).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/runner.h"
#include "app/web_frontend.h"
#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/render/render_test_scene.h"
#include "engine/store/store.h"
#include "engine/widgets/widget_system.h"
#include "game/scenes/game_data.h"
#include "game/scenes/scenes.h"

namespace {

EM_JS(char*, starward_query, (const char* name), {
    const value = new URLSearchParams(location.search).get(UTF8ToString(name));
    return value === null ? 0 : stringToNewUTF8(value);
});

// Tells the page the first frame is on screen, and hands it the frame figures.
EM_JS(void, starward_frame_report, (double frame_ms, double work_ms, int first), {
    const stats = Module["starwardStats"] || (Module["starwardStats"] = {frames : 0, work : [], longest : 0});
    stats.frames += 1;
    stats.work.push(work_ms);
    if (stats.work.length > 4000) stats.work.shift();
    if (!first) stats.longest = Math.max(stats.longest, frame_ms);
    if (first && Module["onGameReady"]) Module["onGameReady"]();
});

std::string query(const char* name) {
    char* value = starward_query(name);
    if (!value) return {};
    std::string out(value);
    std::free(value);
    return out;
}

struct web_session {
    std::unique_ptr<engine::world> world;
    std::unique_ptr<engine::key_value_store> save;
    std::unique_ptr<starward::web_frontend> frontend;
    bool first = true;
    double last_frame_start = 0;

    void frame() {
        const double start = emscripten_get_now();
        const float dt = frontend->wait_for_frame();
        frontend->poll(*world);
        if (auto* ws = world->system<engine::widget_system>()) ws->feed_scripted_input(*world);
        world->advance(dt);
        frontend->present(*world);
        const double end = emscripten_get_now();
        starward_frame_report(first ? 0 : start - last_frame_start, end - start, first ? 1 : 0);
        last_frame_start = start;
        first = false;
    }
};

web_session* session = nullptr;

EM_BOOL on_animation_frame(double, void*) {
    session->frame();
    return EM_TRUE;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int starward_set_autopilot(int on) {
    return session && game::set_autopilot(*session->world, on != 0) ? 1 : 0;
}

int start_game();

int main() {
    try {
        return start_game();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "starward: internal error: %s\n", e.what());
        return starward::exit_internal_error;
    }
}

int start_game() {
    setenv("STARWARD_DATA_DIR", "/data", 1);
    starward::run_options opt;
    if (const std::string scene = query("scene"); !scene.empty()) opt.scene = scene;
    if (const std::string seed = query("seed"); !seed.empty()) opt.seed = std::strtoull(seed.c_str(), nullptr, 10);

    engine::register_render_test_scene();
    game::register_scenes();
    if (!engine::scene_registry::find(opt.scene)) {
        std::fprintf(stderr, "starward: no scene named \"%s\"\n", opt.scene.c_str());
        opt.scene = "main_menu";
    }
    session = new web_session;
    engine::world_config config;
    config.seed = opt.seed;
    session->world = std::make_unique<engine::world>(config);
    engine::world& w = *session->world;
    w.log().set_capacity(2000);
    w.audio().set_sound_log_capacity(2000);
    session->save = starward::open_web_save(w.log());
    w.set_store(session->save.get());

    engine::platform::web_options options;
    options.window.font_path = "/data/font.ttf";
    session->frontend = std::make_unique<starward::web_frontend>(options);
    std::string problem;
    if (!session->frontend->open(w, problem)) {
        std::fprintf(stderr, "starward: %s\n", problem.c_str());
        return starward::exit_bad_input;
    }
    session->frontend->app().on_release = [] { session->frame(); };
    session->frontend->on_activity_changed = [](engine::world& world, engine::platform::activity a) {
        // A hidden page pauses a match (the pause panel is there when the player comes back).
        if (a.visible) return;
        if (engine::component* settings = world.find_component_by_type_name("in_game_settings"))
            settings->call("pause_the_game");
    };
    game::install_game(w);
    (void)game::shipped_data();
    w.load_scene_now(opt.scene);
    if (query("bot") == "1") game::set_autopilot(w, true);
    emscripten_request_animation_frame_loop(on_animation_frame, nullptr);
    return 0;
}
