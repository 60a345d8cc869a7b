/*
 * Draws a render_frame with OpenGL: opaque meshes, sky, blended meshes and particles go into a
 * linear HDR scene target, bloom is built from that, and the composite writes the result to the
 * output framebuffer before the widgets go on top. Meshes, images, programs, render targets and
 * the sky cube map are made when a frame first needs them and then kept. draw_into runs the passes
 * in a fixed order, and several of them rely on the depth, blend, culling and texture unit state
 * the pass before left behind. Calls need the GL context current on the calling thread, from
 * construction to destruction.
 */
#include "engine/platform/gl/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "engine/platform/contract.h"
#include "engine/platform/gl/gl_buffer_offset.h"
#include "engine/platform/gl/gl_shaders.h"
#include "engine/render/texture.h"

namespace engine::platform {

namespace {

// The attribute pointers set up further down read both structs as tightly packed floats: 3 + 3 + 4
// for a mesh vertex (40 bytes) and 4 + 4 + 3 for a sprite (44 bytes). A new member or padding
// stops the build here instead of shifting what the shaders read.
static_assert(sizeof(mesh_vertex) == 10 * sizeof(float), "mesh_vertex is uploaded as it is");
static_assert(sizeof(particle_sprite) == 11 * sizeof(float), "particle_sprite is uploaded as it is");

// Floats for one mesh copy: model matrix 16, normal matrix 9, tint 4, together 29 floats or 116
// bytes. draw_batches writes them in this order and mesh_for describes the same order to GL, so
// the tint starts at float 25 in both places.
constexpr int instance_floats = 16 + 9 + 4;
// One widget vertex: position 2, uv 2, colour 4, offset from the centre with the half size 4,
// radius with mode 2, clip rectangle 4. The sizes table in the constructor and the array filled in
// draw_ui have to add up to the same 18.
constexpr int ui_vertex_floats = 18;
constexpr int bloom_levels = 5;

// The HDR scene: 4 bytes a pixel on desktop GL, where the packed float format is always a
// render target (the image differs by at most a few levels of 255 in smooth gradients,
// under the composite's dither). The bloom chain keeps half floats: its sums of many
// blurred taps would show rings. WebGL keeps half floats for both.
#ifdef __EMSCRIPTEN__
constexpr GLenum scene_format = GL_RGBA16F;
// Only memory() reads this figure, so it has to change together with scene_format or the reported
// target size goes wrong.
constexpr std::size_t scene_pixel_bytes = 8;
#else
constexpr GLenum scene_format = GL_R11F_G11F_B10F;
constexpr std::size_t scene_pixel_bytes = 4;
#endif

// GLSL wants the #version line before anything else in a shader, so the shader sources themselves
// must not contain one: compile() puts this text in front of them.
const char* version_lines(glsl_dialect dialect) {
    if (dialect == glsl_dialect::es_300)
        return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
               "precision highp samplerCube;\n";
    return "#version 330 core\n";
}

// Hands a shader to the driver; its status is read later, so that the driver can build
// several at once.
GLuint compile(GLenum type, const char* source, glsl_dialect dialect) {
    // The two strings are joined by GL in array order, and the null length array tells it that
    // both end in a zero byte. No status is asked for here, because that question would make the
    // driver finish the build on the spot.
    const GLuint shader = glCreateShader(type);
    const char* parts[] = {version_lines(dialect), source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    return shader;
}

// Returns quietly when the shader did compile, so finish() can call it for both stages in turn and
// the first one that failed throws with its own log. If neither throws, the failure lies in the
// link.
void check_compiled(const std::string& program, GLuint shader, GLenum type) {
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    throw platform_error("shader " + program + (type == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                         " does not compile: " + log);
}

// Square face size of the nebula cube map for an output of this height: about what a
// 90 degree face covers on screen at the game's field of view, never more than 256 (the
// clouds are soft; more texels would not show).
int nebula_face_size(int output_height) {
    // Doubles from 64 while three times the size is still below the output height. A height of 192
    // keeps 64 (192 < 192 is false), 300 gives 128 (192 < 300, then 384 is too much), and 720
    // gives 256, where the loop ends.
    int size = 64;
    while (size < 256 && size * 3 < output_height) size *= 2;
    return size;
}

// Colours are given as seen (sRGB); lighting and blending work on linear values.
float linear(float c) {
    // Zero and negative input gives 0, since pow of a negative base with a fractional exponent is
    // not a number and would spread through the lighting. As an example, 0.5 as seen becomes about
    // 0.218.
    return c <= 0 ? 0.0f : std::pow(c, 2.2f);
}

// The scale is applied after the conversion to linear, so an intensity of 2 doubles the light
// itself. It may push a channel above 1, which the HDR scene target can hold.
void set_colour_uniform(GLint location, const color& c, float scale = 1.0f) {
    glUniform3f(location, linear(c.r) * scale, linear(c.g) * scale, linear(c.b) * scale);
}

}  // namespace

// --- Programs ------------------------------------------------------------------------

gl_program::gl_program(const char* name, const char* vertex_source, const char* fragment_source,
                       glsl_dialect dialect, bool deferred)
    : pending_(true), name_(name) {
    // Both stages and the link are handed over without reading any status. With deferred set,
    // errors stay unnoticed until finish() runs, which uniform() sees to on first use; without it
    // the constructor itself throws on a broken shader.
    vertex_ = compile(GL_VERTEX_SHADER, vertex_source, dialect);
    fragment_ = compile(GL_FRAGMENT_SHADER, fragment_source, dialect);
    id_ = glCreateProgram();
    glAttachShader(id_, vertex_);
    glAttachShader(id_, fragment_);
    glLinkProgram(id_);
    if (!deferred) finish();
}

// Waits for the driver's result and either leaves a linked program or throws platform_error. On
// failure it deletes the shaders and the program itself, because the destructor does not run for
// an object whose constructor threw.
void gl_program::finish() {
    if (!pending_) return;
    // Cleared before anything can throw, so a failure is reported once. A later call returns at
    // once and finds id_ at 0.
    pending_ = false;
    // Detached first: a shader still attached is only marked for deletion, and the driver
    // would keep its compiled form as long as the program.
    auto release_shaders = [&] {
        glDetachShader(id_, vertex_);
        glDetachShader(id_, fragment_);
        glDeleteShader(vertex_);
        glDeleteShader(fragment_);
        // Zeroed so that the destructor and the move assignment do not delete the same names
        // again.
        vertex_ = fragment_ = 0;
    };
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        // A compile error shows up as a failed link too, so the stages are asked first: their logs
        // name the real cause. The catch block frees all three GL objects before passing the error
        // on.
        try {
            check_compiled(name_, vertex_, GL_VERTEX_SHADER);
            check_compiled(name_, fragment_, GL_FRAGMENT_SHADER);
        } catch (...) {
            release_shaders();
            glDeleteProgram(id_);
            id_ = 0;
            throw;
        }
        GLint length = 0;
        glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(id_, length, nullptr, log.data());
        release_shaders();
        glDeleteProgram(id_);
        id_ = 0;
        throw platform_error("shader " + name_ + " does not link: " + log);
    }
    release_shaders();
}

// The shader names are non-zero only while a deferred program has not been finished, so a program
// that is dropped before its first use still frees its shaders.
gl_program::~gl_program() {
    if (vertex_) glDeleteShader(vertex_);
    if (fragment_) glDeleteShader(fragment_);
    if (id_) glDeleteProgram(id_);
}

gl_program::gl_program(gl_program&& other) noexcept
    : id_(other.id_),
      vertex_(other.vertex_),
      fragment_(other.fragment_),
      pending_(other.pending_),
      name_(std::move(other.name_)),
      uniforms_(std::move(other.uniforms_)) {
    // The names now belong to this object. Without the zeros the destructor of the emptied source
    // would delete the program that has just been moved.
    other.id_ = other.vertex_ = other.fragment_ = 0;
    other.pending_ = false;
}

// Frees what this object held before taking over the other's names. build_programs() and the
// constructor depend on this, as they assign temporaries to the program members. The self check
// keeps an object from deleting its own program.
gl_program& gl_program::operator=(gl_program&& other) noexcept {
    if (this != &other) {
        if (vertex_) glDeleteShader(vertex_);
        if (fragment_) glDeleteShader(fragment_);
        if (id_) glDeleteProgram(id_);
        id_ = other.id_;
        vertex_ = other.vertex_;
        fragment_ = other.fragment_;
        pending_ = other.pending_;
        name_ = std::move(other.name_);
        uniforms_ = std::move(other.uniforms_);
        other.id_ = other.vertex_ = other.fragment_ = 0;
        other.pending_ = false;
    }
    return *this;
}

// Finishes a deferred program before its first lookup, so this call can throw the shader's errors.
// Locations are kept by name, which saves a GL query per uniform and frame. A name the shader does
// not use is kept as -1, and GL ignores values set at that location.
GLint gl_program::uniform(const char* name) {
    if (pending_) finish();
    auto it = uniforms_.find(name);
    if (it == uniforms_.end()) it = uniforms_.emplace(name, glGetUniformLocation(id_, name)).first;
    return it->second;
}

// --- Set-up --------------------------------------------------------------------------

gl_renderer::gl_renderer(const std::string& font_path, int msaa_samples)
    : msaa_samples_(msaa_samples > 1 ? msaa_samples : 0), font_(font_path) {
    if (const int version = gl_version(); version < 33)
        throw platform_error("OpenGL 3.3 is needed, the context offers " + std::to_string(version / 10) +
                             "." + std::to_string(version % 10));
    // On a software rasteriser the multisample resolve alone costs more than the rest of
    // the frame; edges stay hard there.
    const auto* renderer_name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString can return null, and a std::string must not be built from that.
    const std::string name = renderer_name ? renderer_name : "";
    if (name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
        name.find("SwiftShader") != std::string::npos)
        msaa_samples_ = 0;
    if (msaa_samples_) {
        GLint max_samples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
        // A request beyond the driver's limit is lowered to it: 8 samples on a context that offers
        // 4 become 4. If fewer than 2 remain, multisampling is off, and the rest of the code takes
        // 0 to mean that.
        msaa_samples_ = std::min(msaa_samples_, static_cast<int>(max_samples));
        if (msaa_samples_ < 2) msaa_samples_ = 0;
    }
#ifndef __EMSCRIPTEN__
    // Where the driver can build shaders on its own threads, let it use as many as it likes.
    if (epoxy_has_gl_extension("GL_KHR_parallel_shader_compile")) glMaxShaderCompilerThreadsKHR(0xFFFFFFFFu);
#endif
    // Assigned first because the widgets alone may make up the first frame of a staged start. It
    // is deferred as well, so a fault in its shaders is thrown from the first draw_ui that sets
    // its uniforms.
    ui_program_ = gl_program("ui", shaders::ui_vs, shaders::ui_fs, native_dialect, true);

    // A vertex array with no attributes. The core profile refuses to draw without one bound, and
    // the fullscreen triangles take no vertex data from buffers.
    glGenVertexArrays(1, &empty_vao_);

    glGenVertexArrays(1, &particle_vao_);
    glGenBuffers(1, &particle_buffer_);
    glBindVertexArray(particle_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, particle_buffer_);
    constexpr GLsizei sprite_stride = sizeof(particle_sprite);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sprite_stride, gl_buffer_offset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sprite_stride,
                          gl_buffer_offset(offsetof(particle_sprite, colour)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sprite_stride,
                          gl_buffer_offset(offsetof(particle_sprite, stretch)));
    // All three attributes advance once per instance, so the four strip vertices of a sprite see
    // the same values and the shader has to tell the corners apart by itself.
    for (GLuint a = 0; a < 3; ++a) glVertexAttribDivisor(a, 1);

    glGenVertexArrays(1, &ui_vao_);
    glGenBuffers(1, &ui_vertices_);
    glGenBuffers(1, &ui_indices_);
    glBindVertexArray(ui_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, ui_vertices_);
    // The index buffer binding is stored in the vertex array bound at that moment, so ui_vao_ has
    // to be bound first. draw_ui then needs only the vertex array to get its indices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ui_indices_);
    constexpr GLsizei ui_stride = ui_vertex_floats * sizeof(float);
    const int sizes[] = {2, 2, 4, 4, 2, 4};
    std::size_t offset = 0;
    // The offsets follow from the sizes: attributes 0 to 5 start at bytes 0, 8, 16, 32, 48 and 56,
    // and the last one ends at 72, which is the stride.
    for (GLuint a = 0; a < 6; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, ui_stride, gl_buffer_offset(offset));
        offset += static_cast<std::size_t>(sizes[a]) * sizeof(float);
    }
    glBindVertexArray(0);

    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_texture_);
    glBindTexture(GL_TEXTURE_2D, white_texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The texture has a single level, while GL's default minifying filter expects mipmaps. Left at
    // the default it would count as incomplete and would not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Desktop GL only (ES 3.0 filters across cube faces anyway): no seams in the nebula.
#ifndef __EMSCRIPTEN__
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
#endif
    // Faces wind so that cross(b - a, c - a) points outwards; in this left-handed world
    // that is clockwise on screen.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
}

// Every program but the widgets' is handed to the driver at once, before the first frame
// that draws more than widgets, and checked where it is first used: the composite first,
// the particles when a frame needs them. A driver with parallel builds works on the rest
// meanwhile. The sky bake is built only when a frame first shows the sky, and dropped
// again after it.
void gl_renderer::build_programs() {
    // Runs once per renderer. The flag is set before the programs are made, and release_compiler()
    // reads it to know that this batch has been handed over.
    if (programs_built_) return;
    programs_built_ = true;
    compiled_since_release_ = true;
    constexpr bool deferred = true;
    composite_program_ =
        gl_program("composite", shaders::fullscreen_vs, shaders::composite_fs, native_dialect, deferred);
    mesh_program_ = gl_program("mesh", shaders::mesh_vs, shaders::mesh_fs, native_dialect, deferred);
    sky_program_ = gl_program("sky", shaders::sky_vs, shaders::sky_fs, native_dialect, deferred);
    down_program_ =
        gl_program("bloom down", shaders::fullscreen_vs, shaders::bloom_down_fs, native_dialect, deferred);
    up_program_ =
        gl_program("bloom up", shaders::fullscreen_vs, shaders::bloom_up_fs, native_dialect, deferred);
    particle_program_ =
        gl_program("particle", shaders::particle_vs, shaders::particle_fs, native_dialect, deferred);
}

// The GL context must still be current here and until the members are gone, since the gl_program
// members delete their programs after this body has run. Names that may never have been made are
// checked first; those from the constructor are always there.
gl_renderer::~gl_renderer() {
    release_targets();
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vertices);
        glDeleteBuffers(1, &m.indices);
        glDeleteBuffers(1, &m.instances);
    }
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t);
    if (nebula_) glDeleteTextures(1, &nebula_);
    if (font_texture_) glDeleteTextures(1, &font_texture_);
    glDeleteTextures(1, &white_texture_);
    glDeleteBuffers(1, &particle_buffer_);
    glDeleteBuffers(1, &ui_vertices_);
    glDeleteBuffers(1, &ui_indices_);
    glDeleteVertexArrays(1, &empty_vao_);
    glDeleteVertexArrays(1, &particle_vao_);
    glDeleteVertexArrays(1, &ui_vao_);
}

