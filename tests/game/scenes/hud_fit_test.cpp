// The match HUD on the screens players have: during autopilot fights of an early, a middle
// and the last mission, in both control layouts, no text, label, marker or light of the
// HUD covers a control or a text, and every text is at least 1/40 of the screen's short
// side tall. The widget rectangles are sampled once a second of game time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/store/store.h"
#include "engine/widgets/widget_system.h"
#include "engine/widgets/widgets.h"
#include "game/bot/autopilot.h"
#include "game/core/saved_progress.h"
#include "game/match/in_game_settings.h"
#include "game/scenes/scenes.h"

namespace {

// Runs the match under the autopilot for each mission, layout and screen size, and turns the HUD
// into plain lists of rectangles that can be compared pair by pair. take_sample sorts the active
// widgets into controls, texts and markers; the test body then checks texts against controls and
// each other, and markers against both. Findings collect as strings and are reported after the
// loop, so one overlap doesn't hide later ones. Samples hold raw pointers into the world, so each
// is used up before the world advances again.
constexpr float frame_time = 1.0f / 60.0f;
// The briefing, the first fights and the way points; mission 1 is won sooner.
constexpr double sampled_seconds = 45.0;

// The object pointer is filled for texts and markers, whose parentage matters later, and stays
// null for controls.
struct named_rect {
    std::string name;
    engine::rect area;
    const engine::scene_object* object = nullptr;
};

bool overlap(const engine::rect& a, const engine::rect& b) {
    const engine::vec2 c = a.intersect(b).size();
    return c.x > 0.5f && c.y > 0.5f;
}

// The walk starts at the object itself, so an object counts as under itself; take_sample relies on
// this to skip a control as well as its children.
bool under(const engine::scene_object& o, const engine::scene_object& root) {
    for (const engine::scene_object* p = &o; p; p = p->transform().parent())
        if (p == &root) return true;
    return false;
}

// The suffix test separates an icon such as distance_label_0_icon from the label distance_label_0,
// which is judged as a text.
bool is_marker(const engine::scene_object& o) {
    for (const char* n : {"pirate_marker", "hit_marker", "edge_arrow", "objective_marker", "objective_arrow",
                          "locked_health", "health_warning"})
        if (o.name == n) return true;
    return o.name.starts_with("distance_label_") && o.name.ends_with("_icon");
}

struct sample {
    std::vector<named_rect> controls, texts, markers;
    std::vector<std::string> small_texts;
};

sample take_sample(engine::world& w, int layout) {
    sample s;
    w.system<engine::widget_system>()->update_layout(w);
    const engine::scene_object* play = w.find("play_hud");
    // Without an active play HUD the sample stays empty, and the caller skips it because it has no
    // controls.
    if (!play) return s;
    const std::string n = std::to_string(layout);
    std::vector<const engine::scene_object*> control_objects;
    // The explicit std::string keeps the braced list to one element type; a bare literal among
    // strings would not compile.
    for (const std::string& name :
         {"joystick_" + n, "fire_button_" + n, "boost_button_" + n, "roll_left_button_" + n,
          "roll_right_button_" + n, std::string("pause_button")})
        if (const engine::scene_object* o = w.find(name); o && o->active_in_hierarchy()) {
            control_objects.push_back(o);
            s.controls.push_back({name, *engine::widget_system::find_widget_rect(*o)});
        }
    const engine::vec2 screen = w.screen_size();
    const float short_side = std::min(screen.x, screen.y);
    for (const auto& o : w.objects()) {
        if (o->destroyed() || !o->active_in_hierarchy() || !under(*o, *play)) continue;
        // A button's own caption or icon lies on that button by design, so everything beneath a
        // control is left out.
        if (std::any_of(control_objects.begin(), control_objects.end(),
                        [&](const engine::scene_object* c) { return under(*o, *c); }))
            continue;
        const auto area = engine::widget_system::find_widget_rect(*o);
        if (!area) continue;
        if (const auto* t = o->get_component<engine::text_label>(); t && !t->text.empty()) {
            s.texts.push_back({o->name, *area, o.get()});
            // Font sizes are scaled from a short side of 1080, so the limit works out at size 27
            // on every screen: at 720, 27 gives 18, exactly 720/40. The 0.01 lets that exact case
            // pass despite rounding.
            if (t->font_size * short_side / 1080.0f < short_side / 40.0f - 0.01f)
                s.small_texts.push_back(o->name);
        } else if (is_marker(*o)) {
            s.markers.push_back({o->name, *area, o.get()});
        }
    }
    return s;
}

struct fit_case {
    int mission;
    int layout;
    engine::vec2 screen;
};

void PrintTo(const fit_case& c, std::ostream* os) {
    *os << "mission " << c.mission << " layout " << c.layout << " at " << c.screen.x << "x" << c.screen.y;
}

class HudFit : public ::testing::TestWithParam<fit_case> {};

TEST_P(HudFit, NothingCoversAControlOrAText) {
    const fit_case c = GetParam();
    static const bool registered = [] {
        game::register_scenes();
        return true;
    }();
    (void)registered;
    // Declared before the world, so the store outlives the world that holds a pointer to it.
    engine::memory_store store;
    engine::world w;
    w.set_store(&store);
    w.set_screen_size(c.screen);
    w.log().set_echo(false);
    game::install_game(w);
    game::seed_first_launch(store);
    // Written after the seeding, which could otherwise replace them, and before the scene loads.
    store.write_int(game::keys::level_no, c.mission);
    store.write_int(game::keys::button_type, c.layout);
    w.load_scene_now("one_way");
    ASSERT_TRUE(game::set_autopilot(w, true));
    auto* match = w.find_component<game::in_game_settings>();
    ASSERT_NE(match, nullptr);

    int samples = 0;
    std::size_t rects = 0, markers_seen = 0;
    std::vector<std::string> faults;
    // The 1e-6 slack keeps a clock that rounding left just short of the whole second from running
    // an extra frame.
    for (int second = 1; second <= static_cast<int>(sampled_seconds); ++second) {
        while (w.game_time() < second - 1e-6) w.advance(frame_time);
        if (match->won() || match->loss_reports() > 0) break;
        const sample s = take_sample(w, c.layout);
        if (s.controls.empty()) continue;  // the layout shows 3.1 s in
        ++samples;
        rects += s.controls.size() + s.texts.size() + s.markers.size();
        markers_seen += s.markers.size();
        const std::string at = " at " + std::to_string(second) + " s";
        for (const std::string& t : s.small_texts) faults.push_back(t + " is too small" + at);
        for (std::size_t i = 0; i < s.texts.size(); ++i) {
            for (const named_rect& k : s.controls)
                if (overlap(s.texts[i].area, k.area))
                    faults.push_back(s.texts[i].name + " covers " + k.name + at);
            // Starting at i + 1 visits each pair once and never compares a text with itself.
            for (std::size_t j = i + 1; j < s.texts.size(); ++j)
                if (overlap(s.texts[i].area, s.texts[j].area))
                    faults.push_back(s.texts[i].name + " covers " + s.texts[j].name + at);
        }
        for (const named_rect& m : s.markers) {
            for (const named_rect& k : s.controls)
                if (overlap(m.area, k.area)) faults.push_back(m.name + " covers " + k.name + at);
            // A text that belongs to the marker, such as a caption beneath it, may overlap it.
            for (const named_rect& t : s.texts)
                if (!under(*t.object, *m.object) && overlap(m.area, t.area))
                    faults.push_back(m.name + " covers " + t.name + at);
        }
    }
    // These two checks stop an empty run from passing. With controls showing from second 4, ten
    // samples need the match to last through second 13.
    EXPECT_GE(samples, 10) << "the match ended before the HUD was looked at";
    EXPECT_GT(markers_seen, 0u) << "no marker showed: the check saw no fight";
    // An overlap that persists adds a fault every second, so only the first 12 are listed; the
    // printed line gives the full count.
    for (std::size_t i = 0; i < std::min<std::size_t>(faults.size(), 12); ++i) ADD_FAILURE() << faults[i];
    std::printf(
        "[ hud fit ] mission %d layout %d %gx%g: %d samples, %zu rectangles (%zu markers), %zu faults\n",
        c.mission, c.layout, c.screen.x, c.screen.y, samples, rects, markers_seen, faults.size());
}

// Three missions, two layouts and three screens give 18 cases.
std::vector<fit_case> all_cases() {
    std::vector<fit_case> out;
    for (int mission : {1, 9, 18})
        for (int layout : {0, 1})
            for (engine::vec2 screen :
                 {engine::vec2{1280, 720}, engine::vec2{2400, 1080}, engine::vec2{1024, 768}})
                out.push_back({mission, layout, screen});
    return out;
}

// Test names allow only letters, digits and underscores, hence the casts to int that drop any
// decimal point, as in mission_9_layout_1_2400x1080.
INSTANTIATE_TEST_SUITE_P(Screens, HudFit, ::testing::ValuesIn(all_cases()), [](const auto& info) {
    const fit_case& c = info.param;
    return "mission_" + std::to_string(c.mission) + "_layout_" + std::to_string(c.layout) + "_" +
           std::to_string(static_cast<int>(c.screen.x)) + "x" + std::to_string(static_cast<int>(c.screen.y));
});

}  // namespace
