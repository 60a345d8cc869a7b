/*
 * Exercises mission selection in three parts: the cards with their start buttons, the scroll list
 * that snaps to a card, and the camera that glides to the card's station. The parts are linked by
 * one stored number, "weapon_index": the list writes it, while the cards and the camera copy it
 * during a frame. Each part is tested alone, with the test writing that number where the list is
 * absent. A frame therefore has to run between a write to the store and a check of what follows
 * from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/input/input.h"
#include "engine/widgets/controls.h"
#include "engine/widgets/widgets.h"
#include "game/core/saved_progress.h"
#include "game/menus/scrol_view_snappig.h"
#include "game/menus/slerp_camera_level_select.h"
#include "game/menus/walk_through_levels.h"
#include "menu_world.h"

namespace {

// Cards count from 0 and missions from 1, so wave_<n> belongs to card n - 1 and the last card, 17,
// to mission 18.
constexpr int cards = 18;
// Deliberately not the red of a locked card, and not a plain default either, so a label whose
// colour was touched can be told from one left alone.
const engine::color scene_button_color{0.2f, 0.4f, 0.6f, 1.0f};

// Every card gets its own amount, so a stored or shown reward tells which card it came from: card
// 4 gives 5400 here and 340 as its pirate score.
int bonus_of(int card) {
    return 5000 + 100 * card;
}
int pirate_score_of(int card) {
    return 300 + 10 * card;
}

// The mission cards' component with its labels and animator; "weapon_index" is written
// by the test, standing in for the snapping list.
struct mission_select {
    // The order matters: seeding writes "unlocked_level" as 0, so the test's own value has to
    // follow it. Labels, rewards and animator are all attached before flush_pending, since the
    // component writes the card texts when it starts.
    explicit mission_select(int unlocked_level) {
        game::seed_first_launch(store);
        store.write_int("unlocked_level", unlocked_level);
        auto& screen = m.w.create_object("screen");
        levels = &screen.add_component<game::walk_through_levels>();
        animator = &screen.add_component<engine::animator>();
        levels->scene_animator = animator;
        levels->level_reward = &m.w.create_object("reward").add_component<engine::text_label>();
        for (int i = 0; i < cards; ++i) {
            auto& label =
                m.w.create_object("start_text_" + std::to_string(i)).add_component<engine::text_label>();
            // Neither "Start" nor "Locked", so a label the component skips is noticed.
            label.text = "?";
            label.color = scene_button_color;
            levels->start_btn_texts.emplace_back(&label);
            levels->level_bonus.push_back(bonus_of(i));
            levels->pirate_scores.push_back(pirate_score_of(i));
        }
        m.w.flush_pending();
    }
    // Puts a card under the snap as the scroll list would, and lets a frame copy it.
    void snap(int card) {
        store.write_int("weapon_index", card);
        m.frame();
    }
    const engine::text_label& button_text(int card) const { return *levels->start_btn_texts[card]; }

    // Declared before the world, which holds a pointer to it: members are built in this order and
    // destroyed in reverse, so the store exists for the world's whole life.
    engine::memory_store store;
    menu_test::menu_world m{&store};
    game::walk_through_levels* levels = nullptr;
    engine::animator* animator = nullptr;
};

// A card is open when its index is at most "unlocked_level". With 0 only the first card reads
// "Start"; with 17 all eighteen do and the locked branch is not reached.
TEST(MissionSelect, CardsReadStartUpToTheUnlockedMissionAndLockedInRedAfterIt) {
    for (const int unlocked : {0, 1, 12, 17}) {
        SCOPED_TRACE("unlocked_level " + std::to_string(unlocked));
        mission_select screen(unlocked);
        EXPECT_FLOAT_EQ(screen.m.w.sky().get_float("_Exposure"), 1.8f);
        for (int i = 0; i < cards; ++i) {
            const auto& t = screen.button_text(i);
            if (i <= unlocked) {
                EXPECT_EQ(t.text, "Start") << "card " << i;
                EXPECT_EQ(t.color, scene_button_color) << "card " << i << " keeps the scene's colour";
            } else {
                EXPECT_EQ(t.text, "Locked") << "card " << i;
                EXPECT_EQ(t.color, (engine::color{1, 0, 0, 1})) << "card " << i;
            }
        }
    }
}

// Three rules share one table. Missions 1 to 12 react only when their own card is snapped, then
// click, and start if unlocked. Mission 13 clicks on every press wherever the list stands, and 14
// to 18 start without a click. Throughout, mission n needs an "unlocked_level" of at least n - 1,
// so mission 12 starts at 11 and only clicks at 10.
TEST(MissionSelect, StartButtonsFollowTheirPositionUnlockAndClickRules) {
    struct press_case {
        int mission;   // wave_<mission>
        int snapped;   // card under the snap
        int unlocked;  // "unlocked_level"
        bool starts;
        bool clicks;
    };
    const press_case cases[] = {
        {1, 0, 0, true, true},                                // mission 1 is always open
        {1, 1, 5, false, false},                              // another card snapped: nothing at all
        {2, 1, 0, false, true},                               // locked but snapped: only the click
        {2, 1, 1, true, true},      {3, 1, 5, false, false},  // pressed beside the snap: not even a click
        {12, 11, 11, true, true},   {12, 11, 10, false, true},
        {13, 0, 11, false, true},                               // no position check; clicks on every press
        {13, 4, 12, true, true},    {14, 0, 12, false, false},  // 14 to 18 never click
        {14, 5, 13, true, false},   {18, 0, 17, true, false},
        {18, 17, 16, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("wave_" + std::to_string(c.mission) + " with card " + std::to_string(c.snapped) +
                     " snapped, unlocked_level " + std::to_string(c.unlocked));
        mission_select screen(c.unlocked);
        // Marker values that no mission or card in the table yields, so a press that must store
        // nothing can be seen to have left them alone.
        screen.store.write_int("level_no", 99);
        screen.store.write_int("pirate_score", 111);
        screen.store.write_int("mission_reward", 2222);
        // Runs a frame before the press, so the component has already copied the snapped card and
        // its rewards when the button is called.
        screen.snap(c.snapped);

        ASSERT_TRUE(screen.levels->call("wave_" + std::to_string(c.mission)));
        EXPECT_EQ(screen.m.plays("simple_click"), c.clicks ? 1 : 0);
        EXPECT_EQ(screen.animator->get_bool("loading_screen"), c.starts);
        EXPECT_EQ(screen.store.read_int("level_no"), c.starts ? c.mission : 99);
        // Only missions 1 to 12 store rewards; 13 to 18 pay what was stored before them.
        const bool stores_rewards = c.starts && c.mission <= 12;
        // The rewards come from the snapped card. For wave_12 with card 11 that is a pirate score
        // of 300 + 110 = 410 and a bonus of 5000 + 1100 = 6100.
        EXPECT_EQ(screen.store.read_int("pirate_score"), stores_rewards ? pirate_score_of(c.snapped) : 111);
        EXPECT_EQ(screen.store.read_int("mission_reward"), stores_rewards ? bonus_of(c.snapped) : 2222);

        // The two runs end at 0.28 s and 0.32 s, on either side of the 0.3 s delay. Presses that
        // start nothing go through the same time and must still be in the old scene.
        screen.m.run_for(0.28);
        EXPECT_FALSE(screen.m.switched()) << "the loading screen plays for 0.3 s first";
        screen.m.run_for(0.04);
        EXPECT_EQ(screen.m.switched_to("one_way"), c.starts);
    }
}

// Cards 4 and 9 give 5400 and 5900. The two invalid indices, one too high and one negative, must
// then both leave 5900 standing.
TEST(MissionSelect, RewardLabelFollowsTheSnappedCardEveryFrame) {
    mission_select screen(0);
    screen.snap(4);
    EXPECT_EQ(screen.levels->level_reward->text, "Mission Reward : " + std::to_string(bonus_of(4)));
    screen.snap(9);
    EXPECT_EQ(screen.levels->level_reward->text, "Mission Reward : " + std::to_string(bonus_of(9)));

    // An index beyond the cards (a longer weapon list in the hangar) reads nothing past
    // the rewards: the label and the rewards to store keep the last card's values.
    screen.snap(40);
    EXPECT_EQ(screen.levels->level_reward->text, "Mission Reward : " + std::to_string(bonus_of(9)));
    screen.snap(-3);
    EXPECT_EQ(screen.levels->level_reward->text, "Mission Reward : " + std::to_string(bonus_of(9)));
}

// Leaving uses the same loading screen and 0.3 s delay as starting a mission, but depends on no
// card or unlock, so the fixture's defaults are enough.
TEST(MissionSelect, BackButtonShowsTheLoadingScreenClicksAndLeavesAfterThreeTenths) {
    mission_select screen(0);
    screen.levels->back_to_menu();
    EXPECT_TRUE(screen.animator->get_bool("loading_screen"));
    EXPECT_EQ(screen.m.plays("simple_click"), 1);
    screen.m.run_for(0.28);
    EXPECT_FALSE(screen.m.switched());
    screen.m.run_for(0.04);
    EXPECT_TRUE(screen.m.switched_to("main_menu"));
}

// --- The snapping list ------------------------------------------------------------------

struct snapping_list {
    // The cards are created as children of the content before the snapping component is added and
    // started. Their number sets where they rest on the bar: n entries lie 1 / (n - 1) apart, so
    // three rest at 0, 0.5 and 1.
    explicit snapping_list(int entries) {
        auto& bar_object = m.w.create_object("scrollbar");
        bar = &bar_object.add_component<engine::scroll_bar>();
        content = &m.w.create_object("content");
        for (int i = 0; i < entries; ++i) m.w.create_object("card_" + std::to_string(i), content);
        auto& snap = content->add_component<game::scrol_view_snappig>();
        snap.scrollbar = bar_object.self();
        m.w.flush_pending();
    }
    // The pointer stays down after this returns. While it is down the list stores the card under
    // the view but does not move the bar, so the bar keeps the value given here until lift() is
    // called.
    void touch(float value) {
        m.w.input().pointer_down(1, {100, 100});
        bar->set_value(value);
        m.frame();
    }
    void lift() { m.w.input().pointer_up(1); }
    // Reads the scale from the content's child order, the same order in which the constructor
    // created the cards.
    engine::vec3 scale(int card) const { return content->transform().child(card)->transform().local_scale; }
    int stored() { return m.w.store().read_int("weapon_index"); }

    menu_test::menu_world m;
    engine::scroll_bar* bar = nullptr;
    engine::scene_object* content = nullptr;
};

// A stored 5 must not move the list: the bar starts at 0, so card 0 is snapped and the 5 is
// overwritten. The snap also logs the card's number.
TEST(ScrollSnapping, FirstFrameWithoutATouchSnapsToTheFirstCardWhateverTheHangarLeft) {
    snapping_list list(cards);
    list.m.w.store().write_int("weapon_index", 5);
    list.m.frame();
    EXPECT_EQ(list.stored(), 0);
    EXPECT_TRUE(list.m.logged("0"));
    EXPECT_EQ(list.bar->value(), 0.0f);
}

// A card's band reaches half the spacing to either side of its rest position, borders excluded.
// Three entries are 0.5 apart, giving borders at 0.25 and 0.75; five are 0.25 apart, giving 0.125,
// 0.375 and so on, which puts 0.4 in the band of card 2.
TEST(ScrollSnapping, BandsAreOpenOnBothSides) {
    struct band_case {
        int entries;
        float value;
        int card;  // -1: none, "weapon_index" keeps its value
    };
    const band_case cases[] =
        {
            {3, 0.0f, 0},   {3, 0.2499f, 0}, {3, 0.25f, -1},    {3, 0.2501f, 1},
            {3, 0.75f, -1}, {3, 1.0f, 2},    {5, 0.125f, -1},   {5, 0.375f, -1},
            {5, 0.4f, 2},   {5, 0.99f, 4},   {cards, 0.5f, -1},  // 8.5 / 17: exactly between cards 8 and 9 is
                                                                 // no band either
        };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries at " + std::to_string(c.value));
        snapping_list list(c.entries);
        // 77 is no card of any of these lists, so finding it afterwards proves that nothing was
        // written.
        list.m.w.store().write_int("weapon_index", 77);
        list.touch(c.value);
        EXPECT_EQ(list.stored(), c.card == -1 ? 77 : c.card);
        if (c.card == -1) {
            EXPECT_EQ(list.scale(0), engine::vec3(1.0f)) << "no card scales without a band";
        }
        // Lifted on a border, nothing pulls the view either way.
        list.lift();
        list.m.frame();
        // Only border cases are checked here, because inside a band the lift starts a glide and
        // the bar may rightly have moved.
        if (c.card == -1) {
            EXPECT_EQ(list.bar->value(), c.value);
        }
    }
}

TEST(ScrollSnapping, AfterTheLiftTheViewGlidesATenthOfTheRestEachFrame) {
    snapping_list list(3);
    list.touch(0.6f);
    EXPECT_FLOAT_EQ(list.bar->value(), 0.6f) << "no glide while touched";
    EXPECT_EQ(list.stored(), 1) << "the card under the finger is stored while dragging";
    list.lift();
    float expected = 0.6f;
    for (int frame = 0; frame < 3; ++frame) {
        list.m.frame();
        // Each frame covers a tenth of the distance still left to card 1 at 0.5, so from 0.6 the
        // bar goes to 0.59, 0.581 and 0.5729. The steps shrink and the bar closes in on 0.5, hence
        // the tolerance after the long run.
        expected += (0.5f - expected) * 0.1f;
        EXPECT_NEAR(list.bar->value(), expected, 1e-6f) << "frame " << frame;
    }
    list.m.frames(200);
    EXPECT_NEAR(list.bar->value(), 0.5f, 1e-4f);
}

// Keyboard and gamepad: left/right of the focused list step one card, and the list then
// glides there as it does after a lift.
TEST(ScrollSnapping, NextAndPreviousEntryMoveTheSnapOneCardAlong) {
    snapping_list list(3);
    auto* snap = list.content->get_component<game::scrol_view_snappig>();
    // This frame settles the list on card 0 first, so that the steps below have a known starting
    // point.
    list.m.frame();
    ASSERT_EQ(list.stored(), 0);
    snap->next_entry();
    list.m.frames(200);
    EXPECT_EQ(list.stored(), 1);
    EXPECT_NEAR(list.bar->value(), 0.5f, 1e-4f);
    snap->next_entry();
    snap->next_entry();  // past the last card: stays on it
    list.m.frames(200);
    EXPECT_EQ(list.stored(), 2);
    snap->previous_entry();
    list.m.frame();
    EXPECT_EQ(list.stored(), 1) << "the new card is under the snap from the next frame";
}

// Pointer 0 is the mouse button. The value 0.9 lies in the band of card 2 but 0.1 away from its
// rest position, so without a recognised touch the bar would glide towards 1 during these three
// frames.
TEST(ScrollSnapping, MouseButtonCountsAsATouch) {
    snapping_list list(3);
    list.m.w.input().pointer_down(0, {10, 10});
    list.bar->set_value(0.9f);
    list.m.frames(3);
    EXPECT_FLOAT_EQ(list.bar->value(), 0.9f);
    EXPECT_EQ(list.stored(), 2);
}

// touch() runs a single frame, so the scales are one step on from 1. The snapped card moves a
// fifth of the way to 1.6 by 2.3, reaching 1.12 by 1.26; the others move 0.07 of the way to 0.8 by
// 1.1, reaching 0.986 by 1.007. The z scale drops to 0 for both.
TEST(ScrollSnapping, SnappedCardGrowsAndTheOthersShrinkFlat) {
    snapping_list list(3);
    list.touch(1.0f);
    const engine::vec3 snapped = list.scale(2);
    EXPECT_NEAR(snapped.x, 1.0f + 0.6f * 0.2f, 1e-6f);
    EXPECT_NEAR(snapped.y, 1.0f + 1.3f * 0.2f, 1e-6f);
    EXPECT_EQ(snapped.z, 0.0f);
    for (const int other : {0, 1}) {
        const engine::vec3 s = list.scale(other);
        EXPECT_NEAR(s.x, 1.0f - 0.2f * 0.07f, 1e-6f) << "card " << other;
        EXPECT_NEAR(s.y, 1.0f + 0.1f * 0.07f, 1e-6f) << "card " << other;
        EXPECT_EQ(s.z, 0.0f);
    }
}

// With one entry the spacing 1 / (n - 1) would divide by zero, and with none there is no card to
// scale. Such lists must leave the stored index, the bar and the scale alone, touched or not, and
// the empty log confirms that no snap took place.
TEST(ScrollSnapping, ListsWithFewerThanTwoEntriesNeverSnapOrScale) {
    for (const int entries : {0, 1}) {
        SCOPED_TRACE(std::to_string(entries) + " entries");
        snapping_list list(entries);
        list.m.w.store().write_int("weapon_index", 6);
        list.bar->set_value(0.3f);
        list.m.frames(5);
        list.touch(0.0f);
        list.lift();
        list.m.frames(5);
        EXPECT_EQ(list.stored(), 6);
        EXPECT_EQ(list.bar->value(), 0.0f);
        if (entries == 1) {
            EXPECT_EQ(list.scale(0), engine::vec3(1.0f));
        }
        EXPECT_TRUE(list.m.w.log().lines().empty());
    }
}

// --- The camera ---------------------------------------------------------------------------

TEST(MissionCamera, GlidesAlongTheArcTowardsTheSnappedCardsStation) {
    menu_test::menu_world m;
    auto& camera_object = m.w.create_object("Main Camera");
    // The camera begins exactly on station 0, so a step towards that station does not move it and
    // only the step towards station 1 counts.
    camera_object.transform().set_position({10, 0, 0});
    auto& glide = camera_object.add_component<game::slerp_camera_level_select>();
    for (const engine::vec3 p : {engine::vec3(10, 0, 0), engine::vec3(0, 0, 20)}) {
        auto& station = m.w.create_object("station");
        station.transform().set_position(p);
        glide.traversePoints.push_back(station.self());
    }
    m.w.flush_pending();
    m.w.store().write_int("weapon_index", 1);
    m.frame();  // copies the index
    m.frame();  // one physics step towards station 1
    const engine::vec3 p = camera_object.transform().position();
    // One step covers 0.02 of the way. The distance from the origin grows from 10 towards 20,
    // giving 10.2, and the direction turns 0.02 of the 90 degrees between the stations, giving
    // 1.8.
    EXPECT_NEAR(engine::magnitude(p), 10.0f + 10.0f * 0.02f, 1e-3f) << "the length changes linearly";
    EXPECT_NEAR(engine::angle(p, {1, 0, 0}), 90.0f * 0.02f, 1e-2f) << "the direction turns along the arc";
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);

    // An index beyond the stations keeps the camera where it is.
    m.w.store().write_int("weapon_index", 17);
    // Lets the camera copy the new index before its position is noted; from then on it must not
    // move at all.
    m.frame();
    const engine::vec3 held = camera_object.transform().position();
    m.frames(5);
    EXPECT_EQ(camera_object.transform().position(), held);
}

// Lengths and directions are blended separately: half way from length 1 to 3 is 2, at 45 of the 90
// degrees. Opposite ends define no plane to turn in, yet the length must stay 2 instead of
// shrinking through the origin. A zero end has no direction, so a quarter of the way to z = 4 is
// simply 1. A t of 2 counts as 1 and yields the end itself.
TEST(MissionCamera, PositionSlerpHandlesOppositeAndZeroEnds) {
    const engine::vec3 half = game::slerp_positions({1, 0, 0}, {0, 3, 0}, 0.5f);
    EXPECT_NEAR(engine::magnitude(half), 2.0f, 1e-5f);
    EXPECT_NEAR(engine::angle(half, {1, 0, 0}), 45.0f, 1e-3f);

    const engine::vec3 across = game::slerp_positions({2, 0, 0}, {-2, 0, 0}, 0.5f);
    EXPECT_NEAR(engine::magnitude(across), 2.0f, 1e-5f);
    EXPECT_NEAR(engine::angle(across, {1, 0, 0}), 90.0f, 1e-3f) << "opposite ends still travel on an arc";

    const engine::vec3 from_origin = game::slerp_positions({0, 0, 0}, {0, 0, 4}, 0.25f);
    EXPECT_NEAR(from_origin.z, 1.0f, 1e-6f);
    EXPECT_EQ(game::slerp_positions({1, 2, 3}, {4, 5, 6}, 2.0f), engine::vec3(4, 5, 6)) << "t is clamped";
}

}  // namespace
