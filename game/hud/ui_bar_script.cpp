#include "game/hud/ui_bar_script.h"

#include <algorithm>

#include "engine/core/world.h"

namespace game {

void UIBarScript::UpdateValue(float Percent) {
    NewValue = Percent;
    DisplayRatioTxt = false;
    StartAnimate = true;
}

void UIBarScript::UpdateValue(int HP, int MaxHP) {
    StartAnimate = true;
    NewValue = MaxHP != 0 ? static_cast<float>(HP) / static_cast<float>(MaxHP) : 0.0f;
}

void UIBarScript::on_frame() {
    if (Value > NewValue)
        UpdateCategory = Categories::decrease;
    else if (Value < NewValue)
        UpdateCategory = Categories::increase;
    else
        UpdateCategory = Categories::NA;
    const float t = std::min(Speed * world().delta_time(), 1.0f);
    Value = std::clamp(engine::lerp(Value, NewValue, t), 0.0f, 1.0f);
    StartAnimate = false;
}

}  // namespace game
