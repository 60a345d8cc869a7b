// The light and sky of each mission and of the menus. Missions move from blue home space
// through green, amber, crimson and violet regions, so each one feels like a new place.
#include <array>
#include <cmath>

#include "engine/core/world.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/art_parts.h"

namespace game::art {

namespace {

using engine::color;
using engine::vec3;

// Rows of plain numbers become mission_look values in make(), and looks() keeps the finished
// table, from which mission_art() picks one by mission number. menu_art() keeps one more look,
// built by the same make(). apply_look() then puts a look into a scene: the light goes to a
// component on the given object, the exposure and starting tint to the sky of its world. Rows are
// filled by position and several neighbouring fields are colours, so two swapped colours would
// still compile.
struct look_row {
    // Any length will do, since make() normalises it, but it must not be all zero, because a zero
    // vector has no direction. The sign of z makes no difference: 0.5 and -0.5 both end as -0.5.
    vec3 key_from;  // towards the light; its z is always taken as behind the start view
    color key;
    float key_intensity;
    color ambient;
    color rim;
    color tint_start;
    color tint_end;
    color nebula_a;
    color nebula_b;
    // Copied through unchanged; the rows use 0 to 5.
    int planet_style;
};

// Fields that are not set here, such as sky_exposure, keep the values mission_look starts with, so
// they are the same in every look.
mission_look make(const look_row& r) {
    mission_look l;
    // The key light comes from behind the player's starting view, so what lies ahead is
    // lit; the ambient is lifted so the far sides of things still read.
    const vec3 from{r.key_from.x, r.key_from.y, -std::abs(r.key_from.z)};
    // The row points towards the light while key_direction runs the way the light travels, hence
    // the minus. Mission 1 has (0.5, 0.6, -0.6), of length about 0.985, which gives about (-0.51,
    // -0.61, 0.61): down and forwards along +Z.
    l.light.key_direction = -glm::normalize(from);
    l.light.key_color = r.key;
    l.light.key_intensity = r.key_intensity;
    // Alpha is set to 1 whatever the row holds. Mission 1's 0.28, 0.31, 0.42 become 0.378, 0.4185,
    // 0.567; the highest channel in the rows, 0.44, becomes 0.594, so nothing passes 1.
    l.light.ambient = {r.ambient.r * 1.35f, r.ambient.g * 1.35f, r.ambient.b * 1.35f, 1};
    // One strength for every look; only the rim's colour changes from row to row.
    l.light.rim_intensity = 0.75f;
    l.light.rim_color = r.rim;
    l.sky_tint_start = r.tint_start;
    l.sky_tint_end = r.tint_end;
    l.nebula_a = r.nebula_a;
    l.nebula_b = r.nebula_b;
    l.planet_style = r.planet_style;
    return l;
}

// Built on the first call and kept for the rest of the run, so the references that mission_art()
// hands out stay good.
const std::array<mission_look, mission_count>& looks() {
    static const std::array<mission_look, mission_count> table = [] {
        // clang-format off
        const look_row rows[mission_count] = {
            // 1-3: home space, blue and violet
            {{0.5f, 0.6f, -0.6f}, {1.0f, 0.96f, 0.9f, 1}, 2.2f, {0.28f, 0.31f, 0.42f, 1}, {0.45f, 0.6f, 1.0f, 1},
             {0.42f, 0.47f, 0.6f, 1}, {0.5f, 0.48f, 0.62f, 1}, {0.25f, 0.35f, 0.85f, 1}, {0.55f, 0.3f, 0.85f, 1}, 0},
            {{-0.6f, 0.5f, -0.4f}, {1.0f, 0.95f, 0.88f, 1}, 2.2f, {0.27f, 0.3f, 0.4f, 1}, {0.5f, 0.55f, 1.0f, 1},
             {0.45f, 0.45f, 0.62f, 1}, {0.4f, 0.5f, 0.6f, 1}, {0.3f, 0.3f, 0.9f, 1}, {0.3f, 0.6f, 0.9f, 1}, 2},
            {{0.3f, 0.8f, 0.5f}, {0.95f, 0.95f, 1.0f, 1}, 2.1f, {0.3f, 0.3f, 0.44f, 1}, {0.6f, 0.5f, 1.0f, 1},
             {0.5f, 0.44f, 0.62f, 1}, {0.42f, 0.42f, 0.6f, 1}, {0.5f, 0.3f, 0.9f, 1}, {0.2f, 0.3f, 0.8f, 1}, 5},
            // 4-6: the emerald drift, green and teal
            {{0.7f, 0.4f, -0.5f}, {0.95f, 1.0f, 0.92f, 1}, 2.2f, {0.25f, 0.33f, 0.32f, 1}, {0.4f, 1.0f, 0.75f, 1},
             {0.38f, 0.55f, 0.5f, 1}, {0.42f, 0.5f, 0.58f, 1}, {0.15f, 0.7f, 0.5f, 1}, {0.2f, 0.45f, 0.8f, 1}, 0},
            {{-0.4f, 0.7f, -0.6f}, {0.92f, 1.0f, 0.95f, 1}, 2.1f, {0.24f, 0.34f, 0.34f, 1}, {0.35f, 0.9f, 0.9f, 1},
             {0.36f, 0.54f, 0.55f, 1}, {0.4f, 0.58f, 0.48f, 1}, {0.1f, 0.6f, 0.65f, 1}, {0.35f, 0.8f, 0.4f, 1}, 2},
            {{0.6f, 0.3f, 0.7f}, {1.0f, 1.0f, 0.9f, 1}, 2.3f, {0.26f, 0.32f, 0.3f, 1}, {0.6f, 1.0f, 0.6f, 1},
             {0.42f, 0.56f, 0.45f, 1}, {0.36f, 0.5f, 0.52f, 1}, {0.3f, 0.75f, 0.3f, 1}, {0.1f, 0.5f, 0.6f, 1}, 4},
            // 7-9: the amber reach, gold and orange
            {{-0.7f, 0.4f, -0.5f}, {1.0f, 0.9f, 0.72f, 1}, 2.4f, {0.34f, 0.3f, 0.27f, 1}, {1.0f, 0.75f, 0.4f, 1},
             {0.6f, 0.5f, 0.38f, 1}, {0.55f, 0.45f, 0.42f, 1}, {0.9f, 0.55f, 0.2f, 1}, {0.7f, 0.35f, 0.3f, 1}, 1},
            {{0.5f, 0.6f, 0.6f}, {1.0f, 0.88f, 0.7f, 1}, 2.4f, {0.33f, 0.29f, 0.27f, 1}, {1.0f, 0.65f, 0.35f, 1},
             {0.62f, 0.47f, 0.35f, 1}, {0.58f, 0.52f, 0.36f, 1}, {0.95f, 0.65f, 0.25f, 1}, {0.85f, 0.4f, 0.15f, 1}, 4},
            {{-0.3f, 0.8f, -0.5f}, {1.0f, 0.85f, 0.65f, 1}, 2.3f, {0.32f, 0.28f, 0.28f, 1}, {1.0f, 0.6f, 0.45f, 1},
             {0.6f, 0.44f, 0.4f, 1}, {0.52f, 0.46f, 0.44f, 1}, {0.8f, 0.45f, 0.3f, 1}, {0.6f, 0.45f, 0.7f, 1}, 1},
            // 10-12: the crimson belt, red and rose
            {{0.6f, 0.5f, -0.6f}, {1.0f, 0.85f, 0.8f, 1}, 2.3f, {0.33f, 0.26f, 0.3f, 1}, {1.0f, 0.45f, 0.45f, 1},
             {0.62f, 0.4f, 0.42f, 1}, {0.55f, 0.38f, 0.5f, 1}, {0.85f, 0.2f, 0.25f, 1}, {0.6f, 0.2f, 0.55f, 1}, 3},
            {{-0.5f, 0.4f, 0.7f}, {1.0f, 0.82f, 0.78f, 1}, 2.3f, {0.32f, 0.25f, 0.29f, 1}, {1.0f, 0.4f, 0.55f, 1},
             {0.6f, 0.36f, 0.45f, 1}, {0.62f, 0.42f, 0.38f, 1}, {0.9f, 0.25f, 0.4f, 1}, {0.9f, 0.45f, 0.2f, 1}, 3},
            {{0.4f, 0.7f, -0.6f}, {1.0f, 0.88f, 0.85f, 1}, 2.2f, {0.3f, 0.26f, 0.32f, 1}, {0.95f, 0.5f, 0.7f, 1},
             {0.58f, 0.4f, 0.52f, 1}, {0.5f, 0.36f, 0.45f, 1}, {0.75f, 0.25f, 0.5f, 1}, {0.85f, 0.3f, 0.25f, 1}, 5},
            // 13-15: the violet deep
            {{-0.6f, 0.6f, -0.5f}, {0.92f, 0.88f, 1.0f, 1}, 2.2f, {0.3f, 0.26f, 0.4f, 1}, {0.75f, 0.5f, 1.0f, 1},
             {0.52f, 0.4f, 0.64f, 1}, {0.44f, 0.38f, 0.66f, 1}, {0.6f, 0.25f, 0.95f, 1}, {0.3f, 0.2f, 0.8f, 1}, 5},
            {{0.7f, 0.3f, 0.6f}, {0.9f, 0.9f, 1.0f, 1}, 2.3f, {0.28f, 0.27f, 0.42f, 1}, {0.6f, 0.55f, 1.0f, 1},
             {0.46f, 0.42f, 0.66f, 1}, {0.54f, 0.38f, 0.6f, 1}, {0.45f, 0.3f, 0.95f, 1}, {0.75f, 0.3f, 0.75f, 1}, 2},
            {{-0.2f, 0.9f, -0.4f}, {0.95f, 0.9f, 1.0f, 1}, 2.2f, {0.29f, 0.25f, 0.4f, 1}, {0.85f, 0.45f, 1.0f, 1},
             {0.54f, 0.38f, 0.62f, 1}, {0.42f, 0.4f, 0.62f, 1}, {0.7f, 0.2f, 0.8f, 1}, {0.25f, 0.35f, 0.9f, 1}, 3},
            // 16-18: the pirate core, smoky red-black with hot highlights
            {{0.6f, 0.4f, -0.7f}, {1.0f, 0.8f, 0.65f, 1}, 2.5f, {0.27f, 0.22f, 0.24f, 1}, {1.0f, 0.4f, 0.2f, 1},
             {0.55f, 0.36f, 0.34f, 1}, {0.45f, 0.3f, 0.36f, 1}, {0.8f, 0.2f, 0.1f, 1}, {0.45f, 0.15f, 0.4f, 1}, 3},
            {{-0.7f, 0.5f, 0.5f}, {1.0f, 0.78f, 0.6f, 1}, 2.5f, {0.26f, 0.21f, 0.24f, 1}, {1.0f, 0.35f, 0.25f, 1},
             {0.58f, 0.34f, 0.3f, 1}, {0.5f, 0.32f, 0.42f, 1}, {0.9f, 0.3f, 0.1f, 1}, {0.6f, 0.1f, 0.3f, 1}, 1},
            {{0.2f, 0.8f, -0.6f}, {1.0f, 0.75f, 0.6f, 1}, 2.6f, {0.28f, 0.2f, 0.22f, 1}, {1.0f, 0.3f, 0.3f, 1},
             {0.62f, 0.32f, 0.3f, 1}, {0.52f, 0.28f, 0.46f, 1}, {0.95f, 0.25f, 0.15f, 1}, {0.7f, 0.15f, 0.6f, 1}, 3},
        };
        // clang-format on
        std::array<mission_look, mission_count> t{};
        // Row i belongs to mission i + 1. The row array has a fixed size of mission_count, so if
        // that count grows without new rows the last ones are filled with zeros and make() gets a
        // zero key_from, which it can't normalise.
        for (int i = 0; i < mission_count; ++i) t[static_cast<std::size_t>(i)] = make(rows[i]);
        return t;
    }();
    return table;
}

}  // namespace

// Missions count from 1 and the table from 0. The subscript itself is unchecked, so wrap_index is
// what has to keep the number within the table.
const mission_look& mission_art(int mission) {
    return looks()[static_cast<std::size_t>(detail::wrap_index(mission - 1, mission_count))];
}

const mission_look& menu_art() {
    // Kept apart from looks(), so asking for the menu look does not build the mission table. The
    // numbers pass through make() like any row: the ambient 0.3, 0.32, 0.44 becomes 0.405, 0.432,
    // 0.594.
    static const mission_look look = make({{0.55f, 0.5f, -0.65f},
                                           {1.0f, 0.96f, 0.9f, 1},
                                           2.4f,
                                           {0.3f, 0.32f, 0.44f, 1},
                                           {0.5f, 0.65f, 1.0f, 1},
                                           {0.45f, 0.46f, 0.62f, 1},
                                           {0.5f, 0.44f, 0.62f, 1},
                                           {0.3f, 0.35f, 0.9f, 1},
                                           {0.6f, 0.3f, 0.85f, 1},
                                           0});
    return look;
}

// Can be called again on the same holder: a lighting component that is already there is reused,
// not joined by a second one. The end tint, nebula colours and planet style are not used here.
engine::scene_lighting& apply_look(engine::scene_object& holder, const mission_look& look) {
    auto* lighting = holder.get_component<engine::scene_lighting>();
    if (!lighting) lighting = &holder.add_component<engine::scene_lighting>();
    // Replaces the settings as a whole, so changes made to the component earlier are lost; adjust
    // the returned component after this call, not before.
    lighting->settings = look.light;
    // The sky belongs to the world, not to the holder. Two holders in one world keep their own
    // lighting but share this sky, and the last look applied wins.
    holder.world().sky().set_float("_Exposure", look.sky_exposure);
    holder.world().sky().set_color("_Tint", look.sky_tint_start);
    return *lighting;
}

}  // namespace game::art
