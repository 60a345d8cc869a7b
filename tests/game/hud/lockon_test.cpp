/*
 * Checks how lockon_enemies turns overlaps between the crosshair and pirate areas into a list of
 * locked names and a crosshair colour. Most tests call the trigger handlers directly and step the
 * clock; one runs the widget and physics systems so that the overlaps come from real positions.
 * The list is static and shared with the game, so tests read it, and at times change it, behind
 * the component's back. For the first three seconds overlaps are ignored and the crosshair stands
 * still, which is why tests run to just past 3 before they act.
 */
#include "game/hud/lockon_enemies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/store/store.h"
#include "engine/widgets/widget_system.h"
#include "engine/widgets/widgets.h"
#include "game/core/player_options.h"
#include "game/core/static_astroid_name.h"
#include "game/hud/hud_palette.h"
#include "support/game_world.h"

namespace {

using engine::color;
using engine::vec3;
using game::static_astroid_name;

// The designed palette's red and green with the alpha lowered to 0.4, which is what the crosshair
// is expected to show.
constexpr color red{1, 0, 0, 0.4f};
constexpr color green{0, 1, 0, 0.4f};

class LockOnTest : public ::testing::Test, public test_support::game_world {
protected:
    LockOnTest() {
        auto& hud = w.create_object("hud");
        crosshair = &w.create_object("crosshair", &hud);
        image = &crosshair->add_component<engine::image>();
        // White is neither lock colour, so a green or red reading must have been set by the
        // component.
        image->color = color{1, 1, 1, 1};
        for (int i = 0; i < 2; ++i) {
            auto& knob = w.create_object("knob_" + std::to_string(i), &hud);
            // Knob 0 sits at (100, -50) and knob 1 at (200, -50); the different x values tell
            // which layout the crosshair follows.
            knob.transform().local_position = vec3(100.0f * static_cast<float>(i + 1), -50.0f, 0);
            knobs.push_back(&knob);
        }
        lock = &crosshair->add_component<game::lockon_enemies>();
        lock->image = image;
        for (auto* k : knobs) lock->all_joy_child_handle.emplace_back(k);
    }

    // A pirate as the scene holds it: the body "pirate_drone_<n>" beside a chain of four
    // objects, the last of which carries the screen area.
    engine::scene_object& pirate(const std::string& body_name) {
        auto& holder = w.create_object("pirate_holder");
        w.create_object("engine_glow", &holder);
        w.create_object(body_name, &holder);
        engine::scene_object* level = &holder;
        for (const char* name : {"model", "hull", "sensor_mount", "screen_area"})
            level = &w.create_object(name, level);
        return *level;
    }
    void start(int button_type = 0) {
        // The layout number goes into the store before flush_pending, so it is already there when
        // the component starts.
        w.store().write_int("button_type", button_type);
        w.flush_pending();
    }
    void enter(engine::scene_object& area) {
        // Hands the overlap straight to the handler through the component base, so these tests
        // need no physics system and no area on the object.
        static_cast<engine::component&>(*lock).on_trigger_enter_2d(area);
    }
    void leave(engine::scene_object& area) {
        static_cast<engine::component&>(*lock).on_trigger_exit_2d(area);
    }
    // The list belongs to the class and not to a world; the tests count on it being empty when
    // they begin.
    const std::vector<std::string>& locked() const { return static_astroid_name::current_locked_ship_list; }

