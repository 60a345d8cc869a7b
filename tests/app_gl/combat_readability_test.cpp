// Readable combat, measured on rendered frames: a pirate at the far end of the player's
// shot reach must read as a ship against the mission's nebula, a boss larger still, and
// the player's own shots must stay bright tracers as they fly away from the chase camera.
// Each thing is drawn into a frame and the same frame without it; the pixels that differ
// are the thing as the player sees it.
#include <gtest/gtest.h>
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "game/scenes/art/art.h"

namespace {

namespace art = game::art;
using engine::vec3;

// As the match builds them: the camera behind and above the ship, the pirates' and
// bosses' holders scaled up.
constexpr vec3 camera_offset{0.0f, 0.85f, -3.4f};
constexpr float camera_fov = 62.0f;
constexpr float pirate_scale = 2.6f;
constexpr float boss_scale = 2.2f;
// A shot flies at 3000 × 0.02 = 60 units/s plus the ship's cruise and lives 5 s.
constexpr float shot_reach = 300.0f;

struct image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    float luma(int x, int y) const {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
    }
};

// What a thing adds to the frame: its bounding box of changed pixels, their mean and upper
// quartile brightness (the bloom's fringe pulls the mean down; the silhouette and the glows
// are the bright quarter) and the mean brightness of a band of sky around that box in the
// empty frame.
struct footprint {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    float inside = 0, bright = 0, around = 0;
    int w() const { return x1 - x0 + 1; }
    int h() const { return y1 - y0 + 1; }
};

footprint compare(const image& with, const image& without) {
    footprint f;
    f.x0 = with.width;
    f.y0 = with.height;
    std::vector<float> changed;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x)
            if (std::abs(with.luma(x, y) - without.luma(x, y)) > 12.0f) {
                f.x0 = std::min(f.x0, x);
                f.y0 = std::min(f.y0, y);
                f.x1 = std::max(f.x1, x);
                f.y1 = std::max(f.y1, y);
                changed.push_back(with.luma(x, y));
            }
    if (changed.empty()) return f;
    double sum = 0;
    for (float l : changed) sum += l;
    f.inside = static_cast<float>(sum / static_cast<double>(changed.size()));
    auto quartile = changed.begin() + static_cast<std::ptrdiff_t>(changed.size() * 3 / 4);
    std::nth_element(changed.begin(), quartile, changed.end());
    f.bright = *quartile;
    const int band = std::max(4, f.h() / 2);
    double around = 0;
    int m = 0;
    for (int y = std::max(0, f.y0 - band); y <= std::min(with.height - 1, f.y1 + band); ++y)
        for (int x = std::max(0, f.x0 - band); x <= std::min(with.width - 1, f.x1 + band); ++x)
            if (x < f.x0 || x > f.x1 || y < f.y0 || y > f.y1) {
                around += without.luma(x, y);
                ++m;
            }
    f.around = m ? static_cast<float>(around / m) : 0.0f;
    return f;
}

class CombatReadability : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        engine::platform::window_options options;
        options.width = GetParam().first;
        options.height = GetParam().second;
        options.offscreen = true;
        options.vsync = false;
        try {
            app_ = std::make_unique<engine::platform::sdl_app>(options);
        } catch (const engine::platform::platform_error& e) {
            GTEST_SKIP() << "no OpenGL context from SDL's offscreen driver: " << e.what();
        }
    }

    // Mission `mission`'s light, sky and nebula around a chase camera at the origin of a
    // ship flying along +Z; `add` puts the thing to measure into the world (or nothing).
    image shoot(int mission, const std::function<void(engine::world&)>& add, const std::string& name) {
        engine::world w{engine::world_config{}};
        auto& ship = w.create_object("ship");
        auto& cam = w.create_object("Main Camera", &ship);
        cam.tag = "MainCamera";
        cam.transform().local_position = camera_offset;
        auto& c = cam.add_component<engine::camera>();
        c.field_of_view = camera_fov;
        c.near_plane = 0.1f;
        c.far_plane = 20000.0f;
        art::apply_look(w.create_object("light"), art::mission_art(mission));
        art::add_nebula_backdrop(w.create_object("backdrop"), mission);
        if (add) add(w);
        app_->pump_events(w);
        w.flush_pending();
        w.advance(1.0f / 60.0f);
        app_->render(w);
        const std::string path = std::string(STARWARD_BINARY_DIR) + "/combat_" + name + "_" +
                                 std::to_string(app_->height()) + ".png";
        app_->save_screenshot(path);
        image img;
        int comp = 0;
        unsigned char* data = stbi_load(path.c_str(), &img.width, &img.height, &comp, 3);
        EXPECT_NE(data, nullptr) << path;
        if (!data) return img;
        img.rgb.assign(data, data + static_cast<std::size_t>(img.width) * img.height * 3);
        stbi_image_free(data);
        return img;
    }

    // Lines per 720 of this frame, to scale the pixel goals.
    float lines() const { return static_cast<float>(app_->height()) / 720.0f; }

    std::unique_ptr<engine::platform::sdl_app> app_;
};

