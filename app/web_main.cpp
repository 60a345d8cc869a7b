// The browser entry point: the same session as the desktop entry (app/session.h), stepped
// by the browser's animation-frame callback instead of a loop. The page (web/) shows the
// loading bar and the "tap to play" start. The query string may choose the first scene
// (?scene=one_way), the seed (?seed=7) or switch the autopilot on (?bot=1).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/runner.h"
#include "app/session.h"
#include "app/state_dump.h"
#include "app/web_frontend.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/widgets/widget_system.h"
#include "game/game.h"

namespace {

EM_JS(char*, starward_query, (const char* name), {
    const value = new URLSearchParams(location.search).get(UTF8ToString(name));
    return value === null ? 0 : stringToNewUTF8(value);
});

// Hands the page each frame's figures (Module.starwardStats) and, after the first frame,
// tells it the game is on screen.
EM_JS(void, starward_frame_report, (double since_last_ms, double work_ms, int first), {
    const stats = Module["starwardStats"] || (Module["starwardStats"] = {frames : 0, work : [], longest : 0});
    stats.frames += 1;
    stats.work.push(work_ms);
    if (stats.work.length > 4000) stats.work.shift();
    if (!first) stats.longest = Math.max(stats.longest, since_last_ms);
    if (first && Module["onGameReady"]) Module["onGameReady"]();
});

EM_JS(void, starward_stopped, (int code), {
    if (Module["onGameOver"]) Module["onGameOver"](code);
});

std::string query(const char* name) {
    char* value = starward_query(name);
    if (!value) return {};
    std::string out(value);
    std::free(value);
    return out;
}

std::unique_ptr<starward::session> game_session;
bool first_frame = true;
double last_start = 0;

// One frame; false once the run is over (the player chose QUIT).
bool frame() {
    if (!game_session) return false;
    const double start = emscripten_get_now();
    if (!game_session->step()) {
        const int code = game_session->finish();
        game_session.reset();
        starward_stopped(code);
        return false;
    }
    const double end = emscripten_get_now();
    starward_frame_report(first_frame ? 0 : start - last_start, end - start, first_frame ? 1 : 0);
    last_start = start;
    first_frame = false;
    return true;
}

EM_BOOL on_animation_frame(double, void*) { return frame() ? EM_TRUE : EM_FALSE; }

// A hidden page pauses a match: the pause panel is there when the player comes back.
void pause_match_when_hidden(engine::world& w, engine::platform::activity a) {
    if (a.visible) return;
    if (engine::component* settings = w.find_component_by_type_name("in_game_settings"))
        settings->call("pause_the_game");
}

}  // namespace

// For the page and its tests: the scene's name, a widget's centre in CSS pixels, the
// autopilot switch.
extern "C" EMSCRIPTEN_KEEPALIVE const char* starward_scene() {
    static std::string name;
    name = game_session ? game_session->world().scene_name() : "";
    return name.c_str();
}

// "X Y" of an active widget's centre in CSS pixels of the canvas, or "" when there is none.
extern "C" EMSCRIPTEN_KEEPALIVE const char* starward_widget_center(const char* object_name) {
    static std::string out;
    out.clear();
    starward::web_frontend* fe = starward::current_web_frontend();
    if (!game_session || !fe) return out.c_str();
    engine::world& w = game_session->world();
    const engine::scene_object* o = w.find(object_name);
    auto* widgets = w.system<engine::widget_system>();
    if (!o || !widgets || !o->active_in_hierarchy()) return out.c_str();
    widgets->update_layout(w);
    const auto r = engine::widget_system::find_widget_rect(*o);
    if (!r) return out.c_str();
    const engine::vec2 c = r->center();
    const float ratio = fe->app().pixel_ratio();
    out = std::to_string(c.x / ratio) + " " + std::to_string((static_cast<float>(fe->app().height()) - c.y) / ratio);
    return out.c_str();
}

// The state dump's figures (prefs, statics, recent sounds and log lines) plus the pointers
// held and the raw stick axes, as JSON.
extern "C" EMSCRIPTEN_KEEPALIVE const char* starward_state() {
    static std::string out;
    if (!game_session) return "{}";
    engine::world& w = game_session->world();
    nlohmann::json j = starward::state_json(w, false);
    for (const char* list : {"log", "sounds"})
        if (j[list].size() > 60) j[list].erase(j[list].begin(), j[list].end() - 60);
    int down = 0;
    for (const engine::pointer& p : w.input().pointers()) down += p.down ? 1 : 0;
    j["pointers_down"] = down;
    j["axis_horizontal"] = w.input().axis_raw("Horizontal");
    j["axis_vertical"] = w.input().axis_raw("Vertical");
    out = j.dump();
    return out.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE int starward_set_autopilot(int on) {
    return game_session && game::set_autopilot(game_session->world(), on != 0) ? 1 : 0;
}

int main() {
    setenv("STARWARD_DATA_DIR", "/data", 1);
    starward::run_options opt;
    if (const std::string scene = query("scene"); !scene.empty()) opt.scene = scene;
    if (const std::string seed = query("seed"); !seed.empty()) opt.seed = std::strtoull(seed.c_str(), nullptr, 10);
    opt.bot = query("bot") == "1";
    int code = starward::exit_ok;
    try {
        game_session = starward::session::start(opt, code);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "starward: internal error: %s\n", e.what());
        code = starward::exit_internal_error;
    }
    if (!game_session) {
        starward_stopped(code);
        return code;
    }
    starward::web_frontend& fe = *starward::current_web_frontend();
    // What a tap's release does (a click opening the privacy page) runs inside its event.
    fe.app().on_release = [] { frame(); };
    fe.on_activity_changed = pause_match_when_hidden;
    emscripten_request_animation_frame_loop(on_animation_frame, nullptr);
    return 0;
}
