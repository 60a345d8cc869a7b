// The HUD's colours that carry meaning: friend and foe labels, the crosshair locked and
// free, and the three health categories of the health bar. The designed palette is the
// game's own look; the three colour-blind palettes keep every such pair far apart for
// players with deuteranopia, protanopia or tritanopia. The HUD reads the palette the
// player chose ("hud_palette") through palette_for.
#pragma once
#include "engine/core/math.h"
#include "engine/widgets/widgets.h"
#include "game/core/player_options.h"

namespace game {

struct hud_palette {
    engine::color friendly;     // way points and other labels of the player's side
    engine::color hostile;      // pirate (boss) labels
    engine::color locked;       // crosshair over a pirate (the crosshair adds its own alpha)
    engine::color unlocked;     // crosshair with nothing locked
    engine::color health_low;   // health bar, empty end
    engine::color health_mid;   // health bar, middle
    engine::color health_high;  // health bar, full
};

const hud_palette& palette_for(colour_blind_mode mode);

// The health bar's filler gradient in a palette: low at 0, mid at 0.45, high at 1, with the
// bar's alpha.
engine::gradient health_gradient(const hud_palette& p, float alpha);

}  // namespace game
