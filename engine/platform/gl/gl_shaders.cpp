/*
 * Holds the GLSL text of each drawing step as plain strings, in roughly the order a frame uses
 * them. The mesh, sky and particle shaders write linear light that may exceed 1, the bloom pair
 * blurs its bright part down and back up a chain of smaller images, and the composite shader adds
 * both and encodes them for display, after which the widget shader draws in display colours. The
 * strings have no #version or precision lines, so these must go in front before compiling.
 * Attribute locations, uniform names and the in/out names shared by a vertex and fragment pair
 * must change together with the code that sets them.
 */
#include "engine/platform/gl/gl_shaders.h"

namespace engine::platform::shaders {

// Builds one oversized triangle from gl_VertexID alone, so a draw of three vertices needs no
// buffers, only a bound vertex array, which core profile demands. IDs 0, 1 and 2 give p = (0,0),
// (2,0) and (0,2), which land at (-1,-1), (3,-1) and (-1,3). Clipping cuts this to the viewport,
// over which v_uv runs from 0 to 1, starting at the bottom left. A single triangle also has no
// diagonal seam through the image. The nebula, bloom and composite shaders read v_uv; the sky
// repeats the same formula because it needs a direction instead.
const char* const fullscreen_vs = R"(
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Locations 0 to 2 belong to the mesh's own vertices, 3 to 10 to each drawn copy: four columns of
// the model matrix, three of the normal matrix, then a tint. Normals have their own matrix because
// the model matrix would tilt them off the surface under uneven scaling; their length is not kept
// here, so mesh_fs normalises them. The vertex tint is turned from display to linear values, so
// 0.5 becomes about 0.22, while its alpha and the whole copy tint are multiplied in unchanged and
// must already be linear. The max() is there because pow() of a negative base is undefined.
const char* const mesh_vs = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_tint;
layout(location = 3) in vec4 a_model0;
layout(location = 4) in vec4 a_model1;
layout(location = 5) in vec4 a_model2;
layout(location = 6) in vec4 a_model3;
layout(location = 7) in vec3 a_normal0;
layout(location = 8) in vec3 a_normal1;
layout(location = 9) in vec3 a_normal2;
layout(location = 10) in vec4 a_instance_tint;
uniform mat4 u_view_projection;
out vec3 v_world;
out vec3 v_normal;
out vec4 v_tint;
void main() {
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    vec4 world = model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = mat3(a_normal0, a_normal1, a_normal2) * a_normal;
    v_tint = vec4(pow(max(a_tint.rgb, vec3(0.0)), vec3(2.2)), a_tint.a) * a_instance_tint;
    gl_Position = u_view_projection * world;
}
)";

// Key light (Blinn-Phong with a metallic blend), hemisphere ambient, rim and emission.
const char* const mesh_fs = R"(
in vec3 v_world;
in vec3 v_normal;
in vec4 v_tint;
uniform vec4 u_base_color;
uniform vec3 u_emissive;
uniform float u_metallic;
uniform float u_roughness;
uniform vec3 u_eye;
uniform vec3 u_to_light;
uniform vec3 u_key;
uniform vec3 u_ambient;
uniform vec3 u_rim;
uniform float u_rim_power;
// 0: opaque. Blended (premultiplied, one blend state for both): 1 adds its light, 2 lies
// over what is behind it.
uniform int u_blend;
layout(location = 0) out vec4 o_colour;
void main() {
    vec3 n = normalize(v_normal);
    vec3 v = normalize(u_eye - v_world);
    vec4 albedo = u_base_color * v_tint;
    float ndl = max(dot(n, u_to_light), 0.0);
    vec3 h = normalize(u_to_light + v);
    float shininess = exp2(10.0 * (1.0 - clamp(u_roughness, 0.0, 1.0)) + 1.0);
    float highlight = pow(max(dot(n, h), 0.0), shininess) * (shininess + 8.0) / 25.1327;
    vec3 f0 = mix(vec3(0.04), albedo.rgb, u_metallic);
    vec3 diffuse = albedo.rgb * (1.0 - u_metallic);
    float sky_facing = 0.5 + 0.5 * n.y;
    vec3 ambient = u_ambient * (0.55 + 0.45 * sky_facing) * (diffuse + f0);
    float facing = max(dot(n, v), 0.0);
    vec3 rim = u_rim * pow(1.0 - facing, u_rim_power) * (0.35 + 0.65 * albedo.rgb);
    vec3 colour = ambient + (diffuse + f0 * highlight) * u_key * ndl + rim + u_emissive;
    if (u_blend == 1)
        o_colour = vec4(colour * albedo.a, 0.0);
    else if (u_blend == 2)
        o_colour = vec4(colour * albedo.a, albedo.a);
    else
        o_colour = vec4(colour, albedo.a);
}
)";