// Made when a frame first shows the sky, at a size for the screen; baked again only for a
// screen that needs a larger one.
void gl_renderer::bake_nebula(int output_height) {
    // An existing map that is large enough is kept, also when the window shrinks: going from 720
    // to 300 lines asks for 128 and keeps the 256 already there.
    const int size = nebula_face_size(output_height);
    if (nebula_ && size <= nebula_size_) return;
    if (nebula_) glDeleteTextures(1, &nebula_);
    nebula_size_ = size;
    glGenTextures(1, &nebula_);
    glBindTexture(GL_TEXTURE_CUBE_MAP, nebula_);
    for (int face = 0; face < 6; ++face)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), 0, GL_R11F_G11F_B10F, size,
                     size, 0, GL_RGB, GL_HALF_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
        glTexParameteri(GL_TEXTURE_CUBE_MAP, wrap, GL_CLAMP_TO_EDGE);
    // The framebuffer is only a way to draw into the faces, which are attached one after the other
    // below. It is deleted at the end, while the cube map keeps the pixels.
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, size, size);
    // The faces have no depth buffer and each is overwritten by one triangle, so depth test,
    // blending and culling are off. draw_into switches on what it needs again after this call.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // Used once (and again only for a larger screen): the driver's copy of the program and
    // its machine code are given back straight after.
    gl_program bake("nebula", shaders::fullscreen_vs, shaders::nebula_bake_fs, native_dialect);
    // Set again because the bake may come long after the other programs, for a larger screen. It
    // makes the release_compiler() call that follows in draw_into do its work once more.
    compiled_since_release_ = true;
    bake.use();
    glUniform1i(bake.uniform("u_octaves"), 6);
    glBindVertexArray(empty_vao_);
    for (int face = 0; face < 6; ++face) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                               GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), nebula_, 0);
        glUniform1i(bake.uniform("u_face"), face);
        note({pass::nebula, into::cube_face, blending::none, depth::none, faces::both});
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
}

