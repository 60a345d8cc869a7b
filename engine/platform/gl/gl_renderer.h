// The OpenGL 3.3 core / WebGL 2 renderer: draws a render_frame (engine/render) into an HDR target,
// blooms and tone maps it, draws the widgets on top and keeps the result for the screen
// and for screenshots. Uses only what OpenGL ES 3.0 also has: the SDL and the browser backends
// share it.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/platform/gl/gl_api.h"
#include "engine/platform/gl/ui_font.h"
#include "engine/render/render_frame.h"

namespace engine::platform {

struct gpu_counters {
    int draw_calls = 0;
    long long triangles = 0;
};

class gl_program {
public:
    gl_program() = default;
    // Compiles and links; throws platform_error with the compiler's log.
    gl_program(const char* name, const char* vertex_source, const char* fragment_source,
               glsl_dialect dialect = native_dialect);
    ~gl_program();
    gl_program(gl_program&& other) noexcept;
    gl_program& operator=(gl_program&& other) noexcept;

    void use() const { glUseProgram(id_); }
    GLint uniform(const char* name);

private:
    GLuint id_ = 0;
    std::unordered_map<std::string, GLint> uniforms_;
};

class gl_renderer {
public:
    // Needs a current OpenGL 3.3 core context. font_path: see ui_font.
    gl_renderer(const std::string& font_path, int msaa_samples);
    ~gl_renderer();
    gl_renderer(const gl_renderer&) = delete;
    gl_renderer& operator=(const gl_renderer&) = delete;

    // Draws the frame into the final image of the given size (pixels).
    void draw(const render_frame& frame, int width, int height);
    // Copies the final image to the window's framebuffer (then the caller swaps).
    void present(int window_width, int window_height);
    // The final image of the last draw, RGBA rows top first.
    std::vector<unsigned char> read_pixels(int& width, int& height);

    const gpu_counters& counters() const { return counters_; }
    ui_font& font() { return font_; }

private:
    struct gpu_mesh {
        GLuint vao = 0, vertices = 0, indices = 0;
        GLsizei index_count = 0;
    };
    struct target {
        GLuint fbo = 0, colour = 0, depth = 0;
        int width = 0, height = 0;
    };

    void ensure_targets(int width, int height);
    void release_targets();
    void bake_nebula();
    gpu_mesh& mesh_for(mesh_handle handle);
    void draw_batches(const std::vector<mesh_batch>& batches, const render_frame& frame, bool blended);
    void draw_sky(const render_frame& frame);
    void draw_particles(const std::vector<particle_sprite>& sprites, const render_frame& frame,
                        bool additive);
    void bloom(const render_frame& frame);
    void composite(const render_frame& frame);
    void draw_ui(const ui_draw_list& ui, int width, int height);
    void fullscreen_pass();
    GLuint texture_for(std::uint32_t texture_id);

    void count_draw(long long triangles) {
        ++counters_.draw_calls;
        counters_.triangles += triangles;
    }

    int msaa_samples_;
    gl_program mesh_program_, sky_program_, bake_program_, particle_program_, down_program_, up_program_,
        composite_program_, ui_program_;
    GLuint empty_vao_ = 0;
    GLuint instance_buffer_ = 0;
    GLuint particle_vao_ = 0, particle_buffer_ = 0;
    GLuint ui_vao_ = 0, ui_vertices_ = 0, ui_indices_ = 0;
    std::size_t ui_index_capacity_ = 0;
    GLuint nebula_ = 0;
    GLuint font_texture_ = 0;
    std::uint64_t font_version_ = 0;
    GLuint white_texture_ = 0;
    std::unordered_map<std::uint32_t, gpu_mesh> meshes_;
    std::unordered_map<std::uint32_t, GLuint> textures_;

    target scene_;       // HDR colour + depth, single-sampled
    target scene_msaa_;  // multisampled colour + depth, resolved into scene_
    std::vector<target> bloom_;
    target final_;  // tone-mapped RGBA8 with the widgets
    int width_ = 0, height_ = 0;

    std::vector<float> instance_data_;
    std::vector<float> ui_data_;
    ui_font font_;
    gpu_counters counters_;
};

}  // namespace engine::platform