// The sky sits at the far plane behind everything opaque.
const char* const sky_vs = R"(
uniform mat4 u_inverse_rotation_projection;
out vec3 v_direction;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 d = u_inverse_rotation_projection * vec4(p, 1.0, 1.0);
    v_direction = d.xyz / d.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Shared noise: pcg3d hashing on the integer lattice (no sin() hashes, which differ
// between GPUs).
#define STARWARD_NOISE                                                                \
    "uvec3 pcg3d(uvec3 v) {\n"                                                        \
    "    v = v * 1664525u + 1013904223u;\n"                                           \
    "    v.x += v.y * v.z; v.y += v.z * v.x; v.z += v.x * v.y;\n"                     \
    "    v ^= v >> 16u;\n"                                                            \
    "    v.x += v.y * v.z; v.y += v.z * v.x; v.z += v.x * v.y;\n"                     \
    "    return v;\n"                                                                 \
    "}\n"                                                                             \
    "vec3 hash3(vec3 cell, uint seed) {\n"                                            \
    "    uvec3 h = pcg3d(uvec3(ivec3(cell)) + uvec3(seed, seed * 7u, seed * 13u));\n" \
    "    return vec3(h) * (1.0 / 4294967295.0);\n"                                    \
    "}\n"

// One hash per cell decides everything about its star. The face number goes into the hash, so the
// six faces differ, and the seeds keep the two layers apart. A density of 0.22 fills about 22% of
// cells; as h.x is then at most 0.22, it is divided by density before fract() spreads it into a
// brightness: 0.11 gives fract(18.5) = 0.5 and a factor of 0.65. Widening a star dims it by the
// area ratio: size 0.05 drawn at r = 0.15 keeps a ninth of its peak. A u_tint of 0.5 is neutral,
// since main() doubles it.
const char* const sky_fs = STARWARD_NOISE R"(
in vec3 v_direction;
uniform samplerCube u_nebula;
uniform vec3 u_tint;
uniform float u_exposure;
layout(location = 0) out vec4 o_colour;

// One layer of stars on a grid laid over the six faces of a cube: at most one star per
// cell, kept away from the cell's edges so no star is cut.
vec3 star_layer(vec3 d, float cells, float density, float radius, float brightness, uint seed) {
    vec3 a = abs(d);
    vec2 uv;
    float face;
    if (a.x >= a.y && a.x >= a.z) { uv = d.zy / a.x; face = d.x > 0.0 ? 0.0 : 1.0; }
    else if (a.y >= a.z) { uv = d.xz / a.y; face = d.y > 0.0 ? 2.0 : 3.0; }
    else { uv = d.xy / a.z; face = d.z > 0.0 ? 4.0 : 5.0; }
    vec2 grid = (uv * 0.5 + 0.5) * cells;
    vec2 cell = floor(grid);
    vec3 h = hash3(vec3(cell, face), seed);
    if (h.x > density) return vec3(0.0);
    vec2 centre = 0.3 + 0.4 * h.yz;
    float dist = length(grid - cell - centre);
    // At least about a pixel wide, so that stars do not flicker; the light stays the same.
    float pixel = min(length(fwidth(grid)), 0.25);
    float size = radius * (0.5 + h.y);
    float r = max(size, pixel * 0.6);
    float energy = (size * size) / (r * r);
    float light = exp(-dist * dist / (r * r)) * energy;
    float heat = h.z;
    vec3 colour = mix(vec3(0.75, 0.85, 1.0), vec3(1.0, 0.9, 0.75), heat);
    return colour * light * brightness * (0.3 + 0.7 * fract(h.x * 37.0 / max(density, 1e-4)));
}

void main() {
    vec3 d = normalize(v_direction);
    vec3 tint = u_tint * 2.0;
    vec3 nebula = texture(u_nebula, d).rgb;
    vec3 stars = star_layer(d, 160.0, 0.22, 0.07, 1.1, 11u)
               + star_layer(d, 48.0, 0.12, 0.05, 3.5, 23u);
    vec3 colour = nebula * tint + stars * mix(vec3(1.0), tint, 0.3);
    o_colour = vec4(colour * u_exposure * 0.5, 1.0);
}
)";

