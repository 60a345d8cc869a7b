// The OpenGL 3.3 core / WebGL 2 renderer: draws a render_frame (engine/render) into an HDR target,
// blooms and tone maps it, draws the widgets on top and keeps the result for the screen
// and for screenshots. Uses only what OpenGL ES 3.0 also has: the SDL and the browser backends
// share it.
#pragma once
#include <cstddef>
#include <cstdint>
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

// What the renderer holds in GL memory, in bytes, by part (the driver's own copies and
// its compiled shaders are not counted).
struct gpu_memory {
    std::size_t targets = 0;   // HDR scene, depth, bloom chain (the window's own buffers not)
    std::size_t sky = 0;       // the baked nebula cube map
    std::size_t font = 0;      // the glyph atlas
    std::size_t meshes = 0;    // vertex and index buffers
    std::size_t textures = 0;  // widget images
    std::size_t total() const { return targets + sky + font + meshes + textures; }
};

class gl_program {
public:
    gl_program() = default;
    // Compiles and links; throws platform_error with the compiler's log. A deferred program
    // only hands its sources to the driver (which may build them on its own threads) and
    // checks the result at finish() or at its first use.
    gl_program(const char* name, const char* vertex_source, const char* fragment_source,
               glsl_dialect dialect = native_dialect, bool deferred = false);
    ~gl_program();
    gl_program(gl_program&& other) noexcept;
    gl_program& operator=(gl_program&& other) noexcept;

    void use() {
        if (pending_) finish();
        glUseProgram(id_);
    }
    GLint uniform(const char* name);
    // Waits for the driver's build and checks it; throws platform_error with its log.
    void finish();
    bool finished() const { return !pending_; }

private:
    GLuint id_ = 0, vertex_ = 0, fragment_ = 0;
    bool pending_ = false;
    std::string name_;
    std::unordered_map<std::string, GLint> uniforms_;
};

class gl_renderer {
public:
    // Needs a current OpenGL 3.3 core context. font_path: see ui_font.
    gl_renderer(const std::string& font_path, int msaa_samples);
    ~gl_renderer();
    gl_renderer(const gl_renderer&) = delete;
    gl_renderer& operator=(const gl_renderer&) = delete;

    // Draws the frame into the window's framebuffer (size in pixels). The frame must stay
    // as it is until the next draw: read_pixels draws it again.
    void draw(const render_frame& frame, int width, int height);
    // Nothing left to do: draw() already wrote the window's framebuffer (then the caller
    // swaps). Kept so that every backend presents the same way.
    void present(int window_width, int window_height);
    // The last drawn frame, drawn again into an image of its own: RGBA rows top first.
    std::vector<unsigned char> read_pixels(int& width, int& height);

    // The 3D scene (and its bloom) is drawn at this fraction of the output size, 0.25 to 1,
    // and scaled up under the full-size widgets. 1: pixel for pixel.
    void set_scene_scale(float scale);
    float scene_scale() const { return scene_scale_; }

    // On: the first frame shows only the widgets over the clear colour and the second the
    // scene without its bloom, so that the first screen appears while the driver is still
    // building the programs the rest needs (a software rasteriser builds each one when it
    // is first drawn, on this thread). Off (the default): every frame is drawn whole.
    void set_staged_start(bool on) { staged_start_ = on; }
    // On: once a mesh is on the GPU the mesh library's copy of its vertices is dropped, for
    // the only renderer of a process (a game window). Off (the default): they stay, so that
    // another renderer can upload them too.
    void set_drop_mesh_copies(bool on) { drop_mesh_copies_ = on; }

    // Each combination of the state a driver may build machine code for (program, render
    // target, blending, depth test, culling, primitive, kinds of texture bound) with the
    // frame it was first drawn in: a software rasteriser builds one at its first draw, and
    // that frame takes tens of milliseconds longer.
    struct first_draw {
        long long frame = 0;  // draw() calls before it
        std::string state;
    };
    const std::vector<first_draw>& first_draws() const { return first_draws_; }
    long long frames() const { return frames_; }

    const gpu_counters& counters() const { return counters_; }
    gpu_memory memory() const;
    ui_font& font() { return font_; }

private:
    // A mesh's vertex array also holds its own instance buffer, its per-copy attributes set
    // up once: a batch uploads its copies there and draws, with no attribute set-up of its own.
    struct gpu_mesh {
        GLuint vao = 0, vertices = 0, indices = 0, instances = 0;
        GLsizei index_count = 0;
        GLenum index_type = GL_UNSIGNED_INT;
        std::size_t instance_bytes = 0;  // allocated in the instance buffer
    };
    struct target {
        GLuint fbo = 0, colour = 0, depth = 0;
        int width = 0, height = 0;   // allocated
        int used_w = 0, used_h = 0;  // drawn this frame, from the corner (the scene scale)
    };

