// An animated status bar on the screen overlay: a coloured filler slides inside a mask to
// show a fraction between 0 and 1, eases towards each new value, takes its colours from
// gradients, shows a percentage and a "current/maximum" label, and pulses other overlay
// objects by its rules. The player ship's health bar is one; the ship drives it with
// UpdateValue and its health fraction.
#pragma once
#include <vector>

#include "engine/core/object.h"
#include "engine/widgets/widgets.h"

namespace game {

// Pulses an overlay object (scale and/or colour) for as long as the bar's value lies in
// Min … Max; outside the range the object stays where the pulse left it.
class CriteriaRule {
public:
    engine::object_ref Object;  // must carry an image or a text
    bool ChangeSize = false;
    engine::vec3 DefaultSize{1.0f};  // captured from the object at the first use
    engine::vec3 AltSize{1.0f};
    bool ChangeColor = false;
    engine::color DefaultColor;  // written by the bar every frame
    engine::color AltColor;
    float Speed = 1.0f;  // radians per second
    float Min = 0.0f;    // inclusive
    float Max = 1.0f;    // inclusive

    bool isImage() const;
    void Use(float CurrentValue);

private:
    bool DefaultSizeSet = false;
};

// One swell-and-back pulse of an overlay object when the bar's value rises or falls.
class UpdateAnimationRule {
public:
    enum class Categories { increase = 0, decrease = 1 };

    engine::object_ref Object;  // with an image or a text
    Categories Category = Categories::decrease;
    bool ChangeSize = false;
    engine::vec3 AltSize{1.0f};
    bool ChangeColor = false;
    engine::color AltColor;
    bool StartAnimation = false;  // a pulse is running
    float Speed = 1.0f;           // phase rate, radians per second

    void Use();

    // Pulse phase in radians, 0 … π.
    float animate_value() const { return AnimateValue; }

private:
    engine::vec3 DefaultSize{1.0f};
    engine::color DefaultColor;
    float AnimateValue = 0.0f;
};

class UIBarScript final : public engine::component {
public:
    enum class FillStyles { horizontal = 0, vertical = 1 };
    enum class Categories { increase = 0, decrease = 1, NA = 2 };

    // Set by the scene.
    FillStyles FillStyle = FillStyles::horizontal;
    float MaskOffset = 0.0f;     // added to the empty position along the fill axis
    engine::gradient HPColor;    // filler colour by the shown value
    engine::gradient TextColor;  // colour of both labels by the shown value
    float Speed = 10.0f;         // rate at which the shown value approaches the new one, per second
    bool DisplayPercentTxt = false;
    bool DisplayRatioTxt = false;
    std::vector<CriteriaRule> CriteriaRules;
    std::vector<UpdateAnimationRule> UpdateAnimationRules;

    // Written by callers, directly or through UpdateValue.
    float NewValue = 0.5f;
    bool StartAnimate = false;  // consumed by the next frame
    Categories UpdateCategory = Categories::decrease;

    // A fraction from 0 to 1 (not a percentage); hides the ratio label.
    void UpdateValue(float Percent);
    // An amount out of a maximum, also written to the ratio label ("35/100"). A maximum
    // of 0 or less shows an empty bar.
    void UpdateValue(int HP, int MaxHP);

    // The fraction shown now, always within 0 to 1.
    float shown_value() const { return Value; }

private:
    void on_create() override;
    void on_frame() override;
    void locate_parts();

    engine::object_ref Filler;
    engine::object_ref Mask;
    engine::object_ref PercentTxt;
    engine::object_ref RatioTxt;
    engine::vec3 Mask0{0.0f};
    engine::vec3 Mask1{0.0f};
    float Value = 0.5f;
    bool parts_located = false;
};

}  // namespace game
