/*
 * Feeds trigger contacts to a ship by hand and checks what each kind of object does to its health,
 * health bar, sounds, effects and the end of the match. The fixture wires ship, guns, bar and
 * match controller together and runs 3 s, because the armour is only in place after the ship's
 * start-up step. A contact acts at once, while its later results, such as the loss 2 s after
 * health falls below zero, are reached by advancing the world clock. Losses are seen through the
 * panel that the match controller switches on.
 */
#include <gtest/gtest.h>

#include "game/hud/ui_bar_script.h"
#include "game/ship/firing.h"
#include "ship_scene.h"

namespace {

using game::ship_controller;

class DamageTest : public ::testing::Test, public ship_test::scene {
protected:
    void SetUp() override {
        // Must be stored before the start-up step reads it. A hit costs 0.1 minus the armour, so
        // with 0.015 each one takes 0.085, the figure behind most health values below.
        w.store().write_float("ship_endurance_capacity", 0.015f);

        auto& match_holder = w.create_object("match");
        match = &match_holder.add_component<game::in_game_settings>();
        loss_panel = &w.create_object("loss_panel");
        loss_panel->set_active(false);
        match->enable_object_at_over.emplace_back(loss_panel);

        auto& bar = w.create_object("health_bar");
        hps = &bar.add_component<game::UIBarScript>();

        auto& root = w.create_object("ship");
        ship = &root.add_component<ship_controller>();
        ship->rb = &root.add_component<engine::rigid_body>();
        ship->fire_pos = &root;
        guns = &root.add_component<game::firing>();
        ship->firing_script = guns;
        ship->HPS = hps;
        // These templates add nothing but a named object per copy, which lets the tests count
        // effects by name.
        ship->explosion = ship_test::empty_template("hit_explosion");
        ship->power_up_glow_again = ship_test::empty_template("glow");
        // Nothing hands this child to the ship, which has to find it by itself; keep its name and
        // its place under the root when changing the setup.
        body = &w.create_object("ship_child", &root);
        wreck = &w.create_object("wreck", &root);
        wreck->set_active(false);
        ship->self_explosion_gameover = wreck;
        w.flush_pending();
        run_until(3.0);  // armour and the full bar come with the start-up step
    }

    // The tag decides how the ship treats a contact. With the default empty tag the object is a
    // plain obstacle that costs health.
    engine::scene_object& make(std::string name, std::string tag = "") {
        auto& o = w.create_object(std::move(name));
        o.tag = std::move(tag);
        return o;
    }
    // A hit plays one of three sounds, so only their sum gives the number of hits.
    int hit_sounds() { return plays("self_hit_1") + plays("self_hit_2") + plays("self_hit_3"); }
    // The loss panel shows when the match controller runs its loss sequence; hidden again
    // it tells whether the loss is reported once more.
    bool loss_reported() {
        const bool shown = loss_panel->active_self();
        loss_panel->set_active(false);
        return shown;
    }

