// make_icon OUT.png [SIZE]: renders the desktop icon with the game's own renderer into a
// square PNG (the build runs it; the install puts the picture beside the desktop entry).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "game/game.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_icon OUT.png [SIZE]\n");
        return 2;
    }
    const int size = argc == 3 ? std::atoi(argv[2]) : 256;
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "make_icon: SIZE lies in [16, 1024], got %s\n", argv[2]);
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
        w.log().set_echo(false);
        game::install_game(w);
        game::build_icon_scene(w);
        // A few frames, so the engine flames have particles.
        for (int i = 0; i < 30; ++i) w.advance(1.0f / 60.0f);
        app.render(w);
        app.save_screenshot(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_icon: %s\n", e.what());
        return 1;
    }
    return 0;
}