    engine::scene_object* crosshair = nullptr;
    engine::image* image = nullptr;
    std::vector<engine::scene_object*> knobs;
    game::lockon_enemies* lock = nullptr;
};

TEST_F(LockOnTest, OverlapsInTheFirstThreeSecondsNeitherLockNorRelease) {
    auto& a = pirate("pirate_drone_1");
    start();
    EXPECT_EQ(image->color, green) << "the first list check runs at once";
    run_until(2.9);
    enter(a);
    EXPECT_TRUE(locked().empty());
    // The entry is put in by hand because entering was ignored; without it there would be nothing
    // for leave to remove and the check would prove nothing.
    static_astroid_name::current_locked_ship_list = {"pirate_drone_1"};
    leave(a);
    EXPECT_EQ(locked().size(), 1u);
    EXPECT_EQ(image->color, green);
}

TEST_F(LockOnTest, TheSamePirateEnteringTwiceHoldsTwoEntriesAndOneEndRemovesOne) {
    auto& a = pirate("pirate_drone_1");
    start();
    run_until(3.02);
    enter(a);
    EXPECT_EQ(image->color, red);
    // Names are appended without looking for duplicates, so an exit has to remove a single entry
    // and not every match.
    enter(a);
    EXPECT_EQ(locked(), (std::vector<std::string>{"pirate_drone_1", "pirate_drone_1"}));
    leave(a);
    EXPECT_EQ(locked(), (std::vector<std::string>{"pirate_drone_1"}));
    EXPECT_EQ(image->color, green) << "released means green";
    // One name is still in the list through the checks at 4 and 5 seconds. The check can turn the
    // crosshair green but not red; only a new overlap does that.
    run_until(5.0);
    EXPECT_EQ(image->color, green) << "the 1 s check never turns it red";
}

TEST_F(LockOnTest, ReleasingOneOfTwoTurnsGreenAndTheOtherStaysTheTarget) {
    auto& a = pirate("pirate_drone_1");
    auto& b = pirate("pirate_drone_2");
    start();
    run_until(3.02);
    enter(a);
    enter(b);
    // Leaving colours the crosshair green even though pirate_drone_1 is still in the list, so the
    // colour alone does not say that the list is empty.
    leave(b);
    EXPECT_EQ(image->color, green);
    enter(b);
    leave(a);
    EXPECT_EQ(locked(), (std::vector<std::string>{"pirate_drone_2"})) << "the first occurrence leaves";
    EXPECT_EQ(image->color, green);
}

TEST_F(LockOnTest, AnAreaWithoutAPirateBodyFourLevelsUpChangesNothing) {
    auto& a = pirate("pirate_drone_1");
    auto& holder = w.create_object("rock_holder");
    w.create_object("rock_body", &holder);
    engine::scene_object* area = &holder;
    for (int i = 0; i < 4; ++i) area = &w.create_object("level", area);
    auto& shallow = w.create_object("loose_area");
    start();
    run_until(3.02);
    enter(a);
    // Three ways to miss: a full chain whose holder has no pirate body, an object without parents,
    // and an object that has a pirate name itself but no holder above it. The real lock taken
    // first would show a wrong release as a shorter list or a green crosshair.
    for (auto* other : {area, &shallow, &w.create_object("pirate_drone_9")}) {
        enter(*other);
        leave(*other);
    }
    EXPECT_EQ(locked(), (std::vector<std::string>{"pirate_drone_1"}));
    EXPECT_EQ(image->color, red);
}

TEST_F(LockOnTest, AnEmptiedListTurnsTheCrosshairGreenAtTheNextSecondCheck) {
    auto& a = pirate("pirate_drone_1");
    start();
    run_until(3.02);
    enter(a);
    run_until(3.5);
    // Clearing the list behind the component sends no exit event, so the colour is stale until the
    // check at 4 seconds notices the empty list.
    static_astroid_name::current_locked_ship_list.clear();  // the pirate was destroyed
    EXPECT_EQ(image->color, red);
    run_until(4.02);
    EXPECT_EQ(image->color, green);
}

TEST_F(LockOnTest, TheCrosshairTrailsTheChosenLayoutsKnobFromThreeSeconds) {
    crosshair->transform().local_position = vec3(0.0f);
    start(1);
    run_until(2.98);
    EXPECT_EQ(crosshair->transform().local_position, vec3(0.0f)) << "no motion while waiting";
    run_until(3.0);
    ASSERT_TRUE(lock->tracking());
    // One step covers 8 % of the gap: from 0 towards (200, -50) that is (16, -4).
    w.advance(step);  // one physics step
    const vec3 p = crosshair->transform().local_position;
    EXPECT_NEAR(p.x, 200.0f * 0.08f, 1e-3f) << "8 % of the way to knob 1";
    EXPECT_NEAR(p.y, -50.0f * 0.08f, 1e-3f);
    // With 8 % of the remaining gap closed per step, 200 * 0.92^119 is about 0.01, so the
    // crosshair nears the knob without jumping and needs well over a hundred steps to settle.
    run_until(20.0);
    EXPECT_NEAR(crosshair->transform().local_position.x, 200.0f, 0.01f) << "it settles on the knob";
}

TEST_F(LockOnTest, AStoredLayoutWithoutAKnobFollowsLayoutZero) {
    // Only knobs 0 and 1 exist, so 5 is out of range and must not be used as an index.
    start(5);
    run_until(20.0);
    EXPECT_NEAR(crosshair->transform().local_position.x, 100.0f, 0.01f);
}

}  // namespace