    game::in_game_settings* match = nullptr;
    engine::scene_object* loss_panel = nullptr;
    game::UIBarScript* hps = nullptr;
    ship_controller* ship = nullptr;
    game::firing* guns = nullptr;
    engine::scene_object* body = nullptr;
    engine::scene_object* wreck = nullptr;
};

TEST_F(DamageTest, StartUpLoadsTheArmourAndFillsTheBar) {
    EXPECT_FLOAT_EQ(ship->armour(), 0.015f);
    EXPECT_FLOAT_EQ(hps->NewValue, 1.0f);
    EXPECT_FLOAT_EQ(ship->health, 1.0f);
}

TEST_F(DamageTest, TheFirstShipSurvivesElevenHitsAndTheTwelfthDestroysIt) {
    auto& rock = make("Asteroid_1");
    // Eleven hits leave 1 - 0.935 = 0.065. The twelfth goes to -0.02 and crosses zero.
    for (int i = 0; i < 11; ++i) ship_test::trigger(*ship, rock);
    EXPECT_NEAR(ship->health, 1.0f - 11 * 0.085f, 1e-5f);
    EXPECT_TRUE(body->active_self());
    EXPECT_FALSE(ship->is_scheduled("game_over_call"));

    ship_test::trigger(*ship, rock);
    EXPECT_NEAR(ship->health, -0.02f, 1e-5f);
    EXPECT_FLOAT_EQ(hps->NewValue, ship->health) << "the bar gets the health as it is, below 0 too";
    EXPECT_FALSE(body->active_self()) << "the body is hidden at once";
    EXPECT_TRUE(wreck->active_self());
    EXPECT_EQ(plays("electric_explosion"), 1);
    EXPECT_EQ(hit_sounds(), 12);
    EXPECT_EQ(count_named("hit_explosion"), 12);

    // The two waits, to 1.9 s and then 2.05 s after the fatal hit, bracket the 2 s delay.
    run_until(w.game_time() + 1.9);
    EXPECT_FALSE(loss_reported());
    run_until(w.game_time() + 0.15);
    EXPECT_TRUE(loss_reported()) << "the match controller ran its loss sequence 2 s later";
    // The loss sequence removes the guns, and the removal shows after one more frame.
    frame();
    EXPECT_EQ(ship->object().get_component<game::firing>(), nullptr) << "the weapons are gone";
}

TEST_F(DamageTest, ArmourDecidesWhatAHitCosts) {
    struct armour_case {
        float armour;
        float after_one_hit;
    };
    // The cost is 0.1 minus the armour with no lower limit: at 0.1 a hit is free, and at 0.25 it
    // costs -0.15, which lifts the health above 1.
    constexpr armour_case cases[] = {{0.0f, 0.9f}, {0.1f, 1.0f}, {0.25f, 1.15f}};
    for (const auto& c : cases) {
        // Armour is loaded once at start-up, so each value needs its own world.
        ship_test::scene s;
        s.w.store().write_float("ship_endurance_capacity", c.armour);
        auto& root = s.w.create_object("ship");
        // This ship gets no body, bar, guns or effects, and a hit on it must still work.
        auto& other_ship = root.add_component<ship_controller>();
        s.w.flush_pending();
        s.run_until(3.0);
        auto& rock = s.w.create_object("Asteroid");
        ship_test::trigger(other_ship, rock);
        EXPECT_NEAR(other_ship.health, c.after_one_hit, 1e-5f)
            << "armour " << c.armour << ": no cap on a hit";
    }
}

TEST_F(DamageTest, AHealthPickupHealsUpToFullAndLocksForThreeSeconds) {
    ship->health = 0.9f;
    auto& pickup = make("health", "healthobject");
    // This reference turns false once the object is destroyed, so it can be asked after the pickup
    // is gone.
    const engine::object_ref taken(pickup);
    ship_test::trigger(*ship, pickup);
    EXPECT_FLOAT_EQ(ship->health, 1.0f) << "0.9 + 0.3 is capped at 1";
    EXPECT_FLOAT_EQ(hps->NewValue, 1.0f);
    EXPECT_EQ(plays("health_up"), 1);
    EXPECT_EQ(count_named("glow"), 1);
    EXPECT_FALSE(ship->power_up_accepted());

    // A second pickup inside the lock is a hit: it costs health, explodes, and stays.
    auto& second = make("health_2", "healthobject");
    ship_test::trigger(*ship, second);
    EXPECT_NEAR(ship->health, 0.915f, 1e-5f);
    EXPECT_EQ(count_named("hit_explosion"), 1);
    EXPECT_EQ(hit_sounds(), 1);

    run_until(w.game_time() + 1.05);
    EXPECT_FALSE(taken) << "the taken pickup goes after 1 s";
    EXPECT_NE(w.find("health_2"), nullptr) << "the ship does not remove a pickup it took as a hit";
    // Together with the wait above this is 3.05 s after the pickup, just past the lock. The same
    // object that was a hit before now heals, so the lock alone decides.
    run_until(w.game_time() + 2.0);
    EXPECT_TRUE(ship->power_up_accepted());
    ship_test::trigger(*ship, second);
    EXPECT_EQ(plays("health_up"), 2);
}

TEST_F(DamageTest, WeaponPickupsCostHealthWithoutAnExplosionAndOwnShotsAreIgnored) {
    auto& weapon_pickup = make("pickup", "bullet_type3");
    ship_test::trigger(*ship, weapon_pickup);
    EXPECT_NEAR(ship->health, 0.915f, 1e-5f);
    EXPECT_EQ(hit_sounds(), 1);
    EXPECT_EQ(count_named("hit_explosion"), 0);

    // The tag "bullet" is also the beginning of "bullet_type3" and "bullet_enemy", yet only this
    // one is ignored. Matching it as a prefix would make the ship immune to the other two.
    auto& own_shot = make("shot", "bullet");
    ship_test::trigger(*ship, own_shot);
    EXPECT_NEAR(ship->health, 0.915f, 1e-5f);
    EXPECT_EQ(hit_sounds(), 1);
}

TEST_F(DamageTest, TheEighthBulletSphereHitLosesAtOnceWhateverTheHealth) {
    // Eight hits cost only 0.68, so with this much health the loss can come from the hit counter
    // alone.
    ship->health = 100.0f;
    auto& shot = make("bullet_sphere", "bullet_enemy");
    // The counter starts at 8 and drops by one per hit, whatever the damage.
    for (int i = 0; i < 7; ++i) ship_test::trigger(*ship, shot);
    EXPECT_EQ(ship->bullet_sphere_hits_left(), 1);
    EXPECT_FALSE(loss_panel->active_self());

    ship_test::trigger(*ship, shot);
    EXPECT_TRUE(loss_reported()) << "lost at the 8th hit, without waiting";
    EXPECT_TRUE(body->active_self()) << "no destruction effects: the ship stays visible";
    EXPECT_FALSE(wreck->active_self());

    // Later hits count below 0 and do not report the loss again.
    ship_test::trigger(*ship, shot);
    // Waiting longer than the 2 s delay shows that no loss was scheduled either.
    run_until(w.game_time() + 2.5);
    EXPECT_FALSE(loss_reported());
}

TEST_F(DamageTest, AFatalEighthBulletSphereHitReportsTheLossNowAndTwoSecondsLater) {
    auto& shot = make("bullet_sphere", "bullet_enemy");
    for (int i = 0; i < 7; ++i) ship_test::trigger(*ship, shot);
    // 0.05 - 0.085 is -0.035, so the eighth hit uses up the counter and the health together and
    // both ways of losing apply.
    ship->health = 0.05f;
    ship_test::trigger(*ship, shot);
    EXPECT_TRUE(loss_reported()) << "at once, by the counted shot";
    run_until(w.game_time() + 1.9);
    // The check above hid the panel again, so seeing it later means a second report.
    EXPECT_FALSE(loss_reported());
    run_until(w.game_time() + 0.15);
    EXPECT_TRUE(loss_reported()) << "deliberately unguarded: the destruction reports it again 2 s later";
}

TEST_F(DamageTest, EveryHitBelowZeroSchedulesAnotherLossAndAGoneGunIsNoProblem) {
    ship->health = 0.01f;
    auto& rock = make("Asteroid");
    ship_test::trigger(*ship, rock);
    // The half second keeps the two reports apart: hits at 0 and 0.5 s give losses at 2 and 2.5 s.
    // The waits below stop just after each of them.
    run_until(w.game_time() + 0.5);
    ship_test::trigger(*ship, rock);
    EXPECT_EQ(plays("electric_explosion"), 2);
    run_until(w.game_time() + 1.55);
    EXPECT_TRUE(loss_reported());
    frame();  // the weapons are gone now; the second report must cope with that
    run_until(w.game_time() + 0.5);
    EXPECT_TRUE(loss_reported()) << "each hit below 0 reports the loss once more";
}

}  // namespace
