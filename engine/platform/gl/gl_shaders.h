// GLSL sources of the renderer, written in the subset that GLSL 3.30 and GLSL ES 3.00
// share; the version line (and, for ES, the default precisions) is added when a program
// is built, so the same sources serve the desktop and, later, the browser backend.
#pragma once

namespace engine::platform::shaders {

// A fullscreen triangle from gl_VertexID; v_uv in [0, 1] over the screen.
extern const char* const fullscreen_vs;

extern const char* const mesh_vs;
extern const char* const mesh_fs;
extern const char* const sky_vs;
extern const char* const sky_fs;
extern const char* const nebula_bake_fs;
extern const char* const particle_vs;
extern const char* const particle_fs;
extern const char* const bloom_down_fs;
extern const char* const bloom_up_fs;
extern const char* const composite_fs;
extern const char* const ui_vs;
extern const char* const ui_fs;

}  // namespace engine::platform::shaders
