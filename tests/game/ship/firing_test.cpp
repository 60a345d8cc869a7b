/*
 * Checks how a gun turns held input into shots: which template, interval and muzzle a weapon index
 * selects, when the next shot may go, and how boosting, pickups and the button's sound come in. A
 * rig builds a gun with eleven weapons and stores the equipped index before the gun starts, since
 * the gun sets itself up from it. Tests then hold the button or the space key, advance the clock,
 * and count the shots in the world or compare the physics steps they were made in. Shots are world
 * objects of their own, so they are found by name and can outlast the gun.
 */
#include "game/ship/firing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/input.h"
#include "game/scenes/game_data.h"
#include "ship_scene.h"

namespace {

using engine::vec3;
using game::firing;
using game::static_astroid_name;

// A ship whose gun has 11 weapons, shot templates "shot_0" … "shot_10" with intervals
// 0.05 × (index + 1) s, a single muzzle at x = 0, the pair at x = -1 and 1, and the
// battery at x = 10, 11, 12 under the holder "battery". Each copy of a shot notes the
// physics step it was made in.
struct gun_rig {
    // An empty list of rates means the default intervals; any other list needs at least 11
    // entries, because at() throws on a missing one.
    gun_rig(ship_test::scene& s, int equipped, std::vector<float> rates = {}) : w(s.w) {
        w.store().write_int("current_bullet_index", equipped);
        auto& root = w.create_object("ship");
        // With the ship turned by 90 degrees, a shot that ignored its heading would be told apart
        // from one that took it.
        root.transform().local_rotation = engine::euler(0, 90, 0);
        gun = &root.add_component<firing>();
        for (int i = 0; i < 11; ++i) {
            auto shot = ship_test::empty_template("shot_" + std::to_string(i));
            // The callback keeps a pointer to this rig, so the rig must not be copied, moved or
            // freed while its gun can still fire.
            shot.build = [this](engine::scene_object&) { shot_steps.push_back(w.physics_step_count()); };
            gun->bullet.push_back(std::move(shot));
            gun->fire_rates_array.push_back(rates.empty() ? 0.05f * float(i + 1) : rates.at(std::size_t(i)));
            // The damage equals the index, so reading it back tells which row of the table is in
            // use.
            gun->fire_damage_array.push_back(float(i));
        }
        gun->firing_pos = &muzzle(root, "single", 0.0f);
        gun->left_right_alternate_pos = {&muzzle(root, "left", -1.0f), &muzzle(root, "right", 1.0f)};
        auto& holder = w.create_object("battery", &root);
        for (int i = 0; i < 3; ++i)
            gun->firing_pos_multiples.emplace_back(
                &muzzle(holder, "heavy_" + std::to_string(i), 10.0f + float(i)));
        gun->multiple_firepos_holder = &holder;
        w.flush_pending();
    }
    engine::scene_object& muzzle(engine::scene_object& parent, std::string name, float x) {
        auto& m = w.create_object(std::move(name), &parent);
        // The world position is set because the parent is turned: a local x of 1 would end up on
        // the world's z axis, and the tests tell muzzles apart by world x.
        m.transform().set_position({x, 0, 0});
        return m;
    }
    engine::world& w;
    firing* gun = nullptr;
    std::vector<std::uint64_t> shot_steps;
};

class FiringTest : public ::testing::Test, public ship_test::scene {
protected:
    // Call it once per test. A second call frees the first rig while that gun, still in the world,
    // has templates that write to it.
    firing& make_gun(int equipped) {
        rig = std::make_unique<gun_rig>(*this, equipped);
        return *rig->gun;
    }
    // World x of every live shot, in the order they were fired.
    std::vector<float> shot_xs() {
        std::vector<float> xs;
        for (const auto& o : w.objects())
            if (o->name.starts_with("shot_") && !o->destroyed()) xs.push_back(o->transform().position().x);
        return xs;
    }
    int shots() { return static_cast<int>(shot_xs().size()); }