// Paints the nebula into the faces of a cube map once at start-up.
const char* const nebula_bake_fs = STARWARD_NOISE R"(
in vec2 v_uv;
uniform int u_face;
// Always 6; a uniform so that the compiler keeps the loop instead of unrolling five copies
// of it (a software rasteriser builds a much smaller program, faster, with the same clouds).
uniform int u_octaves;
layout(location = 0) out vec4 o_colour;

float value_noise(vec3 p, uint seed) {
    vec3 c = floor(p);
    vec3 f = p - c;
    vec3 u = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    float n000 = hash3(c, seed).x, n100 = hash3(c + vec3(1, 0, 0), seed).x;
    float n010 = hash3(c + vec3(0, 1, 0), seed).x, n110 = hash3(c + vec3(1, 1, 0), seed).x;
    float n001 = hash3(c + vec3(0, 0, 1), seed).x, n101 = hash3(c + vec3(1, 0, 1), seed).x;
    float n011 = hash3(c + vec3(0, 1, 1), seed).x, n111 = hash3(c + vec3(1, 1, 1), seed).x;
    return mix(mix(mix(n000, n100, u.x), mix(n010, n110, u.x), u.y),
               mix(mix(n001, n101, u.x), mix(n011, n111, u.x), u.y), u.z);
}

float fbm(vec3 p, uint seed) {
    float sum = 0.0, amp = 0.5;
    for (int i = 0; i < u_octaves; ++i) {
        sum += amp * value_noise(p, seed + uint(i) * 101u);
        p = p * 2.03 + vec3(1.7, 9.2, 3.1);
        amp *= 0.5;
    }
    return sum;
}

vec3 face_direction(int face, vec2 st) {
    float u = st.x, v = st.y;
    if (face == 0) return vec3(1.0, -v, -u);
    if (face == 1) return vec3(-1.0, -v, u);
    if (face == 2) return vec3(u, 1.0, v);
    if (face == 3) return vec3(u, -1.0, -v);
    if (face == 4) return vec3(u, -v, 1.0);
    return vec3(-u, -v, -1.0);
}

void main() {
    vec3 d = normalize(face_direction(u_face, v_uv * 2.0 - 1.0));
    // A band of gas across the sky, like the plane of a galaxy, with warped clouds.
    vec3 band_axis = normalize(vec3(0.25, 1.0, 0.35));
    float band = exp(-pow(dot(d, band_axis) * 2.4, 2.0));
    vec3 warp = vec3(fbm(d * 2.0, 3u), fbm(d * 2.0 + 5.3, 5u), fbm(d * 2.0 + 9.1, 7u));
    float cloud = fbm(d * 3.0 + warp * 1.6, 9u);
    float detail = fbm(d * 9.0 + warp, 13u);
    float density = smoothstep(0.35, 0.8, cloud) * (0.35 + 0.65 * band);
    float dust = smoothstep(0.45, 0.7, detail) * band;
    vec3 violet = vec3(0.42, 0.12, 0.55);
    vec3 teal = vec3(0.08, 0.32, 0.62);
    vec3 glow = vec3(0.9, 0.45, 0.35);
    vec3 gas = mix(teal, violet, smoothstep(0.3, 0.7, warp.x));
    gas = mix(gas, glow, smoothstep(0.72, 0.95, cloud) * 0.6);
    vec3 colour = gas * density * (1.0 - 0.6 * dust) * 0.55;
    colour += vec3(0.010, 0.012, 0.024) + vec3(0.03, 0.035, 0.06) * band;
    o_colour = vec4(colour, 1.0);
}
)";

// Camera-facing quads, four vertices per particle from gl_VertexID; streaks are stretched
// along their screen-space velocity and trail behind the particle.
const char* const particle_vs = R"(
layout(location = 0) in vec4 a_position_size;
layout(location = 1) in vec4 a_colour;
layout(location = 2) in vec3 a_stretch;
uniform mat4 u_view;
uniform mat4 u_projection;
out vec2 v_local;
out vec4 v_colour;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
    vec3 centre = (u_view * vec4(a_position_size.xyz, 1.0)).xyz;
    float half_size = a_position_size.w * 0.5;
    vec3 s = mat3(u_view) * a_stretch;
    float len = length(s.xy);
    vec2 along = len > 1e-5 ? s.xy / len : vec2(1.0, 0.0);
    vec2 across = vec2(-along.y, along.x);
    vec3 mid = centre - s * 0.5;
    vec2 offset = along * corner.x * (half_size + len * 0.5) + across * corner.y * half_size;
    v_local = corner;
    // Designers pick colours as they see them (sRGB); light adds up in linear values.
    v_colour = vec4(pow(max(a_colour.rgb, vec3(0.0)), vec3(2.2)), a_colour.a);
    gl_Position = u_projection * vec4(mid + vec3(offset, 0.0), 1.0);
}
)";

