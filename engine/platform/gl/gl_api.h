// The GL entry points the shared renderer uses: OpenGL 3.3 core through libepoxy on the
// desktop, OpenGL ES 3.0 (WebGL 2) through emscripten's headers in the browser. Both
// backends draw with the same code; only what differs between the two is switched here.
#pragma once
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace engine::platform {

// The version line put before the shader sources: desktop GL 3.3, or OpenGL ES 3.0 /
// WebGL 2 (with default precisions).
enum class glsl_dialect { desktop_330, es_300 };

#ifdef __EMSCRIPTEN__
inline constexpr glsl_dialect native_dialect = glsl_dialect::es_300;
inline constexpr bool gl_is_es = true;
#else
inline constexpr glsl_dialect native_dialect = glsl_dialect::desktop_330;
inline constexpr bool gl_is_es = false;
#endif

// The context's GL version as major * 10 + minor (ES 3.0 and WebGL 2 count as 33: they
// offer everything the renderer takes from 3.3).
inline int gl_version() {
#ifdef __EMSCRIPTEN__
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    return major >= 3 ? 33 : major * 10;
#else
    return epoxy_gl_version();
#endif
}

}  // namespace engine::platform
