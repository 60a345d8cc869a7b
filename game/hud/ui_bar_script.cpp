/*
 * Eases a displayed fraction towards a requested one and draws the bar from it. UpdateValue stores
 * the target and raises StartAnimate; on_frame then works in a fixed order: direction of the
 * change, end points of the filler, easing, gradient colours, criteria rules, pulse rules, labels.
 * The rules come after the gradient colours so that their own colours are not overwritten in the
 * same frame. StartAnimate lasts for one frame, so each update can start a pulse only once.
 */
#include "game/hud/ui_bar_script.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/portable_math.h"
#include "engine/core/world.h"

namespace game {

namespace {

using engine::pi;

// x × 100 to the nearest integer, ties to the even one (12.5 gives 12, 13.5 gives 14).
float percent_rounded(float x) {
    // Ties go to even only in the default floating-point rounding mode, which nearbyint follows.
    return std::nearbyint(x * 100.0f);
}
// The value in hundredths, as the rules see it.
float hundredths(float x) {
    return percent_rounded(x) / 100.0f;
}

engine::image* image_of(const engine::object_ref& o) {
    return o ? o->get_component<engine::image>() : nullptr;
}
engine::text_label* text_of(const engine::object_ref& o) {
    return o ? o->get_component<engine::text_label>() : nullptr;
}

// The two enums are separate types, so they are matched by case. NA matches no rule: an update
// that leaves the rounded percentage unchanged starts no pulse.
bool same_direction(UpdateAnimationRule::Categories rule, UIBarScript::Categories bar) {
    switch (bar) {
        case UIBarScript::Categories::increase:
            return rule == UpdateAnimationRule::Categories::increase;
        case UIBarScript::Categories::decrease:
            return rule == UpdateAnimationRule::Categories::decrease;
        case UIBarScript::Categories::NA:
            return false;
    }
    return false;
}

}  // namespace

// --- CriteriaRule ----------------------------------------------------------------------

bool CriteriaRule::isImage() const {
    return image_of(Object) != nullptr;
}

void CriteriaRule::Use(float CurrentValue) {
    if (!Object) return;
    // Captured before the range test and before this rule first writes the scale, so a size in
    // mid-pulse is not taken for the resting size.
    if (!DefaultSizeSet) {
        DefaultSize = Object->transform().local_scale;
        DefaultSizeSet = true;
    }
    if (CurrentValue < Min || CurrentValue > Max) return;

    engine::image* img = image_of(Object);
    engine::text_label* txt = img ? nullptr : text_of(Object);
    if (!img && !txt) return;

    // Half of each period is the bump, the other half (negative sine) clamps to rest.
    const float t =
        static_cast<float>(engine::portable::sin(Object->world().game_time() * static_cast<double>(Speed)));
    // The phase comes from the world's clock, so rules of equal Speed pulse in step. A Speed of
    // 3.14 gives a period of about 2 s: 1 s of bump, 1 s of rest.
    if (ChangeSize) Object->transform().local_scale = engine::lerp(DefaultSize, AltSize, t);
    if (ChangeColor) {
        const engine::color c = engine::lerp(DefaultColor, AltColor, t);
        if (img)
            img->color = c;
        else
            txt->color = c;
    }
}

// --- UpdateAnimationRule ---------------------------------------------------------------

void UpdateAnimationRule::Use() {
    if (!Object) return;
    engine::image* img = image_of(Object);
    engine::text_label* txt = text_of(Object);
    auto& scale = Object->transform().local_scale;

    if (!StartAnimation) {
        // Idle: follow the object's rest state so the next pulse starts from it.
        if (img) {
            DefaultSize = scale;
            DefaultColor = img->color;
        }
        if (txt) {
            DefaultSize = scale;
            DefaultColor = txt->color;
        }
        return;
    }

    // Over 0 … π the sine rises from 0 to 1 and returns to 0, which makes one swell and back.
    const float t = engine::portable::sin(AnimateValue);
    if (img) {
        if (ChangeSize) scale = engine::lerp(DefaultSize, AltSize, t);
        if (ChangeColor) img->color = engine::lerp(DefaultColor, AltColor, t);
    }
    if (txt) {
        if (ChangeSize) scale = engine::lerp(DefaultSize, AltSize, t);
        if (ChangeColor) txt->color = engine::lerp(DefaultColor, AltColor, t);
    }

    // Tested after drawing: the frame that reaches π still writes the rest state, and only then
    // does the idle branch start capturing defaults again.
    if (AnimateValue >= pi) {
        AnimateValue = 0.0f;
        StartAnimation = false;
    } else {
        AnimateValue += Object->world().delta_time() * Speed;
    }
}

// --- UIBarScript -----------------------------------------------------------------------

void UIBarScript::on_create() {
    locate_parts();
}

void UIBarScript::locate_parts() {
    // UpdateValue may need RatioTxt before on_create has run, so whichever comes first does the
    // search. A child missing at that moment is not looked for again.
    if (parts_located) return;
    parts_located = true;
    const auto& root = transform();
    Mask = root.find_child("Mask");
    if (Mask) Filler = Mask->transform().find_child("Filler");
    PercentTxt = root.find_child("PercentTxt");
    RatioTxt = root.find_child("RatioTxt");
}

void UIBarScript::UpdateValue(float Percent) {
    NewValue = Percent;
    DisplayRatioTxt = false;
    StartAnimate = true;
}

void UIBarScript::UpdateValue(int HP, int MaxHP) {
    locate_parts();
    if (auto* label = text_of(RatioTxt)) label->text = std::to_string(HP) + "/" + std::to_string(MaxHP);
    StartAnimate = true;
    // No maximum to measure against: the bar empties instead of dividing by zero.
    NewValue = MaxHP > 0 ? static_cast<float>(HP) / static_cast<float>(MaxHP) : 0.0f;
}

void UIBarScript::on_frame() {
    // Changes smaller than the hundredths the bar shows count as no change.
    if (percent_rounded(Value) == percent_rounded(NewValue))
        UpdateCategory = Categories::NA;
    else if (Value > NewValue)
        UpdateCategory = Categories::decrease;
    else if (Value < NewValue)
        UpdateCategory = Categories::increase;

    // Read anew each frame, so the filler follows a mask that moves or changes size. With the mask
    // at x = 300, 200 wide and MaskOffset 10, the empty position is x = 110 and the full one 300;
    // a Value of 0.5 puts the filler at 205.
    if (Mask) {
        const engine::vec3 p = Mask->transform().position();
        const auto* mask_rect = Mask->get_component<engine::rect_transform>();
        const engine::vec2 size = mask_rect ? mask_rect->screen_rect().size() : engine::vec2(0.0f);
        Mask1 = p;
        Mask0 = FillStyle == FillStyles::horizontal ? engine::vec3(p.x - size.x + MaskOffset, p.y, p.z)
                                                    : engine::vec3(p.x, p.y - size.y + MaskOffset, p.z);
    }

    // At Speed 10 and a 0.02 s frame the factor is 0.2, so 0.5 heading for 1.0 becomes 0.6. The
    // cap at 1 keeps a long frame from overshooting. The direction must be found before this step,
    // since a factor of 1 lands on NewValue and would leave no difference to compare.
    const float factor = std::min(Speed * world().delta_time(), 1.0f);
    Value = std::clamp(engine::lerp(Value, NewValue, factor), 0.0f, 1.0f);

    if (Filler && Mask) Filler->transform().set_position(engine::lerp(Mask0, Mask1, Value));

    const engine::color fill_color = HPColor.evaluate(Value);
    const engine::color text_color = TextColor.evaluate(Value);
    if (auto* img = image_of(Filler)) img->color = fill_color;
    if (auto* label = text_of(PercentTxt)) label->color = text_color;
    if (auto* label = text_of(RatioTxt)) label->color = text_color;

    // Rules compare the rounded value: 0.296 counts as 0.3 and so meets a Min of 0.3.
    const float shown = hundredths(Value);
    for (CriteriaRule& rule : CriteriaRules) {
        rule.DefaultColor = rule.isImage() ? fill_color : text_color;
        rule.Use(shown);
    }

    for (UpdateAnimationRule& rule : UpdateAnimationRules) {
        // A rule already pulsing keeps its phase, so a second update in the same direction does
        // not restart it.
        if (StartAnimate && same_direction(rule.Category, UpdateCategory)) rule.StartAnimation = true;
        rule.Use();
    }

    StartAnimate = false;
    if (PercentTxt) PercentTxt->set_active(DisplayPercentTxt);
    if (RatioTxt) RatioTxt->set_active(DisplayRatioTxt);
    if (auto* label = text_of(PercentTxt))
        label->text = std::to_string(static_cast<int>(percent_rounded(Value))) + "%";
}

}  // namespace game