// Mesa keeps the GLSL compiler's library of built-in functions (about 6 MiB) from the first
// compile until it is told that no more shaders are coming. Every program is built once the
// first frame with a sky has baked the sky, so the library goes then, before its draws:
// the code a software driver builds for them at draw time reuses the memory given back
// (3 MiB off the peak on llvmpipe). A later bake for a larger screen compiles once more (the
// driver makes the library again) and lets it go again straight after.
void gl_renderer::release_compiler() {
    // Waits for three things: something was compiled since the last release, the main programs
    // were handed over, and the sky has been baked. As long as no frame has a camera the sky is
    // missing and the compiler is kept.
    if (!compiled_since_release_ || !programs_built_ || !nebula_) return;
    compiled_since_release_ = false;
#ifndef __EMSCRIPTEN__
    // The entry point belongs to core GL from 4.1 on and to this extension before that. The
    // renderer accepts 3.3, where calling it unasked could hit a function that does not exist.
    if (epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_ES2_compatibility"))
        glReleaseShaderCompiler();
#endif
}

// Can be called with nothing allocated, as each name is checked before it is deleted. Resetting a
// target to its default also clears its fbo, which ensure_targets() reads as a sign that the
// targets have to be made.
void gl_renderer::release_targets() {
    auto release = [](target& t) {
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.colour) glDeleteTextures(1, &t.colour);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
        t = {};
    };
    release(scene_);
    // The multisampled colour is a renderbuffer, whereas the shared release lambda deletes colour
    // as a texture. It is therefore deleted and zeroed here first, so the lambda passes over it
    // and handles only the framebuffer and the depth.
    if (scene_msaa_.colour) glDeleteRenderbuffers(1, &scene_msaa_.colour);
    scene_msaa_.colour = 0;
    release(scene_msaa_);
    for (auto& b : bloom_) release(b);
    bloom_.clear();
    release(image_);
}

void gl_renderer::ensure_targets(int width, int height) {
    // The targets have the output's size; a smaller scene scale draws into their lower left
    // corner, so a change of scale allocates nothing.
    if (width != width_ || height != height_ || !scene_.fbo) {
        release_targets();
        width_ = width;
        height_ = height;
        allocate_targets(width, height);
    }
    // The used size is what the passes draw and sample. At scale 0.5 a 1280 x 720 output uses 640
    // x 360 of the scene and 320 x 180 of the first bloom level. set_scene_scale() keeps the scale
    // at 1 or below, so the used part fits the allocation, and the floor of 1 avoids empty
    // viewports.
    int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scene_scale_)));
    int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scene_scale_)));
    scene_.used_w = scene_msaa_.used_w = w;
    scene_.used_h = scene_msaa_.used_h = h;
    for (target& b : bloom_) {
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        b.used_w = w;
        b.used_h = h;
    }
}