// The quad's corners lie at v_local = (±1, ±1), so r2 reaches 2 there. The discard is needed for
// more than speed: past r2 = 1 the squared falloff climbs again, back to 1 at the corners. Inside,
// it fades to zero with zero slope, so the sprite has no visible rim. The blend state must be
// GL_ONE, GL_ONE_MINUS_SRC_ALPHA. With v_colour.a = 0.8 and r2 = 0.5, a is 0.8 * 0.25 = 0.2: an
// alpha sprite then keeps 80% of what is behind it, while an additive one writes alpha 0 and keeps
// it all.
const char* const particle_fs = R"(
in vec2 v_local;
in vec4 v_colour;
uniform int u_additive;
layout(location = 0) out vec4 o_colour;
void main() {
    float r2 = dot(v_local, v_local);
    if (r2 >= 1.0) discard;
    float falloff = (1.0 - r2) * (1.0 - r2);
    float a = v_colour.a * falloff;
    // Premultiplied: additive and alpha sprites share one blend state.
    o_colour = vec4(v_colour.rgb * a, u_additive != 0 ? 0.0 : a);
}
)";

// Bloom: the "dual filter" blur. Down: five bilinear taps, the first pass also keeps only
// what is brighter than the threshold (with a soft knee). Up: eight taps, added onto the
// next larger level.
const char* const bloom_down_fs = R"(
in vec2 v_uv;
uniform sampler2D u_source;
uniform vec2 u_texel;
uniform vec2 u_uv_scale;  // the drawn part of the source: [0, 1] over it, taps kept in it
uniform vec2 u_uv_max;
uniform int u_prefilter;
uniform float u_threshold;
layout(location = 0) out vec4 o_colour;
vec3 bright(vec3 c) {
    float b = max(c.r, max(c.g, c.b));
    float knee = u_threshold * 0.5 + 1e-4;
    float soft = clamp(b - u_threshold + knee, 0.0, 2.0 * knee);
    soft = soft * soft / (4.0 * knee);
    return c * max(soft, b - u_threshold) / max(b, 1e-4);
}
vec3 tap(vec2 uv) {
    vec3 c = texture(u_source, min(uv, u_uv_max)).rgb;
    // Single hot pixels would flicker; squash them before the blur.
    if (u_prefilter != 0) c = bright(min(c, vec3(64.0))) / (1.0 + max(c.r, max(c.g, c.b)) * 0.05);
    return c;
}
void main() {
    vec2 o = u_texel;
    vec2 uv = v_uv * u_uv_scale;
    vec3 c = tap(uv) * 4.0 + tap(uv + vec2(-o.x, -o.y)) + tap(uv + vec2(o.x, -o.y)) +
             tap(uv + vec2(-o.x, o.y)) + tap(uv + vec2(o.x, o.y));
    o_colour = vec4(c / 8.0, 1.0);
}
)";

// The four far taps weigh 1 and the four diagonal ones 2, 12 in total, so dividing by 12 leaves a
// flat area unchanged: a source of 3 gives (12 + 24) / 12 = 3. Only the blurred source is written;
// adding it to the larger level is left to the blend state. When 400 of 800 allocated texels are
// drawn, u_uv_scale is 0.5, and u_uv_max must stay half a texel inside that edge, at 399.5 / 800,
// or bilinear filtering would pull in texels outside the drawn part. The low side is not clamped
// here, so the texture's wrap mode decides there.
const char* const bloom_up_fs = R"(
in vec2 v_uv;
uniform sampler2D u_source;
uniform vec2 u_texel;
uniform vec2 u_uv_scale;
uniform vec2 u_uv_max;
layout(location = 0) out vec4 o_colour;
vec3 tap(vec2 uv) {
    return texture(u_source, min(uv, u_uv_max)).rgb;
}
void main() {
    vec2 o = u_texel;
    vec2 uv = v_uv * u_uv_scale;
    vec3 c = tap(uv + vec2(-2.0 * o.x, 0.0)) + tap(uv + vec2(2.0 * o.x, 0.0)) +
             tap(uv + vec2(0.0, -2.0 * o.y)) + tap(uv + vec2(0.0, 2.0 * o.y)) +
             (tap(uv + vec2(-o.x, o.y)) + tap(uv + vec2(o.x, o.y)) +
              tap(uv + vec2(-o.x, -o.y)) + tap(uv + vec2(o.x, -o.y))) * 2.0;
    o_colour = vec4(c / 12.0, 1.0);
}
)";

