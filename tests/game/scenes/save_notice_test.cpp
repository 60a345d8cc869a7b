// The menus tell the player while progress is not being saved, and follow the save: the
// notice appears when saving fails during the run and goes when it resumes.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/store/store.h"
#include "engine/widgets/widget_system.h"
#include "engine/widgets/widgets.h"
#include "game/scenes/scenes.h"

namespace {

// A store whose saving the test switches off and on.
class switchable_store final : public engine::key_value_store {
public:
    void write_int(std::string_view key, int value) override { values_.write_int(key, value); }
    int read_int(std::string_view key) override { return values_.read_int(key); }
    void write_float(std::string_view key, float value) override { values_.write_float(key, value); }
    float read_float(std::string_view key) override { return values_.read_float(key); }
    // Does nothing, because the values live in memory and there is no file to write them out to.
    void commit() override {}
    std::map<std::string, int> all_ints() const override { return values_.all_ints(); }
    std::map<std::string, float> all_floats() const override { return values_.all_floats(); }
    save_status status() const override { return status_; }
    // Public so the test can change it while the world runs; status() hands out whatever it holds
    // at that moment.
    save_status status_;

private:
    engine::memory_store values_;
};

TEST(SaveNotice, TheMainMenuAndTheSettingsScreenFollowTheSaveStatus) {
    // A static local runs its initialiser once per process, so repeating the test does not
    // register the scenes again. "one_way" is added only if the registry does not have it yet.
    static const bool registered = [] {
        game::register_scenes();
        if (!engine::scene_registry::find("one_way"))
            engine::scene_registry::add("one_way", [](engine::world&) {});
        return true;
    }();
    (void)registered;
    const std::string held = "another Starward is using this save: progress is shown but not saved";
    for (const char* scene : {"main_menu", "setting"}) {
        // Declared before the world, so it is destroyed after it: the world holds a plain pointer
        // to this store.
        switchable_store store;
        store.status_ = {false, held};
        engine::world w;
        w.set_store(&store);
        w.set_screen_size({1920.0f, 1080.0f});
        w.log().set_echo(false);
        game::install_game(w);
        w.load_scene_now(scene);
        // Looks the label up afresh on each call and skips destroyed objects. A missing label adds
        // a failure of its own, so the empty string returned then cannot pass for a cleared
        // notice.
        const auto notice = [&] {
            for (const auto& o : w.objects())
                if (o->name == "save_notice" && !o->destroyed())
                    return o->get_component<engine::text_label>()->text;
            ADD_FAILURE() << scene << " has no save notice";
            return std::string();
        };
        EXPECT_EQ(game::save_notice(w), held);
        EXPECT_EQ(notice(), held) << scene;
        store.status_ = {};
        w.advance(1.0f / 60.0f);
        EXPECT_EQ(notice(), "") << scene << ": saving again";
        // A reason different from the first one shows that the label takes the current text and
        // does not just bring back the old one.
        store.status_ = {false, "progress is not being saved (disk full); trying again"};
        w.advance(1.0f / 60.0f);
        EXPECT_EQ(notice(), store.status_.reason) << scene;
    }
}

}  // namespace
