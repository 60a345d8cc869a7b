#include "game/hud/label_tracker.h"

#include <cmath>
#include <cstdio>

#include "engine/core/world.h"

namespace game {

namespace {

constexpr engine::color warning_color{1.0f, 0.0f, 0.0f, 1.0f};
constexpr float gravity_pull_distance = 60.0f;  // unscaled world units
constexpr float icon_margin = 10.0f;

}  // namespace

std::string format_label_distance(float d) {
    char buffer[64];
    if (d > 3.0f)
        std::snprintf(buffer, sizeof buffer, "%.0f", std::trunc(static_cast<double>(d)));
    else
        std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(d));
    return std::string(buffer) + " s";
}

label_tracker::label_tracker() {
    bind_call<label_tracker>("enable_disable_data", &label_tracker::enable_disable_data);
}

void label_tracker::on_start() {
    ship = world().find("ship");
    if (label_texts) {
        string_list.push_back(label_texts->text);
        list_colors.push_back(label_texts->color);
    }
}

void label_tracker::enable_disable_data() {
    display_data = !display_data;
}

void label_tracker::on_frame() {
    if (display_data)
        render_text_label();
    else
        un_render_text_label();
}

void label_tracker::un_render_text_label() {
    if (label_texts) label_texts->text.clear();
}

void label_tracker::render_text_label() {
    const engine::camera* cam = world().main_camera();
    // Nothing to place without a camera, a tracked object or a label.
    if (!cam || !Objects || !label_texts || string_list.empty()) return;

    const engine::vec2 screen = world().screen_size();
    const int W = static_cast<int>(screen.x);
    const int H = static_cast<int>(screen.y);
    const int o = label_pos_offset;
    const float left = static_cast<float>(o + 50);
    const float right = static_cast<float>(W - o - 20);
    // Whole pixels: the halves are integer halves, deliberately.
    const float half_w = static_cast<float>(W / 2);  // NOLINT(bugprone-integer-division)
    const float half_h = static_cast<float>(H / 2);  // NOLINT(bugprone-integer-division)

    const engine::vec3 projected = cam->world_to_screen(Objects->transform().position());
    float x = projected.x;
    float y = projected.y;
    if (x < 0) x = left;
    if (x > static_cast<float>(W)) x = right;
    if (y < 0) y = static_cast<float>(o);
    if (y > static_cast<float>(H)) y = static_cast<float>(H - o);

    // Behind the camera the projection is mirrored: the label jumps to the other side.
    // A point exactly at the middle stays (strict comparisons).
    if (projected.z < 0) {
        if (0 < x && x < half_w)
            x = right;
        else if (half_w < x && x < static_cast<float>(W))
            x = left;
    }

    // Without a player ship there is no distance to show; the label is only placed.
    if (check_list_if_calculate_warning && ship) {
        const float d =
            engine::distance(Objects->transform().position(), ship->transform().position()) * factor_distance;
        // Written into the label's own string, whose buffer stays from frame to frame.
        std::string& text = label_texts->text;
        text.assign(string_list.front());
        text += '\n';
        text += format_label_distance(d);
        if (show_planet_warning) {
            if (d < factor_distance * gravity_pull_distance) {
                text.assign("WARNING!\n GRAVITY PULL");
                label_texts->color = warning_color;
                if (warning_animator) warning_animator->set_bool("blink", true);
                x = half_w;
                y = half_h;
            } else {
                label_texts->color = list_colors.front();
                if (warning_animator) warning_animator->set_bool("blink", false);
            }
        }
    }

    label_texts->transform().set_position(engine::vec3(x, y, 1.0f));

    if (planet_images)
        planet_images->enabled = icon_margin < x && x < static_cast<float>(W) - icon_margin &&
                                 icon_margin < y && y < static_cast<float>(H) - icon_margin;
}

}  // namespace game