// HDR scene plus bloom, exposed, tone mapped (ACES fit) and encoded to sRGB, with a
// little dither against banding in the dark gradients of the sky.
const char* const composite_fs = R"(
in vec2 v_uv;
uniform sampler2D u_scene;
uniform sampler2D u_bloom;
uniform vec2 u_scene_scale;  // the drawn part of each source, as in the bloom passes
uniform vec2 u_scene_max;
uniform vec2 u_bloom_scale;
uniform vec2 u_bloom_max;
uniform float u_bloom_intensity;
uniform float u_exposure;
layout(location = 0) out vec4 o_colour;
vec3 aces(vec3 x) {
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}
vec3 to_srgb(vec3 c) {
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
void main() {
    vec3 hdr = texture(u_scene, min(v_uv * u_scene_scale, u_scene_max)).rgb +
               texture(u_bloom, min(v_uv * u_bloom_scale, u_bloom_max)).rgb * u_bloom_intensity;
    vec3 ldr = to_srgb(aces(hdr * u_exposure));
    uvec2 p = uvec2(gl_FragCoord.xy);
    uint h = (p.x * 1973u + p.y * 9277u) * 26699u;
    h = (h ^ (h >> 13u)) * 1274126177u;
    float dither = (float(h & 1023u) / 1023.0 - 0.5) / 255.0;
    o_colour = vec4(ldr + dither, 1.0);
}
)";

// Widgets: every rectangle and glyph of a canvas in one vertex stream. Rounded corners
// from a signed distance in pixels; a clip rectangle per vertex, so scroll views do not
// break the batch.
const char* const ui_vs = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_colour;
layout(location = 3) in vec4 a_shape;  // xy: pixel offset from the rect centre, zw: half size
layout(location = 4) in vec2 a_params; // x: corner radius, y: mode
layout(location = 5) in vec4 a_clip;   // min xy, max xy in pixels
uniform vec2 u_viewport;
out vec2 v_uv;
out vec4 v_colour;
out vec4 v_shape;
out vec2 v_params;
out vec4 v_clip;
void main() {
    v_uv = a_uv;
    v_colour = a_colour;
    v_shape = a_shape;
    v_params = a_params;
    v_clip = a_clip;
    gl_Position = vec4(a_position / u_viewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Mode 1 is a glyph, with coverage in the atlas's red channel, 2 an image and 0 a plain fill; the
// halves in the tests absorb interpolation error. Clip rectangles are compared with gl_FragCoord,
// so like a_position they count pixels upwards from the bottom left. In the distance d, negative
// is inside: for half size (50, 20) and radius 8, offset (50, 0) gives d = 0 and half coverage,
// while the corner (50, 20) gives about 3.3 and is discarded. The colour leaves unmultiplied, so
// blending needs GL_SRC_ALPHA, unlike the particles. Quads with different images need separate
// draws.
const char* const ui_fs = R"(
in vec2 v_uv;
in vec4 v_colour;
in vec4 v_shape;
in vec2 v_params;
in vec4 v_clip;
uniform sampler2D u_font;
uniform sampler2D u_image;
layout(location = 0) out vec4 o_colour;
void main() {
    vec2 p = gl_FragCoord.xy;
    if (p.x < v_clip.x || p.y < v_clip.y || p.x > v_clip.z || p.y > v_clip.w) discard;
    float mode = v_params.y;
    vec4 c = v_colour;
    if (mode > 0.5 && mode < 1.5) {
        c.a *= texture(u_font, v_uv).r;
    } else {
        if (mode > 1.5) c *= texture(u_image, v_uv);
        float r = v_params.x;
        vec2 q = abs(v_shape.xy) - (v_shape.zw - r);
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        c.a *= clamp(0.5 - d, 0.0, 1.0);
    }
    if (c.a <= 0.0) discard;
    o_colour = c;
}
)";

}  // namespace engine::platform::shaders
