// What a physics step may do for the first time in a fight allocates nothing once the
// scene is built: a capped log's lines, a capped sound log's plays, a routine started
// again, a voice taken again, the first copies of a component type made ahead, a recycled
// object's tag, a shared template handed on, the first set of an animator parameter made
// ahead. Checked by counting the program's calls of
// operator new.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/camera.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/core/template.h"
#include "engine/core/world.h"
#include "support/counting_new.h"

namespace {

// As long as the game's usual log lines and sound names, and too long to fit in a string
// without a buffer of its own.
std::string line(int i) {
    return "pirate_drone_18_" + std::to_string(100 + i) + " hit the player";
}
std::string sound(int i) {
    return "electric_explosion_" + std::to_string(100 + i);
}

TEST(FirstUseAllocations, CappedLogsMakeTheirBuffersWhenCapped) {
    engine::debug_log log;
    log.set_echo(false);
    log.set_capacity(8);
    engine::audio_system audio;
    audio.set_sound_log_capacity(8);
    std::string text[40], sounds[40];
    for (int i = 0; i < 40; ++i) {
        text[i] = line(i);
        sounds[i] = sound(i);
    }

    const std::size_t before = allocations.load();
    // Before the cap is first reached, across it and across the drops after it.
    for (int i = 0; i < 40; ++i) {
        log.write(text[i]);
        audio.record_play(sounds[i], double(i));
    }
    EXPECT_EQ(allocations.load() - before, 0u);

    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back(), text[39]);
    EXPECT_EQ(log.lines().size() + log.dropped(), 40u) << "every line is kept or counted as dropped";
    ASSERT_FALSE(audio.sound_log().empty());
    EXPECT_EQ(audio.sound_log().back().name, sounds[39]);
    EXPECT_EQ(audio.sound_log().size() + audio.sound_log_dropped(), 40u);

    // A cleared log keeps its buffers too.
    log.clear();
    const std::size_t after_clear = allocations.load();
    for (int i = 0; i < 10; ++i) log.write(text[i]);
    EXPECT_EQ(allocations.load() - after_clear, 0u);
    EXPECT_EQ(log.lines().front(), text[0]);
}

struct blinker final : engine::component {
    int blinks = 0;
    engine::routine blink() {
        ++blinks;
        co_await engine::next_frame{};
        ++blinks;
    }
};

TEST(FirstUseAllocations, ARoutineStartedAgainReusesItsFrame) {
    engine::world w;
    auto& b = w.create_object("blinker").add_component<blinker>();
    w.flush_pending();
    b.start_routine(b.blink());
    for (int i = 0; i < 3; ++i) w.advance(1.0f / 60.0f);
    ASSERT_EQ(b.blinks, 2);

    const std::size_t before = allocations.load();
    for (int round = 0; round < 5; ++round) {
        b.start_routine(b.blink());
        for (int i = 0; i < 3; ++i) w.advance(1.0f / 60.0f);
    }
    EXPECT_EQ(allocations.load() - before, 0u);
    EXPECT_EQ(b.blinks, 12) << "each start ran to its end";

    // A routine dropped before it started hands its frame back as well.
    { engine::routine unstarted = b.blink(); }
    const std::size_t again = allocations.load();
    b.start_routine(b.blink());
    EXPECT_EQ(allocations.load() - again, 0u);
}

// Shots of two types of their own (each its own block size too): one made ahead, one not.
template <int kind>
struct shot final : engine::component {
    shot() { bind_call<shot>("switch_the_collider_on", &shot::switch_on); }
    void switch_on() { ++*switched_on; }
    int* switched_on = nullptr;
    char payload[200 + 64 * kind] = {};
};

// Fires one shot a step, tagged "bullet", each gone 0.3 s later.
template <int kind>
struct volley final : engine::component {
    int* switched_on = nullptr;
    int fired = 0;
    void on_physics_step() override {
        engine::scene_object& o = world().create_object("shot");
        o.tag = "bullet";
        auto& s = o.add_component<shot<kind>>();
        s.switched_on = switched_on;
        s.schedule("switch_the_collider_on", 0.05f);
        world().destroy(o, 0.3f);
        ++fired;
    }
};

// Allocations inside the steps of a second of volley fire, from its first shot; the first
// shots of each volley come from the same spare objects and queues.
template <int kind>
std::size_t volley_allocations(bool made_ahead, int& switched_on, int& fired) {
    engine::world w;
    // Spare objects with room for a component, and the queues' batch buffers, made by a
    // fight before this one.
    for (int i = 0; i < 40; ++i) w.create_object("spare").add_component<blinker>();
    w.flush_pending();
    for (const auto& o : w.objects()) w.destroy(*o);
    w.advance(1.0f / 60.0f);
    if (made_ahead) {
        w.make_component_type_ahead<shot<kind>>(1);
        w.reserve_tag("bullet", 1);
    }
    EXPECT_EQ(w.find_component<shot<kind>>(), nullptr);  // the query meets the empty index first
    auto& gun = w.create_object("gun").add_component<volley<kind>>();
    gun.switched_on = &switched_on;
    w.flush_pending();

    std::size_t in_steps = 0;
    struct step_counter final : engine::world_system {
        std::size_t* total = nullptr;
        std::size_t at_begin = 0;
        void on_physics_step_begin(engine::world&) override { at_begin = allocations.load(); }
        void on_physics_step(engine::world&, float) override { *total += allocations.load() - at_begin; }
    };
    w.add_system<step_counter>().total = &in_steps;
    for (int i = 0; i < 60; ++i) w.advance(1.0f / 60.0f);
    fired = gun.fired;
    EXPECT_NE(w.find_component<shot<kind>>(), nullptr) << "the index holds the copies";
    return in_steps;
}