    // How much of a frame is drawn while the start is staged.
    enum class stage { widgets, scene, whole };
    void build_programs();
    void draw_widgets_only(GLuint output_fbo, const render_frame& frame, int width, int height);
    void ensure_targets(int width, int height);
    void allocate_targets(int width, int height);
    void release_targets();
    void bake_nebula(int output_height);
    void release_compiler();
    void draw_into(GLuint output_fbo, const render_frame& frame, int width, int height);
    // nullptr for a handle the mesh library never handed out.
    gpu_mesh* mesh_for(mesh_handle handle);
    void draw_batches(const std::vector<mesh_batch>& batches, const render_frame& frame, bool blended);
    void draw_sky(const render_frame& frame);
    void draw_particles(const std::vector<particle_sprite>& sprites, const render_frame& frame,
                        bool additive);
    void bloom(const render_frame& frame, bool on);
    void composite(const render_frame& frame, bool bloomed);
    void draw_ui(const ui_draw_list& ui, int width, int height);
    void fullscreen_pass();
    GLuint texture_for(std::uint32_t texture_id);

    // What a draw call depends on beyond its uniforms and buffers (see first_draws).
    enum class pass : std::uint8_t { mesh, sky, particle, bloom_down, bloom_up, composite, ui, nebula };
    enum class into : std::uint8_t { scene, bloom, output, image, cube_face };
    enum class blending : std::uint8_t { none, premultiplied, added, alpha };
    enum class depth : std::uint8_t { none, less_write, less_keep, lequal_keep };
    enum class faces : std::uint8_t { both, clockwise, counter_clockwise };
    enum class texture_kind : std::uint8_t { none, scene, bloom, white, image, font, nebula };
    struct draw_state {
        pass program;
        into target;
        blending blend;
        depth test;
        faces cull;
        bool strip = false;
        texture_kind texture0 = texture_kind::none, texture1 = texture_kind::none;
    };
    void note(const draw_state& s);
    into output_kind() const { return output_fbo_ == 0 ? into::output : into::image; }

    void count_draw(long long triangles) {
        ++counters_.draw_calls;
        counters_.triangles += triangles;
    }

    int msaa_samples_;
    bool staged_start_ = false;
    bool drop_mesh_copies_ = false;
    bool programs_built_ = false;
    bool compiled_since_release_ = true;  // the interface program is built with the renderer
    int frames_drawn_ = 0;
    long long frames_ = 0;
    GLuint output_fbo_ = 0;                    // the frame being drawn goes there
    std::vector<std::uint64_t> drawn_states_;  // sorted keys
    std::vector<first_draw> first_draws_;
    gl_program mesh_program_, sky_program_, particle_program_, down_program_, up_program_, composite_program_,
        ui_program_;
    GLuint empty_vao_ = 0;
    GLuint particle_vao_ = 0, particle_buffer_ = 0;
    GLuint ui_vao_ = 0, ui_vertices_ = 0, ui_indices_ = 0;
    std::size_t ui_index_capacity_ = 0;
    GLuint nebula_ = 0;
    int nebula_size_ = 0;
    GLuint font_texture_ = 0;
    int font_texture_size_ = 0;
    std::uint64_t font_version_ = 0;
    GLuint white_texture_ = 0;
    std::unordered_map<std::uint32_t, gpu_mesh> meshes_;
    std::unordered_map<std::uint32_t, GLuint> textures_;

    target scene_;       // HDR colour + depth, single-sampled
    target scene_msaa_;  // multisampled colour + depth, resolved into scene_
    std::vector<target> bloom_;
    target image_;                // RGBA8, only while read_pixels draws the last frame again
    int width_ = 0, height_ = 0;  // output size, and the size the targets are allocated at
    float scene_scale_ = 1.0f;
    const render_frame* last_frame_ = nullptr;
    int last_width_ = 0, last_height_ = 0;
    std::size_t mesh_bytes_ = 0, texture_bytes_ = 0;

    std::vector<float> instance_data_;
    std::vector<std::uint16_t> index_scratch_;  // a mesh's indices as they are uploaded
    std::vector<float> ui_data_;
    ui_font font_;
    gpu_counters counters_;
};

}  // namespace engine::platform