void gl_renderer::allocate_targets(int width, int height) {
    auto colour_texture = [](GLenum format, int w, int h) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        // No pixels are uploaded, but GL still checks that format and type suit the internal
        // format, so the half float targets need GL_HALF_FLOAT even with a null pointer.
        const GLenum type = format == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_HALF_FLOAT;
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0,
                     format == GL_R11F_G11F_B10F ? GL_RGB : GL_RGBA, type, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return t;
    };
    // Looks at the framebuffer bound at that moment, so it has to run after the attachments are
    // made and before another one is bound. The error names the target and gives GL's status in
    // hex.
    auto check = [](const char* what) {
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE)
            throw platform_error(std::string("the ") + what + " render target is not supported (status 0x" +
                                 [&] {
                                     char b[16];
                                     std::snprintf(b, sizeof b, "%x", status);
                                     return std::string(b);
                                 }() +
                                 ")");
    };
    auto make_target = [&](target& t, GLenum format, int w, int h, bool depth, const char* what) {
        t.width = w;
        t.height = h;
        t.colour = colour_texture(format, w, h);
        glGenFramebuffers(1, &t.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);
        if (depth) {
            glGenRenderbuffers(1, &t.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        }
        check(what);
    };
    // With multisampling on, this target only receives the resolved colours and needs no depth of
    // its own; the depth buffer then belongs to scene_msaa_.
    make_target(scene_, scene_format, width, height, msaa_samples_ == 0, "HDR scene");
    if (msaa_samples_) {
        scene_msaa_.width = width;
        scene_msaa_.height = height;
        glGenFramebuffers(1, &scene_msaa_.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, scene_msaa_.fbo);
        glGenRenderbuffers(1, &scene_msaa_.colour);
        glBindRenderbuffer(GL_RENDERBUFFER, scene_msaa_.colour);
        // Same colour format as the resolved scene, which the resolving blit in draw_into depends
        // on, and the same sample count for colour and depth, without which the framebuffer is not
        // complete.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, msaa_samples_, scene_format, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, scene_msaa_.colour);
        glGenRenderbuffers(1, &scene_msaa_.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, scene_msaa_.depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, msaa_samples_, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scene_msaa_.depth);
        check("multisampled scene");
    }
    int w = width, h = height;
    // Each level halves the one before. 1280 x 720 gives 640 x 360, 320 x 180, 160 x 90, 80 x 45
    // and 40 x 22. A small output stops early: 100 x 64 ends after 50 x 32, 25 x 16 and 12 x 8.
    // Other code must therefore ask bloom_ for its size and not use bloom_levels.
    for (int i = 0; i < bloom_levels; ++i) {
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        bloom_.emplace_back();
        make_target(bloom_.back(), GL_RGBA16F, w, h, false, "bloom");
        if (w <= 8 || h <= 8) break;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Uploads a mesh the first time it is drawn and afterwards returns the stored entry, so later
// changes to the library's data under the same id do not reach the GPU. Null means the library
// does not know the handle; nothing is stored then, and the next draw asks again.
gl_renderer::gpu_mesh* gl_renderer::mesh_for(mesh_handle handle) {
    if (auto it = meshes_.find(handle.id); it != meshes_.end()) return &it->second;
    const mesh_data* data = mesh_library::get(handle);
    if (!data) return nullptr;
    gpu_mesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vertices);
    glGenBuffers(1, &m.indices);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data->vertices.size() * sizeof(mesh_vertex)),
                 data->vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
    // Meshes of fewer than 65536 vertices (all the game's) keep 16-bit indices on the GPU:
    // the same triangles in half the index memory.
    std::size_t index_bytes = 0;
    if (data->vertices.size() <= 0x10000) {
        // Copying into a 16-bit vector narrows each index, and the branch is limited to 0x10000
        // vertices, whose highest index, 65535, is the largest such a value can hold. The scratch
        // vector is a member, so its memory serves the next mesh too.
        index_scratch_.assign(data->indices.begin(), data->indices.end());
        index_bytes = index_scratch_.size() * sizeof(std::uint16_t);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(index_bytes), index_scratch_.data(),
                     GL_STATIC_DRAW);
        m.index_type = GL_UNSIGNED_SHORT;
    } else {
        index_bytes = data->indices.size() * sizeof(std::uint32_t);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(index_bytes), data->indices.data(),
                     GL_STATIC_DRAW);
        m.index_type = GL_UNSIGNED_INT;
    }
    m.index_count = static_cast<GLsizei>(data->indices.size());
    mesh_bytes_ += data->vertices.size() * sizeof(mesh_vertex) + index_bytes;
    constexpr GLsizei stride = sizeof(mesh_vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          gl_buffer_offset(offsetof(mesh_vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, gl_buffer_offset(offsetof(mesh_vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, gl_buffer_offset(offsetof(mesh_vertex, tint)));
    // The copies: model matrix (4 columns), normal matrix (3 columns), tint.
    glGenBuffers(1, &m.instances);
    // An attribute pointer remembers the array buffer bound when it is set. Attributes 0 to 2
    // above keep reading the mesh's vertices, and 3 to 10 below read this buffer. It has no
    // storage yet; draw_batches fills it before the first draw.
    glBindBuffer(GL_ARRAY_BUFFER, m.instances);
    constexpr GLsizei instance_stride = instance_floats * sizeof(float);
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, instance_stride,
                              gl_buffer_offset(std::size_t{c} * 4 * sizeof(float)));
    for (GLuint c = 0; c < 3; ++c)
        glVertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, instance_stride,
                              gl_buffer_offset((16 + c * 3) * sizeof(float)));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, instance_stride, gl_buffer_offset(25 * sizeof(float)));
    for (GLuint a = 3; a < 11; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    // Unbound before anything else can bind an index buffer, since that binding would be written
    // into this mesh's vertex array.
    glBindVertexArray(0);
    // Comes after the last read of the mesh data. From here on the entry in meshes_ holds the only
    // uploaded vertices, so it has to stay for as long as the handle is drawn.
    if (drop_mesh_copies_) mesh_library::drop_vertices(handle);
    return &meshes_.emplace(handle.id, m).first->second;
}

// Uploads on first use and keeps the texture by id. An unknown id gives the white texture and is
// not stored, so an image added to the library later is picked up by the next call. A new upload
// binds the texture on whichever unit is active.
GLuint gl_renderer::texture_for(std::uint32_t id) {
    if (auto it = textures_.find(id); it != textures_.end()) return it->second;
    const image_data* image = texture_library::get(id);
    if (!image) return white_texture_;
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image->rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    // With its mipmaps, a third more.
    texture_bytes_ +=
        static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4 * 4 / 3;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    textures_.emplace(id, t);
    return t;
}

// Works the sizes out from dimensions and formats; GL is not asked. For 1280 x 720 on the desktop
// with 4 samples, the scene takes 3,686,400 bytes resolved, 14,745,600 for depth and 14,745,600
// for multisampled colour, with the bloom levels added to that. Depth is counted as 4 bytes a
// sample.
gpu_memory gl_renderer::memory() const {
    gpu_memory m;
    auto px = [](int w, int h) { return static_cast<std::size_t>(w) * static_cast<std::size_t>(h); };
    if (scene_.fbo) {
        const int samples = std::max(msaa_samples_, 1);
        m.targets += px(scene_.width, scene_.height) * scene_pixel_bytes;
        m.targets += px(scene_.width, scene_.height) * 4 * static_cast<std::size_t>(samples);  // depth
        if (msaa_samples_)
            m.targets +=
                px(scene_.width, scene_.height) * scene_pixel_bytes * static_cast<std::size_t>(samples);
        for (const target& b : bloom_) m.targets += px(b.width, b.height) * 8;  // RGBA16F
    }
    if (nebula_) m.sky = px(nebula_size_, nebula_size_) * 6 * 4;  // R11F_G11F_B10F
    if (font_texture_) m.font = px(font_texture_size_, font_texture_size_);
    m.meshes = mesh_bytes_;
    m.textures = texture_bytes_;
    return m;
}

// --- Draw states -----------------------------------------------------------------------

void gl_renderer::note(const draw_state& s) {
    // Each of the eight parts of the state has a byte of its own in the key, so two draws share a
    // key only if they agree in all of them.
    const std::uint64_t key = std::uint64_t{static_cast<std::uint8_t>(s.program)} |
                              std::uint64_t{static_cast<std::uint8_t>(s.target)} << 8 |
                              std::uint64_t{static_cast<std::uint8_t>(s.blend)} << 16 |
                              std::uint64_t{static_cast<std::uint8_t>(s.test)} << 24 |
                              std::uint64_t{static_cast<std::uint8_t>(s.cull)} << 32 |
                              std::uint64_t{s.strip} << 40 |
                              std::uint64_t{static_cast<std::uint8_t>(s.texture0)} << 48 |
                              std::uint64_t{static_cast<std::uint8_t>(s.texture1)} << 56;
    // The keys are kept sorted, so a known state costs one binary search and returns before any
    // string is built. That matters because this runs ahead of the draw calls in every frame.
    const auto at = std::lower_bound(drawn_states_.begin(), drawn_states_.end(), key);
    if (at != drawn_states_.end() && *at == key) return;
    drawn_states_.insert(at, key);
    // These tables are indexed by the enum values, so they have to keep the enums' order, and a
    // new enumerator needs its name here or the lookup reads past the end.
    static constexpr const char* programs[] = {"mesh",     "sky",       "particle", "bloom down",
                                               "bloom up", "composite", "ui",       "nebula"};
    static constexpr const char* targets[] = {"scene", "bloom", "output", "image", "cube face"};
    static constexpr const char* blends[] = {"opaque", "premultiplied", "added", "alpha"};
    static constexpr const char* tests[] = {"no depth", "depth less", "depth less kept", "depth lequal kept"};
    static constexpr const char* culls[] = {"both faces", "cull cw", "cull ccw"};
    static constexpr const char* textures[] = {"-", "scene", "bloom", "white", "image", "font", "nebula"};
    auto at_index = [](const auto& names, auto value) { return names[static_cast<std::size_t>(value)]; };
    first_draws_.push_back(
        {frames_, std::string(at_index(programs, s.program)) + " > " + at_index(targets, s.target) + ", " +
                      at_index(blends, s.blend) + ", " + at_index(tests, s.test) + ", " +
                      at_index(culls, s.cull) + (s.strip ? ", strip" : "") + ", textures " +
                      at_index(textures, s.texture0) + " " + at_index(textures, s.texture1)});
}

// --- One frame -----------------------------------------------------------------------

void gl_renderer::set_scene_scale(float scale) {
    // The lower bound keeps the scene at a quarter of the output's edges or more. The upper bound
    // is needed for memory: the targets are allocated at the output's size, so a larger scale
    // would draw outside them.
    scene_scale_ = std::clamp(scale, 0.25f, 1.0f);
}

void gl_renderer::draw(const render_frame& frame, int width, int height) {
    // Only the address is kept. read_pixels() draws this frame again, so the caller's frame has to
    // stay alive until the next draw() or the last read_pixels().
    last_frame_ = &frame;
    last_width_ = width;
    last_height_ = height;
    draw_into(0, frame, width, height);
    // Stops at 2, which is all the staged start has to tell apart. frames_ goes on counting and is
    // what note() writes down as the frame of a new state.
    if (frames_drawn_ < 2) ++frames_drawn_;
    ++frames_;
}

namespace {
// The colour the composite makes of an empty scene: exposed, tone mapped and encoded as
// the shader does it (without the dither).
float composited(float linear_value, float exposure) {
    // Follows the composite in its order: exposure, tone curve, encoding. Black stays 0. A linear
    // value of 1 at exposure 1 maps to 2.54 / 3.16, about 0.80, and is encoded as about 0.91. A
    // frame of widgets alone then has the same background as the composited frames after it.
    const float x = std::max(linear_value * exposure, 0.0f);
    const float mapped =
        std::clamp((x * (2.51f * x + 0.03f)) / (x * (2.43f * x + 0.59f) + 0.14f), 0.0f, 1.0f);
    return mapped < 0.0031308f ? mapped * 12.92f : 1.055f * std::pow(mapped, 1.0f / 2.4f) - 0.055f;
}
}  // namespace

// Touches neither the scene targets nor the other programs, so the first frame of a staged start
// appears without waiting for them.
void gl_renderer::draw_widgets_only(GLuint output_fbo, const render_frame& frame, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, output_fbo);
    glViewport(0, 0, width, height);
    const color& clear = frame.view.clear_color;
    const float exposure = frame.light.exposure;
    glClearColor(composited(linear(clear.r), exposure), composited(linear(clear.g), exposure),
                 composited(linear(clear.b), exposure), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    draw_ui(frame.ui, width, height);
    glBindVertexArray(0);
}

void gl_renderer::draw_into(GLuint output_fbo, const render_frame& frame, int width, int height) {
    // Reset for each frame, the widget-only one included; the draws that follow add to it.
    counters_ = {};
    output_fbo_ = output_fbo;
    width = std::max(width, 1);
    height = std::max(height, 1);
    // With a staged start, frame 0 draws only the widgets, frame 1 adds the scene without bloom,
    // and from frame 2 on the frame is whole. This spreads the cost of building programs and
    // targets. Without it each frame is whole.
    const stage now = !staged_start_       ? stage::whole
                      : frames_drawn_ == 0 ? stage::widgets
                      : frames_drawn_ == 1 ? stage::scene
                                           : stage::whole;
    if (now == stage::widgets) {
        draw_widgets_only(output_fbo, frame, width, height);
        return;
    }
    // The order counts: the compiler can be released only after the programs and the bake have
    // used it, and the bake changes framebuffer, viewport and tests, so it has to come before the
    // scene's state is set.
    build_programs();
    ensure_targets(width, height);
    if (frame.view.has_camera) bake_nebula(height);
    release_compiler();

    const int sw = scene_.used_w, sh = scene_.used_h;
    glBindFramebuffer(GL_FRAMEBUFFER, msaa_samples_ ? scene_msaa_.fbo : scene_.fbo);
    glViewport(0, 0, sw, sh);
    const color& clear = frame.view.clear_color;
    glClearColor(linear(clear.r), linear(clear.g), linear(clear.b), 1.0f);
    // glClear obeys the depth mask. If writing were off, the old depths would stay and hide the
    // new frame's meshes.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (frame.view.has_camera) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        // Opaque meshes write depth first, so the sky is shaded only where nothing covers it.
        // Blended meshes and particles come after the sky because they mix with what is already
        // there; they test depth but do not write it, so they do not hide one another.
        draw_batches(frame.opaque, frame, false);
        draw_sky(frame);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        draw_batches(frame.blended, frame, true);
        glDisable(GL_CULL_FACE);
        draw_particles(frame.alpha_particles, frame, false);
        draw_particles(frame.additive_particles, frame, true);
        glDepthMask(GL_TRUE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
    }
    if (msaa_samples_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_msaa_.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene_.fbo);
        // Averages the samples into the texture that bloom and composite read. Source and
        // destination rectangles are the same, as a multisample resolve does not scale; the
        // scaling to the output happens in the composite.
        glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindVertexArray(empty_vao_);
    // The check for an empty chain protects bloom() and composite(): the first counts down from
    // size() - 1, which would wrap around at 0, and the second reads bloom_[0].
    const bool bloomed =
        now == stage::whole && frame.view.has_camera && frame.light.bloom_intensity > 0 && !bloom_.empty();
    bloom(frame, bloomed);
    glBindFramebuffer(GL_FRAMEBUFFER, output_fbo);
    glViewport(0, 0, width, height);
    composite(frame, bloomed);
    draw_ui(frame.ui, width, height);
    glBindVertexArray(0);
}

// Draws each batch as one instanced call. Batches with no copies or with a mesh the library does
// not know are skipped. The blended flag chooses the blend function and what is passed to note();
// the depth mask and GL_BLEND are already set by draw_into.
void gl_renderer::draw_batches(const std::vector<mesh_batch>& batches, const render_frame& frame,
                               bool blended) {
    if (batches.empty()) return;
    mesh_program_.use();
    const light_settings& light = frame.light;
    glUniformMatrix4fv(mesh_program_.uniform("u_view_projection"), 1, GL_FALSE,
                       &frame.view.view_projection[0][0]);
    glUniform3fv(mesh_program_.uniform("u_eye"), 1, &frame.view.eye[0]);
    // The light setting is the direction the light travels in; the shader gets the way back to the
    // light.
    const vec3 to_light = -light.key_direction;
    glUniform3fv(mesh_program_.uniform("u_to_light"), 1, &to_light[0]);
    set_colour_uniform(mesh_program_.uniform("u_key"), light.key_color, light.key_intensity);
    set_colour_uniform(mesh_program_.uniform("u_ambient"), light.ambient);
    set_colour_uniform(mesh_program_.uniform("u_rim"), light.rim_color, light.rim_intensity);
    glUniform1f(mesh_program_.uniform("u_rim_power"), light.rim_power);
    // One blend state for additive and alpha materials (the shader premultiplies), so that
    // a software rasteriser builds one variant of the program for both.
    if (blended) glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);

    // Each call into GL is a call out of wasm in the browser: state a batch shares with the
    // one before is not set again.
    GLenum face = GL_CW;
    glFrontFace(face);
    // Start at -1, so the first batch drawn sends all three. They last for this call only, since
    // the next call may draw with other values still in the program.
    int blend_set = -1;
    float metallic_set = -1, roughness_set = -1;
    for (const auto& b : batches) {
        const GLsizei count = static_cast<GLsizei>(b.instances.size());
        if (count == 0) continue;
        gpu_mesh* found = mesh_for(b.mesh);
        if (!found) continue;
        gpu_mesh& m = *found;
        // Sized for the whole batch before writing, so out stays valid through the loop. Three
        // copies take 87 floats. The vector is a member and keeps its capacity for later batches.
        instance_data_.resize(b.instances.size() * instance_floats);
        float* out = instance_data_.data();
        for (const mesh_instance& i : b.instances) {
            std::memcpy(out, &i.model[0][0], 16 * sizeof(float));
            std::memcpy(out + 16, &i.normal[0][0], 9 * sizeof(float));
            // Tint colours are made linear here, once per copy, while alpha is a coverage and goes
            // through unchanged.
            out[25] = linear(i.tint.r);
            out[26] = linear(i.tint.g);
            out[27] = linear(i.tint.b);
            out[28] = i.tint.a;
            out += instance_floats;
        }
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.instances);
        const std::size_t bytes = instance_data_.size() * sizeof(float);
#ifdef __EMSCRIPTEN__
        // WebGL copies the data on every call anyway: the buffer grows by doubling and is
        // written in place, with no new allocation in most frames.
        if (bytes > m.instance_bytes) {
            m.instance_bytes = std::max(bytes, m.instance_bytes * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.instance_bytes), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instance_data_.data());
#else
        // A fresh store each time, so that the GPU never waits for a draw still reading the last.
        m.instance_bytes = bytes;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), instance_data_.data(), GL_STREAM_DRAW);
