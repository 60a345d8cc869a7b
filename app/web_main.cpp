// The browser entry point: the same session as the desktop entry (app/session.h), stepped
// by the browser's animation-frame callback instead of a loop. The page (web/) shows the
// loading bar and the "tap to play" start. The query string may choose the first scene
// (?scene=one_way), the seed (?seed=7), the render scale (?scale=0.5) or switch the
// autopilot on (?bot=1); ?log=1 echoes the debug log to the console. ?replay=URL&hash_every=N
// replays a desktop recording (fetched from URL) frame for frame and prints "step S hash H"
// lines as the desktop does; the page's onGameOver follows its end.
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

// clang-format off
EM_JS(char*, starward_query, (const char* name), {
    const value = new URLSearchParams(location.search).get(UTF8ToString(name));
    return value === null ? 0 : stringToNewUTF8(value);
});
// clang-format on

// Hands the page each frame's figures (Module.starwardStats: the time since the last frame,
// the frame's work in wasm and the drawing part of it) and, after the first frame, tells
// it the game is on screen.
// clang-format off
EM_JS(void, starward_frame_report, (double since_last_ms, double work_ms, double render_ms, int first), {
    const stats = Module["starwardStats"] ||
                  (Module["starwardStats"] = {frames : 0, work : [], render : [], intervals : [], longest : 0});
    stats.frames += 1;
    stats.work.push(work_ms);
    stats.render.push(render_ms);
    stats.intervals = stats.intervals || [];
    if (!first) stats.intervals.push(since_last_ms);
    if (stats.work.length > 4000) stats.work.shift();
    if (stats.render.length > 4000) stats.render.shift();
    if (stats.intervals.length > 20000) stats.intervals.shift();
    if (!first) stats.longest = Math.max(stats.longest, since_last_ms);
    // Frames over 50 ms, with the wasm work in them and the scene, for finding stalls.
    if (!first && since_last_ms > 50) {
        stats.long = stats.long || [];
        if (stats.long.length < 100)
            stats.long.push({frame : stats.frames, ms : since_last_ms, work : work_ms, work_before : stats.work[stats.work.length - 2], render : render_ms, scale : Module["starwardRenderScale"], scene : Module["ccall"]("starward_scene", "string", [], [])});
    }
    if (first && Module["onGameReady"]) Module["onGameReady"]();
});
// clang-format on

// clang-format off
EM_JS(void, starward_stopped, (int code), {
    if (Module["onGameOver"]) Module["onGameOver"](code);
});
// clang-format on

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
bool replaying = false;

// One frame; false once the run is over (the player chose QUIT, or a replay ended). A
// replay runs as many recorded frames as fit into 30 ms of each animation frame, so that
// a long recording does not take as long as it took to play. A frame run inside a tap's
// event handler is not drawn (the next animation frame is, moments later): drawing twice
// in one display interval doubles that interval where the GPU is the limit. Only drawn
// frames are reported, so the intervals are the ones on screen.
bool frame(bool drawn = true) {
    if (!game_session) return false;
    const double start = emscripten_get_now();
    starward::web_frontend* page = starward::current_web_frontend();
    if (page) page->draw = drawn;
    bool running = game_session->step();
    if (page) page->draw = false;
    while (running && replaying && emscripten_get_now() - start < 30) running = game_session->step();
    if (page) page->draw = true;
    if (!running) {
        const int code = game_session->finish();
        game_session.reset();
        std::fflush(stdout);
        starward_stopped(code);
        return false;
    }
    if (!drawn) return true;
    const double end = emscripten_get_now();
    starward::web_frontend* fe = starward::current_web_frontend();
    starward_frame_report(first_frame ? 0 : start - last_start, end - start,
                          fe ? fe->app().stats().cpu_ms : 0, first_frame ? 1 : 0);
    last_start = start;
    first_frame = false;
    return true;
}

EM_BOOL on_animation_frame(double, void*) {
    return frame() ? EM_TRUE : EM_FALSE;
}

