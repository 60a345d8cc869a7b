// starward_icon OUT.png SIZE: the home-screen icon of the browser build, drawn by the
// game's own renderer: the first player ship in three-quarter view over the sky, on an
// offscreen GL surface. ./web.sh runs it at build time for each icon size.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>

#include <charconv>
#include <cstdio>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "engine/core/camera.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "engine/render/scene_lighting.h"
#include "game/scenes/art/art.h"

int main(int argc, char** argv) {
    int size = 0;
    const std::string size_text = argc == 3 ? argv[2] : "";
    const auto parsed = std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
    if (argc != 3 || parsed.ec != std::errc() || parsed.ptr != size_text.data() + size_text.size() || size < 16 ||
        size > 2048) {
        std::fprintf(stderr, "usage: starward_icon OUT.png SIZE (16 to 2048 pixels)\n");
        return 2;
    }
    try {
        engine::platform::window_options options;
        options.offscreen = true;
        options.vsync = false;
        options.width = size;
        options.height = size;
        engine::platform::sdl_app app(options);
        engine::world w;
        w.set_screen_size({float(app.width()), float(app.height())});
        // No sky: the ship stands out on a small home-screen tile, and the file stays small.
        w.sky().set_float("_Exposure", 0.0f);
        w.sky().set_color("_Tint", {0.35f, 0.4f, 0.8f, 1.0f});

        auto& cam_object = w.create_object("Main Camera");
        cam_object.tag = "MainCamera";
        cam_object.add_component<engine::camera>().field_of_view = 40.0f;
        cam_object.transform().local_position = {-1.25f, 0.75f, -1.25f};
        cam_object.transform().look_at({0.0f, -0.02f, 0.05f});
        auto& light = w.create_object("Lighting").add_component<engine::scene_lighting>();
        light.settings.key_direction = glm::normalize(engine::vec3(-0.6f, -0.5f, 0.6f));

        auto& ship = w.create_object("Ship");
        game::art::add_player_ship_model(ship, 0);
        w.advance(1.0f / 60.0f);
        app.render(w);
        app.save_screenshot(argv[1]);
        // The tone mapper's dither is invisible on a tile this size but would not
        // compress: colours go to 32 levels per channel, which keeps the file small.
        int width = 0, height = 0, channels = 0;
        unsigned char* pixels = stbi_load(argv[1], &width, &height, &channels, 4);
        if (!pixels) throw std::runtime_error(std::string("cannot read back ") + argv[1]);
        for (int i = 0; i < width * height * 4; ++i)
            pixels[i] = static_cast<unsigned char>(std::min(255, (pixels[i] + 4) / 8 * 8));
        stbi_write_png_compression_level = 9;
        const bool written = stbi_write_png(argv[1], width, height, 4, pixels, width * 4) != 0;
        stbi_image_free(pixels);
        if (!written) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "starward_icon: %s\n", e.what());
        return 1;
    }
    return 0;
}
