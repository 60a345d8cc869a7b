/*
 * Checks the hangar shop, where ships and weapons are browsed, bought and equipped, and the match
 * component that keeps the equipped ship's model. The shop and the tests share a key-value store:
 * a test seeds the balance and indices, presses a button by calling the shop's method, and reads
 * the keys back. Labels sit in the middle of that path, because they are refreshed on a frame and
 * a purchase reads the balance from its label. A test therefore runs a frame after changing the
 * selection and before saving, and a second one where a label lags behind the store.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/widgets/widgets.h"
#include "game/core/saved_progress.h"
#include "game/menus/loadouts.h"
#include "game/menus/pick_loadouts.h"
#include "menu_world.h"

namespace {

// Any colour other than black would do: the tests must be able to tell an arrow that was blackened
// from one that kept or regained its own colour.
const engine::color arrow_color{0.9f, 0.8f, 0.1f, 1.0f};
const engine::color black{0, 0, 0, 1};

// The hangar with three ships (the first free) and three weapons (the first free).
struct hangar {
    // Builds a complete shop and starts it. The name, price and power tables hold three entries,
    // so ship_count must not exceed 3.
    explicit hangar(int balance = 2000, int saved_ship = 0, int ship_count = 3) {
        // Seeding comes first so that the balance and ship chosen by the test overwrite the
        // first-launch values instead of being overwritten by them.
        game::seed_first_launch(store);
        store.write_int("user_price", balance);
        store.write_int("ship_index", saved_ship);
        auto& w = m.w;
        auto& holder = w.create_object("hangar");
        shop = &holder.add_component<game::loadouts>();
        animator = &holder.add_component<engine::animator>();
        shop->ship_animator = animator;

        auto& ship_tab = w.create_object("ship_selection");
        auto& weapon_tab = w.create_object("weapon_selection");
        auto& info = w.create_object("ship_selection_panel");
        weapon_tab.set_active(false);
        shop->ship_selection = ship_tab.self();
        shop->weapon_selection = weapon_tab.self();
        shop->ship_selection_panel = info.self();
        panel = &w.create_object("not_enough_panel");
        panel->set_active(false);
        shop->not_enough_panel = panel->self();
        ship_child = &w.create_object("ship_child");
        // A non-zero offset makes the reset to the origin visible; starting at zero, the check
        // would pass even if nothing was reset.
        ship_child->transform().local_position = {0, 3, 0};  // mid-animation when the scene opens
        shop->ship_child = ship_child->self();
        // Loops over the addresses of the shop's references, so assigning through the pointer
        // fills the shop's own field with a separate image per arrow.
        for (engine::ref<engine::image>* arrow : {&shop->left_button, &shop->right_button}) {
            auto& img = w.create_object("arrow").add_component<engine::image>();
            img.color = arrow_color;
            *arrow = &img;
        }
        for (engine::ref<engine::text_label>* label :
             {&shop->buyOrEquipBtnText, &shop->weapon_label, &shop->weapon_price, &shop->userPriceTxt,
              &shop->buy_equip_ship_text, &shop->current_ship_name_txt, &shop->current_ship_price_txt,
              &shop->display_ship_power_txt})
            *label = &w.create_object("label").add_component<engine::text_label>();

        const std::vector<std::string> names = {"ship_a", "ship_b", "ship_c"};
        const std::vector<int> prices = {0, 1500, 4000};
        const std::vector<float> powers = {0.015f, 0.03f, 0.05f};
        // Index i ties together model, save name, display name, price and power, so a ship has to
        // be added to each list. The power texts come out as 15 %, 30 % and 45 %.
        for (int i = 0; i < ship_count; ++i) {
            ships.push_back(&w.create_object("model_" + names[i], ship_child));
            shop->all_ships.push_back(ships.back()->self());
            shop->ship_save_names.push_back(names[i]);
            shop->display_ship_names.push_back("Ship " + std::to_string(i));
            shop->ship_prices.push_back(prices[i]);
            shop->ship_power.push_back(powers[i]);
            shop->ship_power_to_display_as.push_back(std::to_string(i * 15 + 15) + " %");
        }
        shop->bullet_save_names = {"laser_a", "laser_b", "laser_c"};
        shop->bullet_display_names = {"Laser A", "Laser B", "Laser C"};
        shop->bulletPrices = {0, 800, 2500};
        // Starts the shop, which opens the carousel and steps it once. A test therefore begins
        // with one "simple_click" already counted.
        w.flush_pending();
    }
    // The shown weapon is chosen through the store, so a frame has to pass before the labels match
    // the new index.
    void show_weapon(int index) {
        store.write_int("weapon_index", index);
        m.frame();
    }
    std::string text(const engine::ref<engine::text_label>& label) const { return label->text; }
    // Returns the index of the single active model, -1 if none is active and -2 if several are.
    // With models 0 and 1 both active, found goes from -1 to 0 and then to -2, where it stays, so
    // an overlap cannot pass as a valid index.
    int active_ship() const {
        int found = -1;
        for (std::size_t i = 0; i < ships.size(); ++i)
            if (ships[i]->active_self()) found = found == -1 ? static_cast<int>(i) : -2;
        return found;
    }

    // Must be declared before m, which receives its address: members are constructed in
    // declaration order and destroyed in reverse, so the store outlives its user.
    engine::memory_store store;
    menu_test::menu_world m{&store};
    game::loadouts* shop = nullptr;
    engine::animator* animator = nullptr;
    engine::scene_object* panel = nullptr;
    engine::scene_object* ship_child = nullptr;
    std::vector<engine::scene_object*> ships;
};

// A black arrow marks an end of the list. With three ships, index 0 blackens the left arrow and
// index 2 the right; a single ship is both ends at once. Saved indices outside the list, such as 7
// or -1, open on ship 0.
TEST(Hangar, CarouselOpensOnTheSavedShipWithItsArrows) {
    struct open_case {
        int saved;
        int ship_count;
        int shown;
        bool left_black, right_black;
    };
    const open_case cases[] = {
        {0, 3, 0, true, false},  // first launch
        {1, 3, 1, false, false}, {2, 3, 2, false, true},
        {7, 3, 0, true, false},                          // a save from a longer ship list opens on ship 0
        {-1, 3, 0, true, false}, {0, 1, 0, true, true},  // a single ship: both arrows black
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("saved ship " + std::to_string(c.saved) + " of " + std::to_string(c.ship_count));
        hangar h(2000, c.saved, c.ship_count);
        EXPECT_EQ(h.shop->shown_ship(), c.shown);
        EXPECT_EQ(h.active_ship(), c.shown) << "exactly the shown ship is active";
        EXPECT_EQ(h.shop->left_button->color, c.left_black ? black : arrow_color);
        EXPECT_EQ(h.shop->right_button->color, c.right_black ? black : arrow_color);
        EXPECT_EQ(h.ship_child->transform().local_position, engine::vec3(0.0f))
            << "rests at its parent's origin";
        EXPECT_EQ(h.m.plays("simple_click"), 1) << "opening steps the carousel once";
    }
}

// One step back from ship 0 stays at 0, and three steps forward give 1, 2 and 2 again. Returning
// to the middle ship must also restore the colour of both arrows.
TEST(Hangar, ArrowsStepWithoutWrappingAround) {
    hangar h;
    h.shop->previous_ship();
    EXPECT_EQ(h.shop->shown_ship(), 0);
    h.shop->next_ship();
    h.shop->next_ship();
    h.shop->next_ship();
    EXPECT_EQ(h.shop->shown_ship(), 2);
    EXPECT_EQ(h.active_ship(), 2);
    h.shop->previous_ship();
    EXPECT_EQ(h.shop->shown_ship(), 1);
    EXPECT_EQ(h.shop->left_button->color, arrow_color);
    EXPECT_EQ(h.shop->right_button->color, arrow_color);
}

// The frame after each step is needed because stepping changes the shown ship, while the label
// texts are checked as a frame leaves them.
TEST(Hangar, ShipLabelsShowBuyUntilOwnedAndAZeroPriceShowsEquipFromTheStart) {
    hangar h;
    h.m.frame();
    EXPECT_EQ(h.text(h.shop->current_ship_name_txt), "Ship 0");
    EXPECT_EQ(h.text(h.shop->buy_equip_ship_text), "Equip");
    EXPECT_EQ(h.text(h.shop->userPriceTxt), "2000");
    h.shop->next_ship();
    h.m.frame();
    EXPECT_EQ(h.text(h.shop->current_ship_name_txt), "Ship 1");
    EXPECT_EQ(h.text(h.shop->current_ship_price_txt), "1500");
    EXPECT_EQ(h.text(h.shop->display_ship_power_txt), "30 %");
    EXPECT_EQ(h.text(h.shop->buy_equip_ship_text), "Buy");
}

// A balance of 1500 against a price of 1500 is the boundary: equal is enough. The purchase marks
// the ship as owned, saves its index and copies its power of 0.03 into the store.
TEST(Hangar, BuyingAShipWithTheExactBalanceEquipsItAndLeavesZero) {
    hangar h(1500);
    h.shop->next_ship();
    h.m.frame();
    h.shop->save_ship_loadout();
    EXPECT_EQ(h.store.read_int("user_price"), 0);
    EXPECT_EQ(h.store.read_int("ship_b"), 1);
    EXPECT_EQ(h.store.read_int("ship_index"), 1);
    EXPECT_FLOAT_EQ(h.store.read_float("ship_endurance_capacity"), 0.03f);
    EXPECT_EQ(h.store.read_int("ship_endurance_capacity"), 0) << "stored as a float";
    EXPECT_TRUE(h.animator->get_bool("move_now"));
    EXPECT_FALSE(h.panel->active_self());
    EXPECT_EQ(h.m.plays("equip"), 1);

    // The price label is written before the owned item's price is zeroed.
    h.m.frame();
    EXPECT_EQ(h.text(h.shop->current_ship_price_txt), "1500");
    EXPECT_EQ(h.text(h.shop->buy_equip_ship_text), "Equip");
    EXPECT_EQ(h.text(h.shop->userPriceTxt), "0");
    // A second frame is needed: the first one still wrote 1500 before zeroing the price, so the
    // zero reaches the label one frame later.
    h.m.frame();
    EXPECT_EQ(h.text(h.shop->current_ship_price_txt), "0");

    // Equipping it again costs nothing.
    h.store.write_int("user_price", 40);
    h.m.frame();
    h.shop->save_ship_loadout();
    EXPECT_EQ(h.store.read_int("user_price"), 40);
}

// The balance of 1499 is one short of the price.
TEST(Hangar, AShortBalanceShowsThePanelChangesNothingAndStillSoundsEquip) {
    hangar h(1499);
    h.shop->next_ship();
    h.m.frame();
    // Copies the stored ints and floats, so the comparison also notices a write to a key this test
    // does not name.
    const auto ints = h.store.all_ints();
    const auto floats = h.store.all_floats();
    h.shop->save_ship_loadout();
    EXPECT_TRUE(h.panel->active_self());
    EXPECT_EQ(h.store.all_ints(), ints);
    EXPECT_EQ(h.store.all_floats(), floats);
    EXPECT_EQ(h.m.plays("equip"), 1);
    // A refused purchase must not start the lock that follows a successful save, or the arrows
    // would stop working for no reason.
    EXPECT_FALSE(h.shop->carousel_locked());

    h.shop->disable_not_enough_panel_object();
    EXPECT_FALSE(h.panel->active_self());
}

// The three presses would lead from ship 1 to 2, 1 and 0 if the carousel moved. They are
// deliberately unbalanced, so ending on 1 proves the lock and not a cancelled-out round trip.
TEST(Hangar, ArrowsOnlyClickForTheTwoAndAHalfSecondsAfterASave) {
    hangar h;
    h.shop->next_ship();
    h.m.frame();
    h.shop->save_ship_loadout();
    const int clicks = h.m.plays("simple_click");
    h.shop->next_ship();
    h.shop->previous_ship();
    h.shop->previous_ship();
    EXPECT_EQ(h.m.plays("simple_click"), clicks + 3);
    EXPECT_EQ(h.shop->shown_ship(), 1) << "a locked carousel does not move";

    // Runs 2.46 s and then a further 0.06 s, 2.52 s in total, which encloses the 2.5 s unlock.
    h.m.run_for(2.46);
    EXPECT_TRUE(h.shop->carousel_locked());
    // Displaces the model by hand, so its return to the origin can be credited to the unlock.
    h.ship_child->transform().local_position = {0, 5, 0};  // where the animation took it
    h.m.run_for(0.06);
    EXPECT_FALSE(h.shop->carousel_locked());
    EXPECT_FALSE(h.animator->get_bool("move_now"));
    EXPECT_EQ(h.ship_child->transform().local_position, engine::vec3(0.0f));
    h.shop->next_ship();
    EXPECT_EQ(h.shop->shown_ship(), 2) << "the carousel continues from the bought ship";
}

// Follows the balance through three saves: 2000 less 800 leaves 1200, and equipping the free
// weapon and then the owned one leaves it at 1200. Equipping changes current_bullet_index, which
// is separate from the browsing key weapon_index.
TEST(Hangar, WeaponsAreBoughtOnceAndThenEquippedForFree) {
    hangar h(2000);
    h.show_weapon(1);
    EXPECT_EQ(h.text(h.shop->weapon_label), "Laser B");
    EXPECT_EQ(h.text(h.shop->weapon_price), "800");
    EXPECT_EQ(h.text(h.shop->buyOrEquipBtnText), "Buy");
    h.shop->save_weapon_loadout();
    EXPECT_EQ(h.store.read_int("user_price"), 1200);
    EXPECT_EQ(h.store.read_int("laser_b"), 1);
    EXPECT_EQ(h.store.read_int("current_bullet_index"), 1);

    h.show_weapon(0);
    EXPECT_EQ(h.text(h.shop->buyOrEquipBtnText), "Equip") << "a zero-priced weapon";
    h.shop->save_weapon_loadout();
    EXPECT_EQ(h.store.read_int("current_bullet_index"), 0);
    EXPECT_EQ(h.store.read_int("user_price"), 1200);

    h.show_weapon(1);
    // The extra frame lets the price label catch up, since the zero for an owned weapon shows one
    // frame after ownership is noticed.
    h.m.frame();
    EXPECT_EQ(h.text(h.shop->buyOrEquipBtnText), "Equip");
    EXPECT_EQ(h.text(h.shop->weapon_price), "0");
    h.shop->save_weapon_loadout();
    EXPECT_EQ(h.store.read_int("current_bullet_index"), 1);
    EXPECT_EQ(h.store.read_int("user_price"), 1200) << "equipping an owned weapon is free";
    EXPECT_EQ(h.m.plays("equip"), 3);

    h.show_weapon(2);
    h.shop->save_weapon_loadout();
    EXPECT_TRUE(h.panel->active_self()) << "2500 is more than 1200";
    EXPECT_EQ(h.store.read_int("laser_c"), 0);
}

// Display and purchase treat a bad index differently: the labels use the nearest valid weapon,
// while saving refuses. Index 3 is the first one past the end, and -2 falls on the first weapon.
TEST(Hangar, AWeaponIndexBeyondTheListShowsTheLastWeaponAndBuysNothing) {
    for (const int index : {3, 17, -2}) {
        SCOPED_TRACE("weapon_index " + std::to_string(index));
        // The large balance rules out lack of money as the reason for the refusal, which the
        // hidden panel confirms.
        hangar h(90000);
        h.show_weapon(index);
        const bool past_end = index > 0;
        EXPECT_EQ(h.text(h.shop->weapon_label), past_end ? "Laser C" : "Laser A");
        EXPECT_EQ(h.text(h.shop->weapon_price), past_end ? "2500" : "0");
        const auto ints = h.store.all_ints();
        h.shop->save_weapon_loadout();
        EXPECT_EQ(h.store.all_ints(), ints) << "no key changes";
        EXPECT_FALSE(h.panel->active_self());
        EXPECT_EQ(h.m.plays("equip"), 1) << "the press still sounds";
    }
}

// The text begins with digits on purpose: a parser that stops at the first non-digit would read
// 5000, enough for the 800 weapon and the 1500 ship. The whole label has to be a number.
TEST(Hangar, ABalanceLabelThatIsNotANumberBuysNothingAndSaysSo) {
    hangar h(5000);
    h.show_weapon(1);
    // No frame may run between this line and the saves, because a frame writes the stored balance
    // back into the label.
    h.shop->userPriceTxt->text = "5000 credits";
    const auto ints = h.store.all_ints();
    h.shop->save_weapon_loadout();
    h.shop->next_ship();
    h.shop->save_ship_loadout();
    EXPECT_EQ(h.store.all_ints(), ints);
    EXPECT_TRUE(h.m.logged("5000 credits"));
}

TEST(Hangar, TabsSwapTheirContentAndClick) {
    hangar h;
    h.shop->weapon_selection_menu();
    EXPECT_FALSE(h.shop->ship_selection->active_self());
    EXPECT_FALSE(h.shop->ship_selection_panel->active_self());
    EXPECT_TRUE(h.shop->weapon_selection->active_self());
    h.shop->ship_selection_menu();
    EXPECT_TRUE(h.shop->ship_selection->active_self());
    EXPECT_TRUE(h.shop->ship_selection_panel->active_self());
    EXPECT_FALSE(h.shop->weapon_selection->active_self());
    EXPECT_EQ(h.m.plays("simple_click"), 3);  // one from opening the carousel
}

// Invokes the button's action by name and asserts that the name was found. The click count is 2
// because opening the carousel made the first, and 0.68 s and 0.72 s enclose the 0.7 s delay.
TEST(Hangar, BackButtonClicksAtOnceAndLeavesAfterSevenTenths) {
    hangar h;
    ASSERT_TRUE(h.shop->call("main_menu"));
    EXPECT_EQ(h.m.plays("simple_click"), 2);
    h.m.run_for(0.68);
    EXPECT_FALSE(h.m.switched());
    h.m.run_for(0.04);
    EXPECT_TRUE(h.m.switched_to("main_menu"));
}

// --- The match keeps only the equipped ship ------------------------------------------------

TEST(PickLoadouts, KeepsTheSavedShipModelAndRemovesItself) {
    struct pick_case {
        int saved;
        int kept;
    };
    const pick_case cases[] = {{1, 1}, {2, 2}, {0, 0}, {3, 0}, {-4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("ship_index " + std::to_string(c.saved));
        menu_test::menu_world m;
        // Starts from 30 so that reading 60 afterwards shows the component set the rate and did
        // not merely find it there.
        m.w.set_target_frame_rate(30);
        m.w.store().write_int("ship_index", c.saved);
        auto& rig = m.w.create_object("ship_models");
        auto& pick = rig.add_component<game::pick_loadouts>();
        // Holds references instead of pointers, because two of the three models are destroyed and
        // must still be testable afterwards.
        std::vector<engine::object_ref> models;
        for (int i = 0; i < 3; ++i) {
            auto& model = m.w.create_object("model_" + std::to_string(i), &rig);
            // Models start inactive, so the kept one has to be switched on as well as spared.
            model.set_active(false);
            models.push_back(model.self());
            pick.ships.push_back(model.self());
        }
        m.frame();
        EXPECT_EQ(m.w.target_frame_rate(), 60);
        for (int i = 0; i < 3; ++i) {
            const engine::object_ref& model = models[static_cast<std::size_t>(i)];
            if (i == c.kept) {
                // Asserted first because the next line dereferences the model, which must not
                // happen if it was destroyed.
                ASSERT_TRUE(model) << "the equipped model stays";
                EXPECT_TRUE(model->active_self());
            } else {
                EXPECT_FALSE(model) << "model " << i << " is destroyed";
            }
        }
        // The component removes itself but leaves its object, which still carries the kept model
        // as a child.
        EXPECT_EQ(rig.get_component<game::pick_loadouts>(), nullptr) << "runs once per match";
    }
}

}  // namespace
