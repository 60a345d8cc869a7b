/*
 * Feeds pairs of whole numbers to the listed bars, and passes on typed values only when both
 * fields parse in full.
 */
#include "game/hud/control_bar.h"

#include <charconv>
#include <string>

#include "engine/core/world.h"
#include "engine/widgets/widgets.h"

namespace game {

ControlBar::ControlBar() {
    bind_call<ControlBar>("UpdateBar", &ControlBar::UpdateBar);
}

void ControlBar::on_start() {
    for (auto& bar : HPScriptList)
        if (bar) bar->UpdateValue(50, 100);
}

bool ControlBar::read_field(std::string_view child_name, int& value) {
    auto* field = transform().find_child(child_name);
    auto* label = field ? field->get_component<engine::text_label>() : nullptr;
    if (!label) {
        world().log().write("ControlBar: no input field \"" + std::string(child_name) + "\" on \"" +
                            object().name + "\"");
        return false;
    }
    const std::string& text = label->text;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes neither leading spaces nor a plus sign, and empty text is an error. With
    // "12a" it reads 12 and stops at the letter, so end differs from last and the field is
    // refused.
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) {
        world().log().write("ControlBar: field \"" + std::string(child_name) + "\" holds \"" + text +
                            "\", not a whole number; bars left as they are");
        return false;
    }
    return true;
}

void ControlBar::UpdateBar() {
    int hp = 0;
    int max_hp = 0;
    // Both fields are read before a bar is touched. A failure in "HP" skips "MaxHP", so one call
    // logs one line at the most.
    if (!read_field("HP", hp) || !read_field("MaxHP", max_hp)) return;
    for (auto& bar : HPScriptList)
        if (bar) bar->UpdateValue(hp, max_hp);
}

}  // namespace game