#endif
        const material& mat = b.material;
        glUniform4f(mesh_program_.uniform("u_base_color"), linear(mat.base_color.r), linear(mat.base_color.g),
                    linear(mat.base_color.b), mat.base_color.a);
        set_colour_uniform(mesh_program_.uniform("u_emissive"), mat.emissive, mat.emissive_intensity);
        if (mat.metallic != metallic_set) {
            metallic_set = mat.metallic;
            glUniform1f(mesh_program_.uniform("u_metallic"), mat.metallic);
        }
        if (mat.roughness != roughness_set) {
            roughness_set = mat.roughness;
            glUniform1f(mesh_program_.uniform("u_roughness"), mat.roughness);
        }
        // An additive material gets 1 whichever list it came in; otherwise the blended list gives
        // 2 and the opaque list 0. The shader needs the number because the GL blend function is
        // the same for both blended kinds.
        const int blend = mat.blend == blend_mode::additive ? 1 : blended ? 2 : 0;
        if (blend != blend_set) {
            blend_set = blend;
            glUniform1i(mesh_program_.uniform("u_blend"), blend);
        }
        // A mirrored model matrix turns the triangles' winding round, so the front face has to be
        // swapped or culling would remove the outer side and show the inner one.
        if (const GLenum wanted = b.mirrored ? GL_CCW : GL_CW; wanted != face) {
            face = wanted;
            glFrontFace(face);
        }
        note({pass::mesh, into::scene, blended ? blending::premultiplied : blending::none,
              blended ? depth::less_keep : depth::less_write,
              face == GL_CW ? faces::clockwise : faces::counter_clockwise});
        glDrawElementsInstanced(GL_TRIANGLES, m.index_count, m.index_type, nullptr, count);
        count_draw(static_cast<long long>(m.index_count / 3) * count);
    }
    // Put back for the next caller, as the winding is global GL state.
    if (face != GL_CW) glFrontFace(GL_CW);
    glBindVertexArray(0);
}