// The crosshair and a pirate on the real screen: the widget system places the crosshair,
// the physics system reports the overlap of its area with the pirate's projected one.
TEST(LockOnOnScreen, APirateCrossingTheCrosshairIsLockedAndReleased) {
    test_support::game_world game;
    engine::world& w = game.w;
    w.add_system<engine::widget_system>();
    w.add_system<engine::physics_system>();
    auto& cam = w.create_object("Main Camera");
    cam.tag = "MainCamera";
    cam.add_component<engine::camera>();

    auto& hud = w.create_object("hud");
    hud.add_component<engine::canvas>();
    auto& crosshair = w.create_object("crosshair", &hud);
    crosshair.add_component<engine::rect_transform>().place({0.5f, 0.5f}, {0, 0}, {80, 80});
    auto& image = crosshair.add_component<engine::image>();
    crosshair.add_component<engine::trigger_area_2d>().radius = 40.0f;
    // No knobs are given, so the crosshair has nothing to trail and stays at the centre, where the
    // pirate will appear.
    auto& lock = crosshair.add_component<game::lockon_enemies>();
    lock.image = &image;

    auto& holder = w.create_object("pirate_holder");
    holder.transform().set_position(vec3(0, 0, 200));
    w.create_object("pirate_drone_4", &holder);
    engine::scene_object* area = &holder;
    for (const char* name : {"model", "hull", "sensor_mount", "screen_area"})
        area = &w.create_object(name, area);
    auto& pirate_area = area->add_component<engine::trigger_area_2d>();
    pirate_area.source = engine::trigger_area_2d::area_source::world_object;
    pirate_area.radius = 30.0f;

    w.flush_pending();
    // An overlap that began during the wait would be ignored, and with no new entry afterwards the
    // pirate would not be locked. Keeping it behind the camera makes the overlap begin after 3
    // seconds.
    holder.transform().set_position(vec3(0, 0, -200));  // behind the camera: no area while waiting
    game.run_until(3.1);
    EXPECT_TRUE(static_astroid_name::current_locked_ship_list.empty());

    holder.transform().set_position(vec3(0, 0, 200));
    w.advance(0.02f);
    EXPECT_EQ(static_astroid_name::current_locked_ship_list, (std::vector<std::string>{"pirate_drone_4"}));
    EXPECT_EQ(image.color, red);

    // Moving 500 units sideways at depth 200 takes the projected area off the crosshair, and the
    // physics system reports the exit in the same advance.
    holder.transform().set_position(vec3(500, 0, 200));
    w.advance(0.02f);
    EXPECT_TRUE(static_astroid_name::current_locked_ship_list.empty());
    EXPECT_EQ(image.color, green);
}

namespace {

// The crosshair takes its two colours from the chosen HUD palette, and a palette chosen
// mid-match (the pause panel) recolours it in the next frame, lock state kept.
TEST_F(LockOnTest, TheCrosshairUsesTheChosenPaletteAndFollowsAChange) {
    // The palette's colours come with their own alpha, while the crosshair is expected to keep 0.4
    // whichever palette is chosen.
    auto with_alpha = [](color c) {
        c.a = 0.4f;
        return c;
    };
    const auto& deut = game::palette_for(game::colour_blind_mode::deuteranopia);
    const auto& trit = game::palette_for(game::colour_blind_mode::tritanopia);
    auto& a = pirate("pirate_drone_1");
    game::write_option(w.store(), game::keys::hud_palette, 1.0f);
    start();
    EXPECT_EQ(image->color, with_alpha(deut.unlocked));
    run_until(3.02);
    enter(a);
    EXPECT_EQ(image->color, with_alpha(deut.locked));
    // No overlap begins or ends in this frame, so the new colour can come only from the component
    // noticing the stored palette and reapplying its current lock state.
    game::write_option(w.store(), game::keys::hud_palette, 3.0f);
    w.advance(step);
    EXPECT_EQ(image->color, with_alpha(trit.locked)) << "still locked, in the new palette";
}

}  // namespace
