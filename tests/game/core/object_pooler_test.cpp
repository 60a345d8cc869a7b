/*
 * Checks a tagged object pool that works as a ring: copies are built once, handed out from the
 * front and put back at the end, so the oldest is re-used when the ring has gone round. Each test
 * fills the pool list through make_pool, which also starts the component, and then requests copies
 * by tag and compares pointers to see which one came. The remaining tests cover what disturbs the
 * ring or its shared Instance pointer: bad pool entries, unknown tags, copies destroyed from
 * outside, and a second pool.
 */
#include "game/core/object_pooler.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/world.h"
#include "support/game_world.h"

namespace {

using engine::quat;
using engine::vec3;

engine::object_template named_template(std::string name) {
    engine::object_template t;
    t.name = std::move(name);
    // Away from the origin, so a copy that ignored the template's position would be noticed.
    t.position = {5, 5, 5};
    t.build = [](engine::scene_object&) {};
    return t;
}

class ObjectPoolerTest : public ::testing::Test, public test_support::game_world {
protected:
    game::ObjectPooler& make_pool(std::vector<game::ObjectPooler::Pool> pools) {
        auto& holder = w.create_object("pool");
        auto& pooler = holder.add_component<game::ObjectPooler>();
        // The pools have to be in place before the flush, because that is when the component
        // starts and builds its copies.
        pooler.pools = std::move(pools);
        w.flush_pending();
        return pooler;
    }
};

TEST_F(ObjectPoolerTest, StartBuildsInactiveCopiesAtTheTemplatePose) {
    auto& pooler = make_pool({{"chase_points", named_template("point"), 3}});
    ASSERT_EQ(pooler.poolDictionary.at("chase_points").size(), 3u);
    for (auto& copy : pooler.poolDictionary.at("chase_points")) {
        EXPECT_FALSE(copy->active_self());
        EXPECT_EQ(copy->transform().position(), vec3(5, 5, 5));
        // Copies are roots of the scene, not children of the pool's holder.
        EXPECT_EQ(copy->transform().parent(), nullptr);
    }
    EXPECT_EQ(game::ObjectPooler::Instance, &pooler);
}

TEST_F(ObjectPoolerTest, IsARingThatRecyclesTheOldestObject) {
    auto& pooler = make_pool({{"astroids", named_template("rock"), 3}});
    std::vector<engine::scene_object*> handed;
    // With copies A, B and C the four requests yield A, B, C, A; the last one, i = 3, puts A at
    // (3, 0, 0) turned by 270 degrees.
    for (int i = 0; i < 4; ++i) {
        const vec3 at(float(i), 0, 0);
        handed.push_back(pooler.SpawnFromPool("astroids", at, engine::euler(0, 90.0f * float(i), 0)));
    }
    EXPECT_NE(handed[0], handed[1]);
    EXPECT_NE(handed[1], handed[2]);
    EXPECT_EQ(handed[3], handed[0]) << "the fourth request of a pool of 3 re-uses the first object";
    EXPECT_EQ(handed[0]->transform().position(), vec3(3, 0, 0)) << "moved to the latest request's place";
    EXPECT_TRUE(handed[0]->active_self());
    // Compared as an angle, because a quaternion and its negation stand for the same rotation.
    EXPECT_NEAR(engine::angle(handed[0]->transform().rotation(), engine::euler(0, 270, 0)), 0.0f, 1e-3f);
}

// In the ring [A, B] A goes out and moves to the back, then B, then A and B again. Whether a
// request activates its copy makes no difference to the order.
TEST_F(ObjectPoolerTest, BothRequestsRotateTheSameRingByOne) {
    auto& pooler = make_pool({{"astroids", named_template("rock"), 2}});
    auto* first = pooler.SpawnFromPool("astroids", vec3(0), engine::identity_rotation);
    auto* second = pooler.SpawnFromPoolButDontActivate("astroids", vec3(1), engine::identity_rotation);
    EXPECT_NE(first, second);
    EXPECT_FALSE(second->active_self());
    // The first is still active; handing it out without activation hides it.
    auto* again = pooler.SpawnFromPoolButDontActivate("astroids", vec3(2), engine::identity_rotation);
    EXPECT_EQ(again, first);
    EXPECT_FALSE(first->active_self());
    EXPECT_EQ(pooler.SpawnFromPool("astroids", vec3(3), engine::identity_rotation), second);
}

TEST_F(ObjectPoolerTest, BadPoolsAndTagsLogAnErrorAndHandOutNothing) {
    auto& pooler = make_pool({{"chase_points", named_template("a"), 1},
                              {"chase_points", named_template("b"), 4},
                              {"empty", named_template("c"), 0}});
    EXPECT_TRUE(logged("duplicate pool tag \"chase_points\""));
    EXPECT_TRUE(logged("pool \"empty\" has size 0"));
    ASSERT_EQ(pooler.poolDictionary.at("chase_points").size(), 1u) << "the first pool of a tag wins";
    EXPECT_EQ(pooler.poolDictionary.at("chase_points").front()->name, "a");
    // The losing pool must not build its four copies either, or they would sit in the world
    // without a ring to hand them out.
    EXPECT_EQ(std::count_if(w.objects().begin(), w.objects().end(), [](auto& o) { return o->name == "b"; }),
              0);

    EXPECT_EQ(pooler.SpawnFromPool("empty", vec3(0), engine::identity_rotation), nullptr);
    EXPECT_EQ(pooler.SpawnFromPool("astroids_temp", vec3(0), engine::identity_rotation), nullptr);
    EXPECT_TRUE(logged("no pool has the tag \"astroids_temp\""));
    // Counted after the first miss has been logged, so the repeat with the same tag must add
    // nothing.
    const auto lines = w.log().lines().size();
    pooler.SpawnFromPool("astroids_temp", vec3(0), engine::identity_rotation);
    EXPECT_EQ(w.log().lines().size(), lines) << "a streamed caller must not flood the log";
}

TEST_F(ObjectPoolerTest, ACopyDestroyedBySomeoneElseLeavesTheRing) {
    auto& pooler = make_pool({{"astroids", named_template("rock"), 2}});
    auto* first = pooler.SpawnFromPool("astroids", vec3(0), engine::identity_rotation);
    auto* second = pooler.SpawnFromPool("astroids", vec3(0), engine::identity_rotation);
    w.destroy(*first);
    // The destruction takes effect during this step; afterwards the ring of two holds just second,
    // which both requests return.
    w.advance(0.02f);
    EXPECT_EQ(pooler.SpawnFromPool("astroids", vec3(0), engine::identity_rotation), second);
    EXPECT_EQ(pooler.SpawnFromPool("astroids", vec3(0), engine::identity_rotation), second);
}

TEST_F(ObjectPoolerTest, TheLatestPoolTakesOverTheInstanceAndAGoneOneLeavesNone) {
    auto& first = make_pool({{"a", named_template("a"), 1}});
    auto& second = make_pool({{"b", named_template("b"), 1}});
    EXPECT_EQ(game::ObjectPooler::Instance, &second);
    EXPECT_EQ(first.poolDictionary.at("a").size(), 1u) << "the first keeps its copies";
    w.destroy(second.object());
    w.advance(0.02f);
    // The first pool still exists here, yet it is not put back as the instance.
    EXPECT_EQ(game::ObjectPooler::Instance, nullptr) << "no dangling pool after its scene object is gone";
}

}  // namespace