    std::unique_ptr<gun_rig> rig;
};

TEST_F(FiringTest, TheEquippedWeaponSetsTheShotTheIntervalAndTheMuzzles) {
    struct weapon_case {
        int index;
        bool alternating, heavy, holder_kept;
        const char* sound;
    };
    // Weapons 0 to 2 use the pair, 10 the battery and the rest the single muzzle; the cases take
    // both ends of the pair's range and one of each other kind.
    constexpr weapon_case cases[] = {
        {0, true, false, false, "basic_laser"},
        {2, true, false, false, "basic_laser"},
        {5, false, false, false, "basic_laser"},
        {10, false, true, true, "multi_shot"},
    };
    for (const auto& c : cases) {
        ship_test::scene s;
        gun_rig r(s, c.index);
        // The gun removes the battery's holder unless weapon 10 is equipped, and the removal needs
        // a frame to show.
        s.frame();
        const firing& g = *r.gun;
        EXPECT_EQ(g.fired_template().name, "shot_" + std::to_string(c.index));
        EXPECT_FLOAT_EQ(g.interval(), 0.05f * float(c.index + 1));
        EXPECT_FLOAT_EQ(g.weapon_damage(), float(c.index));
        EXPECT_EQ(g.alternating(), c.alternating) << "weapon " << c.index;
        EXPECT_EQ(g.heavy(), c.heavy) << "weapon " << c.index;
        EXPECT_EQ(s.count_named("battery"), c.holder_kept ? 1 : 0) << "weapon " << c.index;
        EXPECT_EQ(g.shot_sound(), c.sound);
    }
}

TEST_F(FiringTest, ASavedIndexOutsideTheTablesIsClampedAndLoggedOnce) {
    for (int saved : {42, -3}) {
        ship_test::scene s;
        gun_rig r(s, saved);
        // Out-of-range values go to the nearest end of the tables: 42 becomes 10 and -3 becomes 0.
        const int expected = saved < 0 ? 0 : 10;
        EXPECT_EQ(r.gun->fired_template().name, "shot_" + std::to_string(expected)) << "saved " << saved;
        const auto lines = std::count_if(
            s.w.log().lines().begin(), s.w.log().lines().end(),
            [](const std::string& l) { return l.find("current_bullet_index") != std::string::npos; });
        EXPECT_EQ(lines, 1);
        r.gun->fire_from_ui_down();
        // Two frames are 0.04 s, shorter than even weapon 0's interval of 0.05 s, so exactly one
        // shot is due.
        s.frames(2);
        EXPECT_EQ(s.count_named("shot_" + std::to_string(expected)), 1) << "the clamped weapon fires";
    }
}

TEST_F(FiringTest, TheAlternatingPairTakesTurnsWhileFireIsHeld) {
    firing& gun = make_gun(1);  // one shot per 0.1 s
    gun.fire_from_ui_down();
    run_until(0.65);
    const auto xs = shot_xs();
    // Shots come at most 0.12 s apart, which gives six by 0.65 s. The lower limit keeps the
    // comparison below from passing with nothing to compare.
    ASSERT_GE(xs.size(), 5u);
    for (std::size_t i = 1; i < xs.size(); ++i)
        EXPECT_NE(xs[i], xs[i - 1]) << "shot " << i << " left the same side";
    for (float x : xs) EXPECT_TRUE(x == -1.0f || x == 1.0f) << x;
    EXPECT_EQ(plays("basic_laser"), static_cast<int>(xs.size()));

    // Released, the pair moves on at every step in which a shot may go.
    gun.fire_from_ui_up();
    frames(10);  // past the last interval
    // Once the interval has run out, each step could fire, so the index flips every frame and is
    // back where it was after two.
    const int index = gun.next_muzzle();
    frame();
    EXPECT_NE(gun.next_muzzle(), index);
    frame();
    EXPECT_EQ(gun.next_muzzle(), index);
}

TEST_F(FiringTest, AShotLeavesWithTheShipsHeadingAndOutlivesTheGunForItsFiveSeconds) {
    firing& gun = make_gun(4);
    gun.fire_from_ui_down();
    frame();
    // Letting go after one frame, well inside weapon 4's interval of 0.25 s, leaves a single shot
    // to follow.
    gun.fire_from_ui_up();
    auto live = named("shot_4");
    ASSERT_EQ(live.size(), 1u);
    EXPECT_NEAR(engine::distance(live[0]->transform().position(), vec3(0)), 0.0f, 1e-5f)
        << "weapons other than 0-2 and 10 use the single muzzle";
    EXPECT_NEAR(engine::angle(live[0]->transform().rotation(), engine::euler(0, 90, 0)), 0.0f, 1e-2f);

    // The five seconds must belong to the shot: if the gun did the removal, destroying it here
    // would leave the shot in the world for good.
    w.destroy(gun);  // game over
    run_until(4.9);
    EXPECT_EQ(count_named("shot_4"), 1);
    run_until(5.1);
    EXPECT_EQ(count_named("shot_4"), 0);
}

TEST_F(FiringTest, ButtonAndSpaceShareOneGate) {
    firing& gun = make_gun(5);  // one shot per 0.3 s
    gun.fire_from_ui_down();
    // Separate timers for button and key would give about eight shots in this second.
    w.input().set_key("space", true);
    run_until(1.0);
    // 0.3 s of interval plus up to one step of wait each: shots at about 0.02, 0.34, 0.66, 0.98.
    EXPECT_EQ(shots(), 4) << "holding both never fires faster than one";
}

// Each shot comes at the first physics step after the interval has run out: with 0.02 s
// steps, ceil(fire_rate / 0.02) steps apart, or one more where the float sums land just
// short, whatever the frame rate.
TEST(FiringCadence, EveryShippedWeaponFiresAtTheFirstStepAfterItsInterval) {
    const auto& weapons = game::shipped_data().weapons;
    ASSERT_GE(weapons.size(), 11u);
    std::vector<float> rates;
    // The real intervals replace the rig's made-up ones, so a changed weapon table is tested as
    // well.
    for (const auto& weapon : weapons) rates.push_back(weapon.fire_rate);
    // Neither rate lines up with the 0.02 s step: at 60 fps some frames run no step, at 30 fps
    // some run two. Gaps are therefore measured in physics steps and not in frames.
    for (int fps : {60, 30}) {
        for (int index = 0; index < 11; ++index) {
            ship_test::scene s;
            gun_rig r(s, index, rates);
            r.gun->fire_from_ui_down();
            while (s.w.game_time() < 3.0) s.w.advance(1.0f / float(fps));
            const float rate = rates[std::size_t(index)];
            // 1e-6 absorbs the rounding of the division: 0.14 / 0.02 is 7, not 7.000000000000001.
            const auto fastest = static_cast<std::uint64_t>(std::ceil(double(rate) / 0.02 - 1e-6));
            // With too few shots the loop below would have nothing to check and pass.
            ASSERT_GE(r.shot_steps.size(), 9u) << "weapon " << index << " at " << fps << " fps";
            for (std::size_t i = 1; i < r.shot_steps.size(); ++i) {
                // An interval of 0.05 s is 2.5 steps, so gaps of 3 and 4 steps are accepted and 2
                // is too fast.
                const auto gap = r.shot_steps[i] - r.shot_steps[i - 1];
                EXPECT_GE(gap, fastest)
                    << "weapon " << index << " (" << rate << " s) at " << fps << " fps, shot " << i;
                EXPECT_LE(gap, fastest + 1)
                    << "weapon " << index << " (" << rate << " s) at " << fps << " fps, shot " << i;
            }
        }
    }
}

TEST_F(FiringTest, TheBoostHoldsFireAndAHeldButtonCountsAsReleased) {
    firing& gun = make_gun(0);
    gun.fire_from_ui_down();
    frame();
    ASSERT_EQ(shots(), 1);
    // This flag is static and not part of the world, so the test has to clear it again itself.
    static_astroid_name::ship_boosted = true;
    w.input().set_key("space", true);
    run_until(1.0);
    EXPECT_EQ(shots(), 1) << "no shot while boosting, not even by key";

    // The key is let go before the boost ends, so a shot after it could only come from the button
    // pressed at the start.
    w.input().set_key("space", false);
    static_astroid_name::ship_boosted = false;
    run_until(2.0);
    EXPECT_EQ(shots(), 1) << "firing does not resume until the button is pressed again";
    gun.fire_from_ui_down();
    frame();
    EXPECT_EQ(shots(), 2);
}

TEST_F(FiringTest, HeavyFireCyclesItsBatteryAndIsAudibleOnlyWhileTheButtonIsHeld) {
    firing& gun = make_gun(10);
    EXPECT_EQ(plays("multi_shot"), 1) << "started silently at once";
    EXPECT_FLOAT_EQ(volume("multi_shot"), 0.0f);

    // The battery moves on every step, fired or not.
    const int index = gun.next_muzzle();
    frame();
    // The index wraps after the third muzzle. Unlike the pair, the battery does not wait for the
    // interval.
    EXPECT_EQ(gun.next_muzzle(), (index + 1) % 3);

    w.input().set_key("space", true);
    frame();
    EXPECT_EQ(shots(), 1);
    EXPECT_FLOAT_EQ(volume("multi_shot"), 0.0f) << "shots by key alone stay silent";
    w.input().set_key("space", false);

    gun.fire_from_ui_down();
    EXPECT_FLOAT_EQ(volume("multi_shot"), 1.0f);
    run_until(w.game_time() + 1.0);
    for (float x : shot_xs()) EXPECT_TRUE(x >= 10.0f && x <= 12.0f) << x;
    gun.fire_from_ui_up();
    // Four frames are 0.08 s and two more make 0.12 s, on either side of the 0.1 s delay.
    frames(4);
    EXPECT_FLOAT_EQ(volume("multi_shot"), 1.0f) << "audible until 0.1 s after the release";
    frames(2);
    EXPECT_FLOAT_EQ(volume("multi_shot"), 0.0f);
}

TEST_F(FiringTest, AWeaponPickupSwapsOnlyTheShotClampedToTheTemplates) {
    struct pickup_case {
        const char* tag;
        const char* shot;
    };
    // The digits in the tag choose the template: none means 0, and 25 is cut to the last one, 10.
    // The twenty-digit number does not fit an int and must also end at 10 rather than wrap round
    // to some other index.
    constexpr pickup_case cases[] = {
        {"bullet_type3", "shot_3"},
        {"bullet_type_7", "shot_7"},
        {"bullet_type25", "shot_10"},
        {"bullet_type", "shot_0"},
        {"bullet_type99999999999999999999", "shot_10"},
    };
    firing& gun = make_gun(1);
    for (const auto& c : cases) {
        auto& pickup = w.create_object("pickup");
        pickup.tag = c.tag;
        ship_test::trigger(gun, pickup);
        EXPECT_EQ(gun.fired_template().name, c.shot) << c.tag;
        EXPECT_FLOAT_EQ(gun.interval(), 0.1f) << "the interval stays the equipped weapon's";
        EXPECT_TRUE(gun.alternating());
    }
    EXPECT_EQ(plays("power_up"), 5);
    // The saved index stays at 1, so the pickup's shot is not carried over to the next gun.
    EXPECT_EQ(w.store().read_int("current_bullet_index"), 1);

    auto& not_a_pickup = w.create_object("healthpack");
    not_a_pickup.tag = "healthobject";
    ship_test::trigger(gun, not_a_pickup);
    EXPECT_EQ(plays("power_up"), 5);
}

TEST(GetIntFromString, CollectsEveryDigitInOrder) {
    struct digits_case {
        const char* text;
        int value;
    };
    // Digits are joined across the letters between them, so "a1b2c3" gives 123, and leading zeros
    // do not count.
    constexpr digits_case cases[] = {
        {"bullet_type3", 3}, {"bullet_type_12", 12}, {"bullet_type", 0}, {"a1b2c3", 123}, {"", 0}, {"007", 7},
    };
    for (const auto& c : cases) EXPECT_EQ(firing::get_int_from_string(c.text), c.value) << c.text;
}

}  // namespace
