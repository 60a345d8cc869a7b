// An animated status bar on the screen overlay: a filler that eases towards each new
// fraction between 0 and 1. The player ship's health bar is one; the ship drives it
// with UpdateValue and its health fraction.
#pragma once
#include "engine/core/object.h"

namespace game {

class UIBarScript final : public engine::component {
public:
    enum class FillStyles { horizontal = 0, vertical = 1 };
    enum class Categories { increase = 0, decrease = 1, NA = 2 };

    // Set by the scene.
    FillStyles FillStyle = FillStyles::horizontal;
    float MaskOffset = 0.0f;
    float Speed = 10.0f;  // rate at which the shown value approaches the new one, per second
    bool DisplayPercentTxt = false;
    bool DisplayRatioTxt = false;

    // Written by callers, directly or through UpdateValue.
    float NewValue = 0.5f;
    bool StartAnimate = false;
    Categories UpdateCategory = Categories::decrease;

    // A fraction from 0 to 1 (not a percentage); hides the ratio label.
    void UpdateValue(float Percent);
    // An amount out of a maximum; a maximum of 0 shows an empty bar.
    void UpdateValue(int HP, int MaxHP);

    // The fraction shown now, always within 0 to 1.
    float shown_value() const { return Value; }

private:
    void on_frame() override;

    float Value = 0.5f;
};

}  // namespace game