void gl_renderer::draw_sky(const render_frame& frame) {
    sky_program_.use();
    // Taking only the upper 3 x 3 part drops the camera's position: the sky turns with the view
    // but never comes closer. The inverse then lets the shader go from a point on the screen back
    // to a direction.
    const mat4 rotation = mat4(glm::mat3(frame.view.view));
    const mat4 inverse = glm::inverse(frame.view.projection * rotation);
    glUniformMatrix4fv(sky_program_.uniform("u_inverse_rotation_projection"), 1, GL_FALSE, &inverse[0][0]);
    const color& tint = frame.sky.tint;
    glUniform3f(sky_program_.uniform("u_tint"), tint.r, tint.g, tint.b);
    glUniform1f(sky_program_.uniform("u_exposure"), std::max(frame.sky.exposure, 0.0f));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, nebula_);
    glUniform1i(sky_program_.uniform("u_nebula"), 0);
    // The depth buffer was cleared to 1, so a triangle at the far plane passes an equal test but
    // would fail GL_LESS. Pixels covered by a mesh hold a smaller depth and are left alone.
    glDepthFunc(GL_LEQUAL);
    // Not turned back on at the end of this method, unlike the depth function and culling.
    // draw_into wants it off for the blended passes that follow and restores it after the
    // particles.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(empty_vao_);
    note({pass::sky, into::scene, blending::none, depth::lequal_keep, faces::both, false,
          texture_kind::nebula});
    glDrawArrays(GL_TRIANGLES, 0, 3);
    count_draw(1);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
}

void gl_renderer::draw_particles(const std::vector<particle_sprite>& sprites, const render_frame& frame,
                                 bool additive) {
    if (sprites.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, particle_buffer_);
    const auto bytes = static_cast<GLsizeiptr>(sprites.size() * sizeof(particle_sprite));
    // Asking for new storage without data lets the driver leave the old one to draws still in
    // flight. The additive sprites reuse the buffer right after the alpha ones, so a plain
    // overwrite might have to wait for them.
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, sprites.data());
    particle_program_.use();
    glUniformMatrix4fv(particle_program_.uniform("u_view"), 1, GL_FALSE, &frame.view.view[0][0]);
    glUniformMatrix4fv(particle_program_.uniform("u_projection"), 1, GL_FALSE, &frame.view.projection[0][0]);
    glUniform1i(particle_program_.uniform("u_additive"), additive ? 1 : 0);
    // The result is source + destination * (1 - alpha), with the target's own alpha kept. Over
    // 0.4, a premultiplied 0.3 with alpha 0.5 gives 0.3 + 0.2 = 0.5; with alpha 0 it gives 0.7,
    // which is plain addition. So one blend state serves both kinds of sprite.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glBindVertexArray(particle_vao_);
    note({pass::particle, into::scene, blending::premultiplied, depth::less_keep, faces::both, true});
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(sprites.size()));
    count_draw(static_cast<long long>(sprites.size()) * 2);
    glBindVertexArray(empty_vao_);
}