// A hidden page pauses a match: the pause panel is there when the player comes back.
void pause_match_when_hidden(engine::world& w, engine::platform::activity a) {
    if (a.visible) return;
    w.finish_build();  // a match still being built is paused once it is there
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

// "X Y" of an active widget's centre in CSS pixels of the canvas, or "" when there is none
// (yet: a scene still being built has none).
extern "C" EMSCRIPTEN_KEEPALIVE const char* starward_widget_center(const char* object_name) {
    static std::string out;
    out.clear();
    starward::web_frontend* fe = starward::current_web_frontend();
    if (!game_session || !fe || game_session->world().building()) return out.c_str();
    engine::world& w = game_session->world();
    const engine::scene_object* o = w.find(object_name);
    auto* widgets = w.system<engine::widget_system>();
    if (!o || !widgets || !o->active_in_hierarchy()) return out.c_str();
    widgets->update_layout(w);
    const auto r = engine::widget_system::find_widget_rect(*o);
    if (!r) return out.c_str();
    const engine::vec2 c = r->center();
    const float ratio = fe->app().pixel_ratio();
    out = std::to_string(c.x / ratio) + " " +
          std::to_string((static_cast<float>(fe->app().height()) - c.y) / ratio);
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

// The texts of the last frame that are cut off at the canvas's edges, one per line ("" for none).
extern "C" EMSCRIPTEN_KEEPALIVE const char* starward_cut_off_texts() {
    static std::string out;
    out.clear();
    starward::web_frontend* fe = starward::current_web_frontend();
    if (!fe) return out.c_str();
    for (const std::string& t : fe->app().texts_past_the_edges()) out += t + "\n";
    return out.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE int starward_set_autopilot(int on) {
    if (game_session) game_session->world().finish_build();
    return game_session && game::set_autopilot(game_session->world(), on != 0) ? 1 : 0;
}

namespace {

// The options from the query string; the session starts once a replay's file is here.
starward::run_options page_options;

void start_game() {
    starward::run_options opt = page_options;
    int code = starward::exit_ok;
    try {
        game_session = starward::session::start(opt, code);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "starward: internal error: %s\n", e.what());
        code = starward::exit_internal_error;
    }
    if (!game_session) {
        starward_stopped(code);
        return;
    }
    starward::web_frontend& fe = *starward::current_web_frontend();
    // What a tap's release does (a click opening the privacy page) runs inside its event.
    fe.app().on_release = [] { frame(false); };
    fe.on_activity_changed = pause_match_when_hidden;
    // ?scale=0.5 draws at half the resolution (slow phones); 1 is the default.
    if (const std::string scale = query("scale"); !scale.empty())
        fe.app().set_render_scale(std::strtof(scale.c_str(), nullptr));
    emscripten_request_animation_frame_loop(on_animation_frame, nullptr);
}

}  // namespace

int main() {
    setenv("STARWARD_DATA_DIR", "/data", 1);
    starward::run_options& opt = page_options;
    if (const std::string scene = query("scene"); !scene.empty()) opt.scene = scene;
    if (const std::string seed = query("seed"); !seed.empty())
        opt.seed = std::strtoull(seed.c_str(), nullptr, 10);
    opt.bot = query("bot") == "1";
    if (const std::string every = query("hash_every"); !every.empty())
        opt.hash_every = std::strtoll(every.c_str(), nullptr, 10);
    const std::string replay = query("replay");
    if (replay.empty()) {
        start_game();
        return 0;
    }
    // The recording comes over the network into the in-memory file system first.
    replaying = true;
    opt.replay_file = "/replay.rec";
    emscripten_async_wget(
        replay.c_str(), opt.replay_file->c_str(), [](const char*) { start_game(); },
        [](const char* file) {
            std::fprintf(stderr, "starward: cannot fetch the recording for %s\n", file);
            starward_stopped(starward::exit_bad_input);
        });
    return 0;
}