TEST(FirstUseAllocations, AComponentTypeMadeAheadIsCopiedInWithoutAllocating) {
    int switched_on = 0, fired = 0;
    EXPECT_EQ(volley_allocations<0>(true, switched_on, fired), 0u);
    EXPECT_EQ(fired, 50);
    EXPECT_GE(switched_on, 45) << "the calls bound by the throwaway instance run on the copies";
    // Without it the first copy makes the type's operations, block and index, and the first
    // tagged one the tag's list, inside a step.
    int again = 0;
    EXPECT_GT(volley_allocations<1>(false, again, fired), 0u);
    EXPECT_EQ(again, switched_on);
}

TEST(FirstUseAllocations, ARecycledObjectIsTaggedInItsOwnBuffer) {
    // Longer than a string keeps without a buffer of its own, as "roam_around_point" is.
    const char* tag = "roam_around_point_of_a_boss";
    const std::string_view shorter = std::string_view(tag).substr(0, 17);
    engine::world w;
    w.reserve_tag(tag, 4);
    w.reserve_tag(shorter, 4);
    engine::scene_object& first = w.create_object("drop");
    first.tag = tag;
    first.tag = shorter;
    w.advance(1.0f / 60.0f);
    w.destroy(first);
    w.advance(1.0f / 60.0f);
    ASSERT_EQ(w.find_with_tag(shorter), nullptr);

    engine::scene_object& again = w.create_object("drop");
    ASSERT_EQ(&again, &first) << "the destroyed object is handed out again";
    const std::size_t before = allocations.load();
    again.tag = tag;
    EXPECT_EQ(w.find_with_tag(tag), &again);
    again.tag = shorter;  // retagged: the index follows
    EXPECT_EQ(allocations.load() - before, 0u);
    EXPECT_EQ(w.find_with_tag(tag), nullptr);
    EXPECT_EQ(w.find_with_tag(shorter), &again);
    EXPECT_EQ(again.tag, shorter);
}

TEST(FirstUseAllocations, ASharedTemplateIsHandedOnWithoutCopyingIt) {
    engine::world w;
    // A long name and a builder that holds more than a function keeps inline.
    engine::object_template tpl;
    tpl.name = "rock_debris_of_the_outer_belt";
    const std::string tint = "a_tint_of_the_debris_with_a_long_name";
    tpl.build = [tint](engine::scene_object& root) { root.tag = tint; };
    const engine::shared_template shared = tpl;
    engine::shared_template held[8];

    const std::size_t before = allocations.load();
    for (auto& h : held) h = shared;
    EXPECT_EQ(allocations.load() - before, 0u);
    for (const auto& h : held) EXPECT_EQ(&h.get(), &shared.get()) << "one template, held eight times";
    EXPECT_TRUE(held[3]);
    EXPECT_EQ(w.instantiate(held[3]).tag, tint);
    EXPECT_EQ(w.objects().back()->name, tpl.name);

    const engine::shared_template none;
    EXPECT_FALSE(none);
    EXPECT_FALSE(engine::shared_template(engine::object_template{}));
    EXPECT_TRUE(none.get().name.empty());
}

TEST(FirstUseAllocations, AnAnimatorParameterMadeAheadIsSetWithoutAllocating) {
    // Long enough a name to need a buffer of its own.
    const std::string name = "lower_the_exposure";
    engine::world w;
    auto& plain = w.create_object("plain").add_component<engine::animator>();
    auto& ahead = w.create_object("ahead").add_component<engine::animator>();
    std::vector<std::string> seen;
    seen.reserve(16);
    plain.bind(name, [&](bool on) { seen.push_back(on ? "plain on" : "plain off"); });
    ahead.bind(name, [&](bool on) { seen.push_back(on ? "ahead on" : "ahead off"); });
    ahead.add_parameter(name);
    EXPECT_FALSE(ahead.get_bool(name));

    const std::size_t before = allocations.load();
    ahead.set_bool(name, false);
    EXPECT_EQ(allocations.load() - before, 0u);
    // Made ahead or not, a parameter reads and changes the same: its first set is a change,
    // even to false.
    plain.set_bool(name, false);
    for (const bool on : {false, true, true, false}) {
        ahead.set_bool(name, on);
        plain.set_bool(name, on);
        EXPECT_EQ(ahead.get_bool(name), plain.get_bool(name));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"ahead off", "plain off", "ahead on", "plain on", "ahead off",
                                              "plain off"}));
    ahead.add_parameter(name);  // again: keeps the value
    EXPECT_FALSE(ahead.get_bool(name));
    ahead.set_bool(name, true);
    ahead.add_parameter(name);
    EXPECT_TRUE(ahead.get_bool(name));
}

TEST(FirstUseAllocations, TheSilentBackendHandsReleasedVoicesOutAgain) {
    engine::null_audio_backend backend;
    const std::size_t before = allocations.load();
    int ids[64];
    for (int& id : ids) id = backend.create_voice();
    EXPECT_EQ(allocations.load() - before, 0u) << "a busy scene's voices are made ahead";

    backend.release_voice(ids[10]);
    EXPECT_FALSE(backend.is_playing(ids[10]));
    const int again = backend.create_voice();
    EXPECT_EQ(again, ids[10]);
    backend.play(again, nullptr, 1.0f, 1.0f, false);
    EXPECT_FALSE(backend.is_playing(again)) << "nothing to play";
    backend.release_voice(12345);  // an id never handed out is ignored
    backend.stop(-1);
    EXPECT_FALSE(backend.is_playing(0));
}

}  // namespace