void gl_renderer::fullscreen_pass() {
    // Three vertices without buffers; the caller must have bound empty_vao_, its program, its
    // textures and the target.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    count_draw(1);
}

namespace {
// Where the part of a target drawn this frame lies in its texture: the fullscreen
// triangle's [0, 1] maps onto it, and taps stay inside it (half a texel from its edge).
void set_source_area(gl_program& p, const char* scale, const char* max, int used_w, int used_h, int w,
                     int h) {
    // With 640 of 1280 texels in use, the scale is 0.5 and the limit 639.5 / 1280, the centre of
    // the last used texel. Linear filtering at that point takes nothing from the texel beyond it,
    // which may still hold an earlier frame at a larger scale.
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    glUniform2f(p.uniform(scale), static_cast<float>(used_w) / fw, static_cast<float>(used_h) / fh);
    glUniform2f(p.uniform(max), (static_cast<float>(used_w) - 0.5f) / fw,
                (static_cast<float>(used_h) - 0.5f) / fh);
}
}  // namespace

// Shrinks the scene level by level, then adds the levels back up from the smallest. At the end
// bloom_[0] holds the sum of the whole chain, the only level the composite reads. Needs at least
// one level when on.
void gl_renderer::bloom(const render_frame& frame, bool on) {
    if (!on) return;
    glDisable(GL_BLEND);
    down_program_.use();
    glUniform1i(down_program_.uniform("u_source"), 0);
    glUniform1f(down_program_.uniform("u_threshold"), std::max(frame.light.bloom_threshold, 0.0f));
    glActiveTexture(GL_TEXTURE0);
    for (std::size_t i = 0; i < bloom_.size(); ++i) {
        const target& source = i == 0 ? scene_ : bloom_[i - 1];
        glBindFramebuffer(GL_FRAMEBUFFER, bloom_[i].fbo);
        glViewport(0, 0, bloom_[i].used_w, bloom_[i].used_h);
        glBindTexture(GL_TEXTURE_2D, source.colour);
        glUniform2f(down_program_.uniform("u_texel"), 1.0f / static_cast<float>(source.width),
                    1.0f / static_cast<float>(source.height));
        set_source_area(down_program_, "u_uv_scale", "u_uv_max", source.used_w, source.used_h, source.width,
                        source.height);
        // Only the first step, which reads the scene, is marked as the prefilter; the deeper ones
        // read bloom that has already been through it.
        glUniform1i(down_program_.uniform("u_prefilter"), i == 0 ? 1 : 0);
        note({pass::bloom_down, into::bloom, blending::none, depth::none, faces::both, false,
              i == 0 ? texture_kind::scene : texture_kind::bloom});
        fullscreen_pass();
    }
    up_program_.use();
    glUniform1i(up_program_.uniform("u_source"), 0);
    glEnable(GL_BLEND);
    // Pure addition onto what the downward pass left in the larger level. The loop starts at the
    // smallest, so each level already contains all smaller ones when it is added to the next.
    // Source and target are always different textures.
    glBlendFunc(GL_ONE, GL_ONE);
    for (std::size_t i = bloom_.size() - 1; i > 0; --i) {
        const target& source = bloom_[i];
        glBindFramebuffer(GL_FRAMEBUFFER, bloom_[i - 1].fbo);
        glViewport(0, 0, bloom_[i - 1].used_w, bloom_[i - 1].used_h);
        glBindTexture(GL_TEXTURE_2D, source.colour);
        glUniform2f(up_program_.uniform("u_texel"), 0.5f / static_cast<float>(source.width),
                    0.5f / static_cast<float>(source.height));
        set_source_area(up_program_, "u_uv_scale", "u_uv_max", source.used_w, source.used_h, source.width,
                        source.height);
        note({pass::bloom_up, into::bloom, blending::added, depth::none, faces::both, false,
              texture_kind::bloom});
        fullscreen_pass();
    }
    glDisable(GL_BLEND);
}

// Into the bound output framebuffer, at its full size (the scene may be smaller).
void gl_renderer::composite(const render_frame& frame, bool bloomed) {
    glDisable(GL_BLEND);
    composite_program_.use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene_.colour);
    glUniform1i(composite_program_.uniform("u_scene"), 0);
    set_source_area(composite_program_, "u_scene_scale", "u_scene_max", scene_.used_w, scene_.used_h,
                    scene_.width, scene_.height);
    glActiveTexture(GL_TEXTURE1);
    // A frame without bloom still binds something valid to the shader's second sampler. The
    // intensity of 0 set below is what keeps the white out of the picture.
    glBindTexture(GL_TEXTURE_2D, bloomed ? bloom_[0].colour : white_texture_);
    glUniform1i(composite_program_.uniform("u_bloom"), 1);
    if (bloomed)
        set_source_area(composite_program_, "u_bloom_scale", "u_bloom_max", bloom_[0].used_w,
                        bloom_[0].used_h, bloom_[0].width, bloom_[0].height);
    else
        set_source_area(composite_program_, "u_bloom_scale", "u_bloom_max", 1, 1, 1, 1);
    // Every level of the chain adds its share; the sum is brought back to one image.
    const float levels = static_cast<float>(std::max<std::size_t>(bloom_.size(), 1));
    glUniform1f(composite_program_.uniform("u_bloom_intensity"),
                bloomed ? frame.light.bloom_intensity / levels : 0.0f);
    glUniform1f(composite_program_.uniform("u_exposure"), frame.light.exposure);
    note({pass::composite, output_kind(), blending::none, depth::none, faces::both, false,
          texture_kind::scene, bloomed ? texture_kind::bloom : texture_kind::white});
    fullscreen_pass();
    // Back to unit 0, because texture uploads such as the one in texture_for() bind without
    // choosing a unit.
    glActiveTexture(GL_TEXTURE0);
}