// A pirate or boss of `look` at `where`, heading along `heading`, as the match scales it.
std::function<void(engine::world&)> enemy(bool boss, int look, vec3 where, vec3 heading) {
    return [=](engine::world& w) {
        auto& holder = w.create_object("pirate");
        holder.transform().local_scale = vec3(boss ? boss_scale : pirate_scale);
        const art::model m = boss ? art::add_boss_model(holder, look, "pirate_drone_1")
                                  : art::add_pirate_ship_model(holder, look, "pirate_drone_1");
        m.root->transform().set_position(where);
        m.root->transform().set_rotation(engine::look_rotation(heading));
    };
}

TEST_P(CombatReadability, APirateAtTheEndOfTheShotReachReadsAsAShipAndABossLarger) {
    struct placing {
        const char* what;
        int mission;
        vec3 where;
        vec3 heading;
    };
    // Off the crosshair a little, as pirates fly: fleeing, crossing and coming head on.
    const placing placings[] = {
        {"fleeing", 4, {12.0f, 6.0f, shot_reach}, {0, 0, 1}},
        {"crossing", 9, {-20.0f, 4.0f, shot_reach}, {1, 0, 0}},
        {"head on", 18, {8.0f, -6.0f, shot_reach}, {0, 0, -1}},
    };
    for (const placing& p : placings) {
        SCOPED_TRACE(p.what);
        const image empty = shoot(p.mission, nullptr, std::string("sky_") + std::to_string(p.mission));
        int tallest_pirate = 0;
        for (int look = 0; look < art::pirate_look_count; ++look) {
            SCOPED_TRACE("look " + std::to_string(look));
            const footprint f =
                compare(shoot(p.mission, enemy(false, look, p.where, p.heading), "pirate"), empty);
            tallest_pirate = std::max(tallest_pirate, f.h());
            RecordProperty(std::string("pirate_px_") + p.what + std::to_string(look), f.h());
            std::printf("%dp %s pirate %d: %d x %d px, luma %.0f (upper quartile %.0f) against %.0f\n",
                        app_->height(), p.what, look, f.w(), f.h(), f.inside, f.bright, f.around);
            EXPECT_GE(f.h(), 14.0f * lines()) << "tall enough to read as a ship";
            EXPECT_GT(f.inside, f.around + 30.0f) << "brighter than the nebula around it";
            EXPECT_GT(f.bright, f.around + 60.0f) << "with a bright rim and glows";
        }
        for (int look = 0; look < art::boss_look_count; ++look) {
            const footprint boss =
                compare(shoot(p.mission, enemy(true, look, p.where, p.heading), "boss"), empty);
            std::printf("%dp %s boss %d: %d x %d px\n", app_->height(), p.what, look, boss.w(), boss.h());
            EXPECT_GT(boss.h(), tallest_pirate) << "a boss stays larger than any pirate, look " << look;
        }
    }
}

TEST_P(CombatReadability, EveryShotWithin150UnitsAheadIsABrightTracer) {
    const image empty = shoot(4, nullptr, "sky_4");
    for (int weapon = 0; weapon < art::weapon_look_count; ++weapon) {
        for (float ahead : {15.0f, 75.0f, 150.0f}) {
            SCOPED_TRACE("weapon " + std::to_string(weapon) + " at " + std::to_string(ahead));
            const footprint f = compare(shoot(
                                            4,
                                            [&](engine::world& w) {
                                                auto& shot = w.create_object("shot");
                                                shot.transform().local_position = {0, 0, ahead};
                                                art::add_player_shot_model(shot, weapon);
                                            },
                                            "shot"),
                                        empty);
            if (ahead == 150.0f)
                std::printf("%dp weapon %d at 150: %d x %d px, luma %.0f against %.0f\n", app_->height(),
                            weapon, f.w(), f.h(), f.inside, f.around);
            EXPECT_GE(std::min(f.w(), f.h()), 2.0f * lines());
            EXPECT_GE(std::max(f.w(), f.h()), 10.0f * lines());
            EXPECT_GT(f.inside, f.around + 40.0f) << "bright";
            EXPECT_GT(f.bright, f.around + 50.0f) << "with a hot core";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, CombatReadability,
                         ::testing::Values(std::pair{1280, 720}, std::pair{2400, 1080}),
                         [](const auto& info) { return std::to_string(info.param.second) + "_lines"; });

}  // namespace
