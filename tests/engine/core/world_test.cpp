/*
 * Drives worlds frame by frame with fixed time steps and checks what happens in which order: life
 * cycle calls, physics steps, delayed calls, routines, destruction, scene loads and lookups. Small
 * components write each call they get into a list owned by the test, and the test compares that
 * list with the expected sequence. Much of the behaviour checked is about timing, that is, whether
 * a change shows at once, at the end of the frame or in the next one. Most tests therefore look at
 * the world both before and after a call to advance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/world.h"

namespace {

using engine::component;
using engine::scene_object;
using engine::world;

// Records every call point it receives, tagged with its label.
struct recorder : component {
    std::vector<std::string>* calls = nullptr;
    std::string label;
    recorder(std::vector<std::string>* out, std::string l) : calls(out), label(std::move(l)) {
        // Binding ties the text "ping" to the method, and schedule finds it by that text. A name
        // that was not bound is a programming error, as a later test shows.
        bind_call<recorder>("ping", &recorder::ping);
    }
    void on_create() override { calls->push_back(label + ":create"); }
    void on_start() override { calls->push_back(label + ":start"); }
    void on_frame() override { calls->push_back(label + ":frame"); }
    void on_physics_step() override { calls->push_back(label + ":step"); }
    void on_destroy() override { calls->push_back(label + ":destroy"); }
    void ping() { calls->push_back(label + ":ping"); }
};

// Filters out the entries with the given ending, so that a test can compare the rest without
// depending on how many steps or frames ran.
std::vector<std::string> without(const std::vector<std::string>& calls, const std::string& suffix) {
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (!c.ends_with(suffix)) out.push_back(c);
    return out;
}

TEST(World, CallOrderWithinOneFrame) {
    std::vector<std::string> calls;  // outlives the world, whose end destroys the recorders
    world w;
    auto& a = w.create_object("a").add_component<recorder>(&calls, "a");
    w.create_object("b").add_component<recorder>(&calls, "b");
    // Scheduled before the frame begins, yet a zero delay still puts the ping behind the frame
    // calls of both objects.
    a.schedule("ping", 0.0f);
    // 0.02 s is exactly one physics step, so each object gets one step call.
    w.advance(0.02f);
    // Creation of the whole scene first, then starts, then the physics step, frame calls,
    // and the due delayed call last.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:create", "b:create", "a:start", "b:start", "a:step",
                                               "b:step", "a:frame", "b:frame", "a:ping"}));
}

TEST(World, PhysicsStepsFollowTheAccumulatorAndTheCatchUpCap) {
    std::vector<std::string> calls;  // outlives the world, whose end destroys the recorders
    world w;
    w.create_object("a").add_component<recorder>(&calls, "a");
    // Frame time is saved up until it fills a step of 0.02 s: the first 0.01 s gives none, the
    // second completes one.
    w.advance(0.01f);
    EXPECT_EQ(w.physics_step_count(), 0u);
    w.advance(0.01f);
    EXPECT_EQ(w.physics_step_count(), 1u);
    w.advance(0.05f);  // 0.05 -> two steps, 0.01 left over
    EXPECT_EQ(w.physics_step_count(), 3u);
    // The 0.01 s left over plus the clamped 0.25 s would be enough for 13 steps. The cap allows
    // 10, so the count goes from 3 to 13.
    w.advance(5.0f);  // clamped to 0.25 s, capped at 10 steps
    EXPECT_EQ(w.physics_step_count(), 13u);
    // With the scale at zero a frame adds no physics time, and the time cut off by the cap is not
    // caught up here either.
    w.set_time_scale(0.0f);
    w.advance(0.1f);
    EXPECT_EQ(w.physics_step_count(), 13u);
}

// A component that schedules "ping" from its physics step at chosen step numbers.
struct step_scheduler : component {
    std::vector<std::string>* calls = nullptr;
    std::vector<std::uint64_t> at_steps;
    float delay = 0.0f;
    step_scheduler(std::vector<std::string>* out, std::vector<std::uint64_t> steps, float d)
        : calls(out), at_steps(std::move(steps)), delay(d) {
        bind_call<step_scheduler>("ping", &step_scheduler::ping);
    }
    void on_physics_step() override {
        // Read inside a step, the counter holds the number of steps finished before it, so the
        // first step sees 0.
        const auto n = world().physics_step_count();
        calls->push_back("step " + std::to_string(n));
        if (std::find(at_steps.begin(), at_steps.end(), n) != at_steps.end()) schedule("ping", delay);
    }
    void on_frame() override { calls->push_back("frame"); }
    void ping() { calls->push_back("ping"); }
};

TEST(World, ACallScheduledInAStepCountsFromThatStepAndRunsBeforeTheStepItFallsDueBy) {
    struct cadence_case {
        float frame;
        float delay;
        // Steps are numbered from 0; scheduled in step 1.
        std::vector<std::string> calls;
    };
    // Physics steps lie 0.02 s apart, so step 0 stands for 0.02 s and step 1 for 0.04 s. The delay
    // is added to the time of the step, not to the start or end of the frame around it.
    const cadence_case cases[] = {
        // Two steps per frame: scheduled at 0.04 s, due at 0.10 s, step 4's time; it runs just
        // before step 4, not after that frame's calls.
        {0.04f,
         0.06f,
         {"step 0", "step 1", "frame", "step 2", "step 3", "frame", "ping", "step 4", "step 5", "frame"}},
        // Half a step per frame: due at 0.05 s, between two steps; the frame that reaches
        // 0.05 s runs it in its delayed-call phase.
        {0.01f,
         0.01f,
         {"frame", "step 0", "frame", "frame", "step 1", "frame", "frame", "ping", "step 2", "frame"}},
        // A zero delay never runs inside the step that scheduled it.
        {0.04f,
         0.0f,
         {"step 0", "step 1", "frame", "ping", "step 2", "step 3", "frame", "step 4", "step 5", "frame"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> calls;
        world w;
        // The list {1} makes step 1 the only one that schedules, so a single ping is expected in
        // each case.
        w.create_object("a").add_component<step_scheduler>(&calls, std::vector<std::uint64_t>{1}, c.delay);
        w.flush_pending();
        // Long frames run 3 x 0.04 s = 0.12 s, which gives steps 0 to 5. Short ones run 6 x 0.01 s
        // = 0.06 s, which gives steps 0 to 2.
        const auto frames = c.frame > 0.02f ? 3 : 6;
        for (int i = 0; i < frames; ++i) w.advance(c.frame);
        EXPECT_EQ(calls, c.calls) << "frame " << c.frame << " s, delay " << c.delay << " s";
    }
}

TEST(World, AFrameLongerThanTheClampAdvancesGameTimeByTheClampTimesTheScale) {
    for (float scale : {1.0f, 0.5f, 0.0f}) {
        world w;
        w.set_time_scale(scale);
        w.advance(0.1f);
        w.advance(3.0f);
        // The clamp applies to unscaled time as well: 0.1 + 0.25 = 0.35 s, not 3.1 s. The sum is
        // built from floats widened to double because advance takes floats, and 0.1f widened is
        // not equal to the double 0.1.
        EXPECT_DOUBLE_EQ(w.unscaled_time(), double(0.1f) + double(0.25f)) << "scale " << scale;
        // At scale 0.5 this is 0.35 x 0.5 = 0.175 s, and at scale 0 game time does not move at
        // all.
        EXPECT_NEAR(w.game_time(), (double(0.1f) + 0.25) * double(scale), 1e-7) << "scale " << scale;
        EXPECT_FLOAT_EQ(w.delta_time(), 0.25f * scale);
        EXPECT_FLOAT_EQ(w.unscaled_delta_time(), 0.25f);
    }
}

TEST(World, DestructionIsDeferredToTheEndOfTheFrame) {
    std::vector<std::string> calls;  // outlives the world, whose end destroys the recorders
    world w;
    auto& parent = w.create_object("parent");
    auto& child = w.create_object("child", &parent);
    child.add_component<recorder>(&calls, "child");
    // The reference turns false once the object is gone, so it can be tested after the frame in
    // which using child itself would no longer be valid.
    engine::object_ref child_ref(&child);
    w.advance(0.02f);
    // Marking the parent takes the child along. Lookups by name lose the parent at once, while the
    // objects live on until the frame ends.
    w.destroy(parent);
    EXPECT_TRUE(child_ref);  // still there until the frame ends
    EXPECT_EQ(w.find("parent"), nullptr);
    w.advance(0.02f);
    EXPECT_FALSE(child_ref);
    EXPECT_EQ(calls.back(), "child:destroy");
    // A destroyed object gets no frame calls in the frame it was marked either.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "child:frame"), 1);
}

TEST(World, DestroyAfterDelayCountsScaledTime) {
    world w;
    auto& o = w.create_object("o");
    engine::object_ref r(&o);
    // The delay counts down in game time. The 100 frames at scale zero below would be 2 s on an
    // unscaled clock, long past the 0.5 s asked for.
    w.destroy(o, 0.5f);
    w.set_time_scale(0.0f);
    for (int i = 0; i < 100; ++i) w.advance(0.02f);
    EXPECT_TRUE(r);
    w.set_time_scale(1.0f);
    // 0.5 s takes 25 frames of 0.02 s. One more leaves room for rounding.
    for (int i = 0; i < 26; ++i) w.advance(0.02f);
    EXPECT_FALSE(r);
}

TEST(World, InactiveObjectsStartWhenFirstActivated) {
    std::vector<std::string> calls;  // outlives the world, whose end destroys the recorders
    world w;
    auto& o = w.create_object("late");
    // Switched off before the component is added, so that even on_create is held back.
    o.set_active(false);
    o.add_component<recorder>(&calls, "late");
    w.advance(0.02f);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(w.find("late"), nullptr);
    o.set_active(true);
    // Activation runs on_create inside set_active itself. on_start still waits for the next frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"late:create"}));
    w.advance(0.02f);
    EXPECT_EQ(without(calls, ":step"), (std::vector<std::string>{"late:create", "late:start", "late:frame"}));
    // A later switch off and on again must not repeat on_start, which belongs to the first
    // activation only.
    o.set_active(false);
    o.set_active(true);
    w.advance(0.02f);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "late:start"), 1);
}

TEST(World, DisabledComponentStartsOnceEnabled) {
    std::vector<std::string> calls;  // outlives the world, whose end destroys the recorders
    world w;
    auto& r = w.create_object("o").add_component<recorder>(&calls, "o");
    // A disabled component on an active object does get on_create, unlike one on an inactive
    // object. Only its start, step and frame calls wait until it is enabled.
    r.enabled = false;
    w.advance(0.02f);
    EXPECT_EQ(calls, (std::vector<std::string>{"o:create"}));
    r.enabled = true;
    w.advance(0.02f);
    EXPECT_EQ(without(calls, ":step"), (std::vector<std::string>{"o:create", "o:start", "o:frame"}));
}

TEST(World, DelayedCallsStandStillAtTimeScaleZeroAndDieWithTheComponent) {
    std::vector<std::string> calls;  // outlives the world, whose end destroys the recorders
    world w;
    auto& o = w.create_object("o");
    auto& r = o.add_component<recorder>(&calls, "o");
    // Runs the create and start calls now, so they can be cleared away. After that, whatever is
    // left once frames and steps are filtered out could only be an unwanted ping.
    w.flush_pending();
    calls.clear();
    r.schedule("ping", 0.1f);
    w.set_time_scale(0.0f);
    for (int i = 0; i < 50; ++i) w.advance(0.02f);
    EXPECT_TRUE(without(without(calls, ":frame"), ":step").empty());
    w.set_time_scale(1.0f);
    // Six frames make 0.12 s of game time, enough for the 0.1 s delay. The 50 frames at scale zero
    // counted for nothing.
    for (int i = 0; i < 6; ++i) w.advance(0.02f);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "o:ping"), 1);

    r.schedule("ping", 0.1f);
    // The second ping is still waiting when its object is destroyed. It must never run, and its
    // entry must also leave the queue, which the count of pending calls confirms.
    w.destroy(o);
    for (int i = 0; i < 10; ++i) w.advance(0.02f);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "o:ping"), 1);
    EXPECT_EQ(w.pending_delayed_calls(), 0u);
}

TEST(World, DelayedCallsKeepRunningForADeactivatedObject) {
    std::vector<std::string> calls;  // outlives the world, whose end destroys the recorders
    world w;
    auto& o = w.create_object("o");
    auto& r = o.add_component<recorder>(&calls, "o");
    w.flush_pending();
    r.schedule("ping", 0.05f);
    // Switching the object off stops neither the clock of a delayed call nor the call itself.
    // Routines behave differently: they end when their object is switched off.
    o.set_active(false);
    for (int i = 0; i < 5; ++i) w.advance(0.02f);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "o:ping"), 1);
}

// Restores the process-wide switch, which the test executables turn on.
struct programming_error_mode {
    explicit programming_error_mode(bool strict) { engine::set_strict_programming_errors(strict); }
    // Runs on every way out of the test, including an ASSERT that returns early, so the tests that
    // follow in the same process are strict again.
    ~programming_error_mode() { engine::set_strict_programming_errors(true); }
};

TEST(World, AnUnknownDelayedCallNameThrowsWhenStrictAndIsLoggedOnceOtherwise) {
    std::vector<std::string> calls;  // outlives the world, whose end destroys the recorders
    {
        world w;
        auto& r = w.create_object("o").add_component<recorder>(&calls, "o");
        // In strict mode the mistake is both thrown and logged. The throw comes from schedule
        // itself, not one second later when the call would be due.
        EXPECT_THROW(r.schedule("pnig", 1.0f), std::logic_error);
        EXPECT_EQ(w.log().lines().size(), 1u);
    }
    // Declared before the world, so that it is destroyed after it and the world spends its whole
    // life in lenient mode.
    programming_error_mode lenient(false);
    world w;
    auto& r = w.create_object("o").add_component<recorder>(&calls, "o");
    r.schedule("pnig", 0.0f);
    r.schedule("pnig", 0.0f);
    r.schedule("ping", 0.0f);
    EXPECT_EQ(w.pending_delayed_calls(), 1u) << "the misnamed calls are skipped";
    w.advance(0.02f);
    // The list is shared with the strict world above, so only the pings are counted.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "o:ping"), 1) << "the game goes on";
    // Two misnamed calls leave one line, so a mistake repeated in every frame would not flood the
    // log.
    ASSERT_EQ(w.log().lines().size(), 1u) << "logged once";
    EXPECT_NE(w.log().lines()[0].find("\"pnig\""), std::string::npos);
}

TEST(World, OperationNamesAreBoundOncePerTypeAndADerivedTypeMayRebindOne) {
    struct base : component {
        std::string* last = nullptr;
        // The constructor binds for every instance, but the checks below require all instances of
        // a type to end up with the same table.
        base() {
            bind_call<base>("a", &base::a);
            bind_call<base>("b", &base::b);
        }
        void a() { *last = "base a"; }
        void b() { *last = "base b"; }
    };
    struct derived : base {
        // The base constructor has already bound "b" to base::b when this line runs. The later
        // binding wins for derived alone, and base keeps its own.
        derived() { bind_call<derived>("b", &derived::b2); }
        void b2() { *last = "derived b"; }
    };
    std::string last;
    world w;
    auto& o = w.create_object("o");
    auto& b1 = o.add_component<base>();
    auto& b2 = o.add_component<base>();
    auto& d1 = o.add_component<derived>();
    auto& d2 = o.add_component<derived>();
    // The components have nowhere to write until this is set, so it has to come before the first
    // call.
    for (base* c : std::initializer_list<base*>{&b1, &b2, &d1, &d2}) c->last = &last;
    ASSERT_NE(b1.operations(), nullptr);
    EXPECT_EQ(b1.operations(), b2.operations()) << "one table per type, shared by its instances";
    EXPECT_EQ(d1.operations(), d2.operations());
    EXPECT_NE(b1.operations(), d1.operations());
    EXPECT_EQ(b1.operations()->names(), (std::vector<std::string_view>{"a", "b"}));
    // The names bound by the derived type come first, then those inherited. The rebound "b" is
    // listed once.
    EXPECT_EQ(d1.operations()->names(), (std::vector<std::string_view>{"b", "a"}));
    const std::pair<base*, std::string> cases[] = {{&b2, "base b"}, {&d2, "derived b"}};
    for (const auto& [c, expected] : cases) {
        EXPECT_TRUE(c->call("b"));
        EXPECT_EQ(last, expected);
        EXPECT_TRUE(c->call("a"));
        EXPECT_EQ(last, "base a");
        // call reports an unknown name by returning false, where schedule throws in strict mode.
        EXPECT_FALSE(c->call("c"));
    }
    // A delayed call goes through the same table, so the rebound method runs here too.
    d2.schedule("b", 0.0f);
    w.advance(0.02f);
    EXPECT_EQ(last, "derived b");
}

TEST(World, TheMainCameraFollowsCamerasAddedRemovedSwitchedAndTagged) {
    world w;
    EXPECT_EQ(w.main_camera(), nullptr);
    auto& first = w.create_object("first").add_component<engine::camera>();
    EXPECT_EQ(w.main_camera(), &first) << "an untagged camera when none is tagged";
    // Created second and not yet tagged, this camera must not displace the first. Only the tag, on
    // an active object with an enabled camera, puts it ahead.
    auto& tagged_object = w.create_object("tagged");
    auto& tagged = tagged_object.add_component<engine::camera>();
    EXPECT_EQ(w.main_camera(), &first);
    tagged_object.tag = "MainCamera";
    EXPECT_EQ(w.main_camera(), &tagged) << "tagging takes effect at once";
    tagged_object.set_active(false);
    EXPECT_EQ(w.main_camera(), &first) << "deactivating";
    tagged_object.set_active(true);
    EXPECT_EQ(w.main_camera(), &tagged);
    // Switching a camera off shows in the next lookup, but switching it on is only promised from
    // the next frame. Hence the advance before the check that follows.
    tagged.enabled = false;
    EXPECT_EQ(w.main_camera(), &first) << "the kept camera switched off";
    tagged.enabled = true;
    w.advance(0.02f);
    EXPECT_EQ(w.main_camera(), &tagged) << "switched on again: seen from the next frame";
    w.destroy(tagged_object);
    EXPECT_EQ(w.main_camera(), &first) << "destroyed: gone at once";
    w.advance(0.02f);
    EXPECT_EQ(w.main_camera(), &first);
    auto& late = w.create_object("late");
    late.tag = "MainCamera";
    auto& late_camera = late.add_component<engine::camera>();
    EXPECT_EQ(w.main_camera(), &late_camera) << "added";
    // Destroys the camera component alone. The object lives on with its tag, which is not enough
    // to make it the main camera.
    w.destroy(late_camera);
    w.advance(0.02f);
    EXPECT_EQ(w.main_camera(), &first) << "a lone camera component removed";
    first.object().tag = "Untagged";
    EXPECT_EQ(w.main_camera(), &first);
}

TEST(World, ZeroDelayCallScheduledByADelayedCallRunsNextFrame) {
    struct chain : component {
        int runs = 0;
        chain() { bind_call<chain>("again", &chain::again); }
        void again() {
            ++runs;
            // Scheduling itself with no delay would keep a frame busy forever if the queue were
            // worked off until empty. A call added during the delayed-call phase therefore waits
            // for the next frame, which gives one run per frame.
            schedule("again", 0.0f);
        }
    };
    world w;
    auto& c = w.create_object("o").add_component<chain>();
    w.flush_pending();
    c.schedule("again", 0.0f);
    w.advance(0.02f);
    EXPECT_EQ(c.runs, 1);
    w.advance(0.02f);
    EXPECT_EQ(c.runs, 2);
}

struct routine_owner : component {
    std::vector<std::string> steps;
    // Each co_await hands control back to the world, so the length of steps tells how far the
    // routine has got: 1 while waiting for the 0.1 s, 2 while waiting for the next frame, 3 at its
    // end.
    engine::routine run() {
        steps.push_back("first");
        co_await engine::wait_seconds{0.1f};
        steps.push_back("after wait");
        co_await engine::next_frame{};
        steps.push_back("next frame");
    }
    engine::routine stop_self() {
        steps.push_back("before stop");
        // The routine is still executing when it asks to be stopped, so it runs on as far as the
        // co_await. Nothing resumes it from there.
        stop_routines();
        co_await engine::next_frame{};
        steps.push_back("never");
    }
};

TEST(World, RoutinesRunTheirFirstStepAtOnceAndWaitInScaledTime) {
    world w;
    auto& r = w.create_object("o").add_component<routine_owner>();
    w.flush_pending();
    r.start_routine(r.run());
    // The part before the first co_await has run although no frame has passed yet.
    EXPECT_EQ(r.steps, (std::vector<std::string>{"first"}));
    w.set_time_scale(0.0f);
    for (int i = 0; i < 20; ++i) w.advance(0.02f);
    EXPECT_EQ(r.steps.size(), 1u);
    w.set_time_scale(1.0f);
    // 5 x 0.02 s just fills the wait of 0.1 s. The 20 frames at scale zero added nothing to it.
    for (int i = 0; i < 5; ++i) w.advance(0.02f);
    EXPECT_EQ(r.steps.size(), 2u);
    // next_frame takes one more frame. After that the body has ended, and the routine is no longer
    // counted as running.
    w.advance(0.02f);
    EXPECT_EQ(r.steps.size(), 3u);
    EXPECT_EQ(w.running_routines(), 0u);
}

TEST(World, RoutinesEndWithTheirObjectOrWhenItIsSwitchedOff) {
    world w;
    auto& a = w.create_object("a");
    auto& ra = a.add_component<routine_owner>();
    auto& b = w.create_object("b");
    auto& rb = b.add_component<routine_owner>();
    w.flush_pending();
    ra.start_routine(ra.run());
    rb.start_routine(rb.run());
    // One routine loses its object and the other has its object switched off. Both must end.
    w.destroy(a);
    b.set_active(false);
    // 0.2 s is twice the wait, so a routine that was still alive would have written "after wait"
    // by now.
    for (int i = 0; i < 10; ++i) w.advance(0.02f);
    EXPECT_EQ(rb.steps, (std::vector<std::string>{"first"}));
    // This count also covers the first routine, whose component was destroyed with its object and
    // can no longer be asked.
    EXPECT_EQ(w.running_routines(), 0u);
    b.set_active(true);
    for (int i = 0; i < 10; ++i) w.advance(0.02f);
    EXPECT_EQ(rb.steps.size(), 1u);  // a stopped routine does not come back
}

TEST(World, ARoutineCanStopItself) {
    world w;
    auto& r = w.create_object("o").add_component<routine_owner>();
    w.flush_pending();
    r.start_routine(r.stop_self());
    for (int i = 0; i < 3; ++i) w.advance(0.02f);
    EXPECT_EQ(r.steps, (std::vector<std::string>{"before stop"}));
    EXPECT_EQ(w.running_routines(), 0u);
}

struct target_holder : component {
    engine::object_ref target;
    int value = 0;
};

TEST(World, TemplateCopiesPointIntoThemselves) {
    world w;
    engine::object_template tpl;
    tpl.name = "ship";
    tpl.build = [](scene_object& root) {
        // Passing the root as parent makes the muzzle part of the copy, which is why find_child
        // can find it below.
        auto& muzzle = root.world().create_object("muzzle", &root);
        muzzle.transform().local_position = {0, 0, 2};
        auto& h = root.add_component<target_holder>();
        // The reference has to lead to the muzzle under the same root. If copies shared one
        // target, the second ship would aim from the first.
        h.target = muzzle.self();
        h.value = 7;
    };
    auto& a = w.instantiate(tpl, {10, 0, 0}, engine::identity_rotation);
    auto& b = w.instantiate(tpl, {-10, 0, 0}, engine::euler(0, 90, 0));
    auto* ha = a.get_component<target_holder>();
    auto* hb = b.get_component<target_holder>();
    // Both pointers are followed below, so the test has to stop here if either is null.
    ASSERT_TRUE(ha && hb);
    // Comparing addresses shows that each copy refers to its own muzzle and not to one that merely
    // has the same name.
    EXPECT_EQ(&ha->target->transform().owner(), a.transform().find_child("muzzle"));
    EXPECT_EQ(&hb->target->transform().owner(), b.transform().find_child("muzzle"));
    // The muzzle sits 2 units ahead of a root at x = -10, and the turn points that offset along
    // +X: -10 + 2 = -8.
    EXPECT_NEAR(hb->target->transform().position().x, -8.0f, 1e-5f);  // +Z turned 90° about Y -> +X
    EXPECT_EQ(hb->value, 7);
}

TEST(World, SceneSwitchKeepsOnlySurvivors) {
    world w;
    static int builds = 0;
    engine::scene_registry::add("test_one", [](world& w) {
        ++builds;
        w.create_object("one");
        auto& keeper = w.create_object("keeper");
        // The mark is set on the keeper only. Its child survives with it, while "one" goes with
        // the scene.
        keeper.dont_destroy_on_load();
        w.create_object("keeper_child", &keeper);
    });
    engine::scene_registry::add("test_two", [](world& w) { w.create_object("two"); });
    w.load_scene_now("test_one");
    // An unknown name is refused with false and the current scene stays. load_scene_now answers
    // the same mistake with an exception, as checked further down.
    EXPECT_FALSE(w.load_scene("nope"));
    EXPECT_TRUE(w.load_scene("test_two"));
    EXPECT_NE(w.find("one"), nullptr);  // takes effect at the end of the frame
    w.advance(0.02f);
    EXPECT_EQ(w.scene_name(), "test_two");
    EXPECT_EQ(w.find("one"), nullptr);
    EXPECT_NE(w.find("keeper"), nullptr);
    EXPECT_NE(w.find("keeper_child"), nullptr);
    EXPECT_NE(w.find("two"), nullptr);
    EXPECT_THROW(w.load_scene_now("nope"), std::invalid_argument);
    // Only loads that took place are listed: "test_one" and "test_two", but neither attempt at
    // "nope".
    ASSERT_EQ(w.scene_loads().size(), 2u);
    EXPECT_EQ(w.scene_loads()[1].name, "test_two");
}

// A scene in pieces: the builder makes "a" and adds two pieces, the second of which adds a
// third; every object carries a recorder.
void register_pieces_scene(std::vector<std::string>* calls) {
    // The registered builder captures nothing and stays in the registry after this function
    // returns, so it reaches the list through a static pointer. The list must outlive every world
    // that loads the scene.
    static std::vector<std::string>* out = nullptr;
    out = calls;
    engine::scene_registry::add("test_pieces", [](world& w) {
        auto make = [](world& in, const char* name) {
            in.create_object(name).add_component<recorder>(out, name);
        };
        make(w, "a");
        // make is captured by value because a piece may run long after the builder has returned
        // and its locals are gone.
        w.add_build_piece([make](world& w) { make(w, "b"); });
        w.add_build_piece([make](world& w) {
            make(w, "c");
            // Added while the second piece is running, so it joins the queue behind the pieces
            // already there and is built last.
            w.add_build_piece([make](world& w) { make(w, "d"); });
        });
    });
}

TEST(World, PiecesOfASceneRunInOrderAndItsComponentsAreCreatedOnceTheLastIsIn) {
    std::vector<std::string> calls;
    register_pieces_scene(&calls);
    const std::vector<std::string> created = {"a:create", "b:create", "c:create", "d:create"};

    world at_once;
    // Runs the builder and all its pieces before returning. Even so, no component is created
    // before "d" is in place.
    at_once.load_scene_now("test_pieces");
    EXPECT_FALSE(at_once.building());
    EXPECT_EQ(calls, created);

    // Spread: the load at the end of a frame runs only the builder.
    calls.clear();
    world spread;
    spread.set_spread_builds(true);
    // Stands for the scene being left: it must be gone as soon as the switch happens, even though
    // the new scene is still incomplete.
    spread.create_object("menu");
    EXPECT_TRUE(spread.load_scene("test_pieces"));
    spread.advance(0.02f);
    EXPECT_EQ(spread.scene_name(), "test_pieces");
    EXPECT_EQ(spread.find("menu"), nullptr);
    // The builder has made "a" and queued two pieces, so the build is still open.
    ASSERT_TRUE(spread.building());
    EXPECT_NE(spread.find("a"), nullptr);
    EXPECT_EQ(spread.find("b"), nullptr);
    // "a" exists and carries its recorder, but on_create is held back until the last piece, so
    // that components are not created in a half-built scene.
    EXPECT_TRUE(calls.empty());
    // These two calls build "b" and "c". The second also queues the piece for "d", which keeps the
    // build open.
    spread.build_next_piece();
    spread.build_next_piece();
    EXPECT_NE(spread.find("c"), nullptr);
    EXPECT_TRUE(calls.empty());
    ASSERT_TRUE(spread.building());
    spread.build_next_piece();
    EXPECT_FALSE(spread.building());
    EXPECT_EQ(calls, created);
    spread.build_next_piece();  // nothing waits: nothing happens
    spread.advance(0.02f);
    EXPECT_EQ(without(without(calls, ":frame"), ":step"),
              (std::vector<std::string>{"a:create", "b:create", "c:create", "d:create", "a:start", "b:start",
                                        "c:start", "d:start"}));

    // A frame, or a load at once, finishes a waiting build first.
    calls.clear();
    EXPECT_TRUE(spread.load_scene("test_pieces"));
    spread.advance(0.02f);
    ASSERT_TRUE(spread.building());
    spread.advance(0.02f);
    EXPECT_FALSE(spread.building());
    // Four objects, "a" to "d", and not eight: the former load of the same scene was removed.
    EXPECT_EQ(spread.objects().size(), 4u);
    EXPECT_TRUE(spread.load_scene("test_pieces"));
    spread.advance(0.02f);
    ASSERT_TRUE(spread.building());
    spread.load_scene_now("test_pieces");
    EXPECT_FALSE(spread.building());
    EXPECT_EQ(spread.objects().size(), 4u);

    // Pieces can only be added while a scene is being built. With no build going on, the call is
    // rejected.
    EXPECT_THROW(spread.add_build_piece([](world&) {}), std::logic_error);
}

TEST(World, TagLookupsFollowRetaggingActivityAndDestructionInCreationOrder) {
    world w;
    auto& a = w.create_object("a");
    auto& b = w.create_object("b");
    auto& c = w.create_object("c");
    c.tag = "t";
    a.tag = "t";  // tagged later, but made first: it still comes first
    using list = std::vector<scene_object*>;
    EXPECT_EQ(w.find_all_with_tag("t"), (list{&a, &c}));
    EXPECT_EQ(w.find_with_tag("t"), &a);
    b.tag = "t";
    EXPECT_EQ(w.find_all_with_tag("t"), (list{&a, &b, &c}));
    a.tag = "u";
    EXPECT_EQ(w.find_all_with_tag("t"), (list{&b, &c}));
    EXPECT_EQ(w.find_with_tag("u"), &a);
    // By now "t" is carried by b and c only. With b inactive and c destroyed, the lookup has
    // nothing left to return.
    b.set_active(false);
    EXPECT_EQ(w.find_with_tag("t"), &c);
    w.destroy(c);
    EXPECT_EQ(w.find_with_tag("t"), nullptr)
        << "destroyed: gone at once, though deleted at the end of the frame";
    w.advance(0.02f);
    b.set_active(true);
    std::vector<scene_object*> kept;
    // This overload writes into a vector supplied by the caller. b is found again because it kept
    // its tag while inactive.
    w.find_all_with_tag("t", kept);
    EXPECT_EQ(kept, (list{&b}));
    EXPECT_EQ(w.find_with_tag("nobody"), nullptr);
    EXPECT_EQ(w.find_with_tag(""), nullptr) << "every object has a tag now";
}

TEST(World, TypeLookupsMatchDerivedTypesInAttachOrder) {
    struct base : component {};
    struct left : base {};
    struct right : base {};
    world w;
    auto& o = w.create_object("o");
    // Attached to o, p and o in turn, so that attach order (r1, l1, b1) differs from the order
    // object by object (r1, b1, l1).
    auto& r1 = o.add_component<right>();
    auto& l1 = w.create_object("p").add_component<left>();
    auto& b1 = o.add_component<base>();
    EXPECT_EQ(w.find_component<base>(), &r1) << "the first attached, whatever its own type";
    EXPECT_EQ(w.find_component<left>(), &l1);
    EXPECT_EQ(w.find_components<base>(), (std::vector<base*>{&r1, &l1, &b1}));
    // A disabled component is passed over by the lookups, so the next one attached takes its
    // place.
    r1.enabled = false;
    EXPECT_EQ(w.find_component<base>(), &l1);
    // The destroyed component disappears from lookups at once, before the frame that removes it.
    w.destroy(l1);
    EXPECT_EQ(w.find_component<base>(), &b1);
    EXPECT_EQ(w.find_component<left>(), nullptr);
    w.advance(0.02f);
    // A type first met after its only instance went away is still found once one comes back.
    auto& l2 = w.create_object("q").add_component<left>();
    // r1 is still disabled, so the list starts with b1. The new component comes after it.
    EXPECT_EQ(w.find_components<base>(), (std::vector<base*>{&b1, &l2}));
    EXPECT_EQ(w.find_component<engine::camera>(), nullptr);
}

TEST(World, ARecycledObjectIsAsGoodAsNewAndOldReferencesStayAbsent) {
    std::vector<std::string> calls;  // outlives the world, whose end destroys the recorders
    world w;
    auto& parent = w.create_object("parent");
    // Nearly everything that could carry over to a later object is given an unusual value here:
    // long name, parent, tag, position, child, component and inactive state.
    auto& old = w.create_object("a long name for an object, longer than any short string", &parent);
    old.tag = "t";
    old.transform().local_position = {1, 2, 3};
    w.create_object("child", &old);
    old.add_component<recorder>(&calls, "old");
    old.set_active(false);
    const engine::object_ref old_ref(&old);
    // Kept for comparing addresses only. It must not be followed once the object is destroyed.
    const scene_object* old_address = &old;
    const engine::ref<recorder> old_component(old.get_component<recorder>());
    w.destroy(old);
    w.advance(0.02f);
    EXPECT_FALSE(old_ref);
    EXPECT_FALSE(old_component);
    EXPECT_EQ(parent.transform().child_count(), 0u);

    // The next objects take the destroyed ones' places.
    auto& fresh = w.create_object("fresh");
    // The child was destroyed with its parent, which freed two places. Two new objects are made so
    // that one of them lands in the place of old.
    auto& second = w.create_object("second");
    for (scene_object* o : {&fresh, &second}) {
        EXPECT_TRUE(o->tag.empty());
        EXPECT_TRUE(o->active_self() && o->active_in_hierarchy());
        EXPECT_FALSE(o->destroyed());
        EXPECT_EQ(o->transform().parent(), nullptr);
        EXPECT_EQ(o->transform().child_count(), 0u);
        EXPECT_TRUE(o->components().empty());
        EXPECT_EQ(o->transform().local_position, engine::vec3(0.0f));
    }
    // Which of the two gets the place is left open, so either one satisfies the check.
    EXPECT_TRUE(&fresh == old_address || &second == old_address) << "the slot is reused";
    EXPECT_EQ(fresh.name, "fresh");
    // The address is in use again, so the reference cannot go by address alone to tell that its
    // object is gone.
    EXPECT_FALSE(old_ref) << "a reference to the former life never reads the new one";
    EXPECT_EQ(w.find_with_tag("t"), nullptr);
    // Taking over an old place must not move an object forward in the list: the last one made is
    // still the last.
    EXPECT_EQ(w.objects().back().get(), &second) << "creation order holds";
}

TEST(World, FindSkipsInactiveAndReturnsFirstMatch) {
    world w;
    auto& a = w.create_object("same");
    a.tag = "t";
    auto& b = w.create_object("same");
    b.tag = "t";
    a.set_active(false);
    EXPECT_EQ(w.find("same"), &b);
    EXPECT_EQ(w.find_all_with_tag("t").size(), 1u);
    b.add_component<target_holder>();
    w.flush_pending();
    EXPECT_NE(w.find_component<target_holder>(), nullptr);
    // The bare type name is enough, although the type lives in an unnamed namespace.
    EXPECT_NE(w.find_component_by_type_name("target_holder"), nullptr);
    b.set_active(false);
    EXPECT_EQ(w.find_component<target_holder>(), nullptr);
}

}  // namespace