// Turns the items into one vertex list and draws it in runs of equal texture, in list order, so
// later items cover earlier ones. Text and plain rectangles share a run: both use the white
// texture on unit 1, and the font atlas is on unit 0 throughout.
void gl_renderer::draw_ui(const ui_draw_list& ui, int width, int height) {
    if (ui.items.empty()) return;
    // Vertices of all items; a new draw call only where the image texture changes.
    struct run {
        GLuint texture;
        std::size_t first_quad, quads;
    };
    std::vector<run> runs;
    std::size_t quads = 0;
    std::vector<glyph_quad> glyphs;
    auto quad = [&](vec2 min, vec2 max, vec2 uv_min, vec2 uv_max, const color& c, vec2 centre, vec2 half,
                    float radius, float mode, const vec4& clip) {
        const vec2 corners[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
        const vec2 uvs[4] = {uv_min, {uv_max.x, uv_min.y}, uv_max, {uv_min.x, uv_max.y}};
        for (int k = 0; k < 4; ++k) {
            // The offset from the centre goes with the half size so that the shader can work out
            // the distance to the rounded edge. It may exceed the half size: with padding, a box
            // from 100 to 200 has centre 150, half 50 and a left corner at -50.5.
            const vec2 p = corners[k];
            const float v[ui_vertex_floats] = {p.x,    p.y,  uvs[k].x,       uvs[k].y,       c.r,    c.g,
                                               c.b,    c.a,  p.x - centre.x, p.y - centre.y, half.x, half.y,
                                               radius, mode, clip.x,         clip.y,         clip.z, clip.w};
            ui_data_.insert(ui_data_.end(), std::begin(v), std::end(v));
        }
        ++quads;
    };
    // A text may need the atlas to start over; the glyphs laid out before that moved, so
    // the items are laid out once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Compared again after the layout. If it changed, glyphs placed earlier point to old
        // places in the atlas, so vertices and runs are built anew. The second pass is the last,
        // whatever it finds.
        const std::uint64_t generation = font_.generation();
        runs.clear();
        ui_data_.clear();
        quads = 0;
        for (const ui_item& item : ui.items) {
            const vec4 clip =
                item.clipped ? vec4(item.clip.min, item.clip.max) : vec4(-1e9f, -1e9f, 1e9f, 1e9f);
            GLuint texture = white_texture_;
            if (item.type == ui_item::kind::rect && item.texture) texture = texture_for(item.texture);
            if (runs.empty() || runs.back().texture != texture) {
                // A run that got no quads, from an empty rectangle or text, is given the new
                // texture instead of being left behind. Its first_quad is still right, as no quads
                // were added since.
                if (!runs.empty() && runs.back().quads == 0)
                    runs.back().texture = texture;
                else
                    runs.push_back({texture, quads, 0});
            }
            const std::size_t before = quads;
            if (item.type == ui_item::kind::rect) {
                const vec2 min = item.rect.min, max = item.rect.max;
                // An empty or inverted rectangle adds nothing. The clamp of the radius below needs
                // this too: its upper limit, half the shorter edge, has to be no less than 0. A 40
                // x 20 box asking for radius 30 gets 10.
                if (max.x <= min.x || max.y <= min.y) continue;
                const vec2 centre = (min + max) * 0.5f, half = (max - min) * 0.5f;
                const float radius = std::clamp(item.corner_radius, 0.0f, std::min(half.x, half.y));
                // Half a pixel of margin so the edge coverage has room to fade.
                const vec2 pad(radius > 0 ? 0.5f : 0.0f);
                quad(min - pad, max + pad, item.uv.min, item.uv.max, item.colour, centre, half, radius,
                     item.texture ? 2.0f : 0.0f, clip);
            } else {
                glyphs.clear();
                font_.layout(item, glyphs);
                for (const glyph_quad& g : glyphs)
                    quad(g.min, g.max, g.uv_min, g.uv_max, item.colour, vec2(0.0f), vec2(0.0f), 0.0f, 1.0f,
                         clip);
            }
            runs.back().quads += quads - before;
        }
        if (font_.generation() == generation) break;
    }
    if (quads == 0) return;

    // The atlas is uploaded only when the font reports a new version, and after the layout, which
    // may have added the glyphs this frame needs.
    if (font_.version() != font_version_ || !font_texture_) {
        const int size = font_.atlas_size();
        if (!font_texture_) glGenTextures(1, &font_texture_);
        glBindTexture(GL_TEXTURE_2D, font_texture_);
        // Rows are one byte per texel, and GL's default of 4-byte row alignment would skew an
        // atlas whose width is not a multiple of 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // New storage and filter settings only when the size changes; otherwise the pixels are
        // replaced in place.
        if (size != font_texture_size_) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE,
                         font_.atlas().data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            font_texture_size_ = size;
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size, size, GL_RED, GL_UNSIGNED_BYTE,
                            font_.atlas().data());
        }
        font_version_ = font_.version();
    }
    glBindVertexArray(ui_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, ui_vertices_);
    const auto bytes = static_cast<GLsizeiptr>(ui_data_.size() * sizeof(float));
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, ui_data_.data());
    // The index pattern is the same in all frames, so the buffer is rebuilt only when there are
    // more quads than ever before, and at least doubles then. Quad 1 gets 4, 5, 6, 4, 6, 7: two
    // triangles over its four corners.
    if (quads > ui_index_capacity_) {
        ui_index_capacity_ = std::max(quads, ui_index_capacity_ * 2);
        std::vector<std::uint32_t> indices;
        indices.reserve(ui_index_capacity_ * 6);
        for (std::uint32_t q = 0; q < ui_index_capacity_; ++q)
            for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(q * 4 + k);
        // Bound while ui_vao_ is bound, so the vertex array keeps pointing at this buffer.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ui_indices_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
    }
    ui_program_.use();
    glUniform2f(ui_program_.uniform("u_viewport"), static_cast<float>(width), static_cast<float>(height));
    glUniform1i(ui_program_.uniform("u_font"), 0);
    glUniform1i(ui_program_.uniform("u_image"), 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, font_texture_);
    glEnable(GL_BLEND);
    // Widget colours are not premultiplied, so the source is weighted by its alpha here. The
    // output's own alpha stays as it was.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    for (const run& r : runs) {
        if (r.quads == 0) continue;
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, r.texture);
        note({pass::ui, output_kind(), blending::alpha, depth::none, faces::both, false, texture_kind::font,
              r.texture == white_texture_ ? texture_kind::white : texture_kind::image});
        // The offset is in bytes: a run that begins at quad 3 starts at 3 * 6 * 4 = 72.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.quads * 6), GL_UNSIGNED_INT,
                       gl_buffer_offset(r.first_quad * 6 * sizeof(std::uint32_t)));
        count_draw(static_cast<long long>(r.quads) * 2);
    }
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

// draw() already leaves the finished image in framebuffer 0, so nothing remains to be done in this
// method.
void gl_renderer::present(int, int) {}

// Returns the last drawn frame as RGBA rows, top row first. Before the first draw() it returns an
// empty vector and a size of 0 x 0.
std::vector<unsigned char> gl_renderer::read_pixels(int& width, int& height) {
    width = height = 0;
    if (!last_frame_) return {};
    width = std::max(last_width_, 1);
    height = std::max(last_height_, 1);
    // The window's own buffer is undefined after a swap; the frame is drawn once more into
    // an image of its own, which is dropped again straight after.
    image_.width = width;
    image_.height = height;
    glGenTextures(1, &image_.colour);
    glBindTexture(GL_TEXTURE_2D, image_.colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &image_.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, image_.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image_.colour, 0);
    // Drawing again resets and refills the counters. They are put back afterwards, so the
    // statistics still describe the frame that was shown.
    const gpu_counters counters = counters_;
    // An image is always of the whole frame, also while the start is staged.
    const bool staged = staged_start_;
    // Makes draw_into take the whole frame without touching frames_drawn_, so the staged start
    // goes on where it was. Taken early, this call may itself build the programs and bake the sky.
    staged_start_ = false;
    draw_into(image_.fbo, *last_frame_, width, height);
    staged_start_ = staged;
    counters_ = counters;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, image_.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &image_.fbo);
    glDeleteTextures(1, &image_.colour);
    image_ = {};
    // GL rows come bottom first; images are stored top first.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<unsigned char> swap(row);
    // Swaps rows from the outside in. With 5 rows, 0 and 4 then 1 and 3 change places, and the
    // middle one stays where it is.
    for (int y = 0; y < height / 2; ++y) {
        unsigned char* a = pixels.data() + static_cast<std::size_t>(y) * row;
        unsigned char* b = pixels.data() + static_cast<std::size_t>(height - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    // The image is meant to be opaque, whatever alpha the passes left in the target.
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return pixels;
}

}  // namespace engine::platform
