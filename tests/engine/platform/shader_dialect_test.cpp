/*
 * Compiles and links each listed vertex and fragment shader pair as GLSL ES 3.00 in a real OpenGL
 * ES 3.0 context. The test opens a hidden window with its own context beside the one already
 * current, builds the programs there, then hands the old context back before it destroys its own.
 * Without an ES context the test is skipped, not failed.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/platform/gl/gl_renderer.h"
#include "engine/platform/gl/gl_shaders.h"
#include "engine/platform/platform.h"
#include "offscreen_app.h"

namespace {

namespace shaders = engine::platform::shaders;
using engine::platform::glsl_dialect;

// The sources are meant for GLSL 3.30 and GLSL ES 3.00 alike (the browser backend will use
// the second); build every program in an OpenGL ES 3.0 context too.
TEST_F(offscreen_app_test, EveryShaderAlsoBuildsAsGlslEs300) {
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
    // SDL applies these attributes to windows and contexts created afterwards, so they must be set
    // before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_Window* window = SDL_CreateWindow("es", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_GLContext es = SDL_GL_CreateContext(window);
    if (!es) {
        SDL_DestroyWindow(window);
        SDL_GL_MakeCurrent(previous_window, previous);
        GTEST_SKIP() << "no OpenGL ES 3.0 context: " << SDL_GetError();
    }
    SDL_GL_MakeCurrent(window, es);
    struct program {
        const char* name;
        const char* vs;
        const char* fs;
    };
    const program programs[] = {
        {"mesh", shaders::mesh_vs, shaders::mesh_fs},
        {"sky", shaders::sky_vs, shaders::sky_fs},
        {"nebula", shaders::fullscreen_vs, shaders::nebula_bake_fs},
        {"particle", shaders::particle_vs, shaders::particle_fs},
        {"bloom down", shaders::fullscreen_vs, shaders::bloom_down_fs},
        {"bloom up", shaders::fullscreen_vs, shaders::bloom_up_fs},
        {"composite", shaders::fullscreen_vs, shaders::composite_fs},
        {"ui", shaders::ui_vs, shaders::ui_fs},
    };
    // The version string shows which kind of context the driver really gave; a desktop one would
    // prove nothing about ES.
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_NE(version.find("OpenGL ES 3"), std::string::npos) << version;
    for (const auto& p : programs) {
        // Catching inside the loop lets one run report every program that fails, and still reach
        // the cleanup below.
        try {
            engine::platform::gl_program built(p.name, p.vs, p.fs, glsl_dialect::es_300);
        } catch (const engine::platform::platform_error& e) {
            ADD_FAILURE() << e.what();
        }
    }
    SDL_GL_MakeCurrent(previous_window, previous);
    SDL_GL_DeleteContext(es);
    SDL_DestroyWindow(window);
}

}  // namespace
