#include "game/hud/hud_palette.h"

namespace game {

namespace {

// The designed look: what the HUD showed before the option existed.
constexpr hud_palette designed{
    {0.45f, 0.9f, 1.0f, 1.0f}, {1.0f, 0.55f, 0.2f, 1.0f},  {1.0f, 0.0f, 0.0f, 1.0f},
    {0.0f, 1.0f, 0.0f, 1.0f},  {0.9f, 0.12f, 0.08f, 1.0f}, {1.0f, 0.75f, 0.1f, 1.0f},
    {0.2f, 0.9f, 0.45f, 1.0f},
};
// Red-green deficiencies keep blue against orange, and health runs from dark brown over
// amber to light blue, so lightness tells the categories apart as well as hue.
constexpr hud_palette deuteranopia{
    {0.35f, 0.75f, 1.0f, 1.0f}, {1.0f, 0.6f, 0.0f, 1.0f},  {1.0f, 0.45f, 0.0f, 1.0f},
    {0.2f, 0.55f, 1.0f, 1.0f},  {0.55f, 0.1f, 0.0f, 1.0f}, {1.0f, 0.75f, 0.1f, 1.0f},
    {0.4f, 0.7f, 1.0f, 1.0f},
};
constexpr hud_palette protanopia{
    {0.35f, 0.75f, 1.0f, 1.0f}, {1.0f, 0.6f, 0.0f, 1.0f},  {1.0f, 0.55f, 0.0f, 1.0f},
    {0.2f, 0.55f, 1.0f, 1.0f},  {0.55f, 0.1f, 0.0f, 1.0f}, {1.0f, 0.8f, 0.1f, 1.0f},
    {0.4f, 0.7f, 1.0f, 1.0f},
};
// Blue-yellow deficiency keeps red against teal, health from dark red over pink to cyan.
constexpr hud_palette tritanopia{
    {0.2f, 0.85f, 0.85f, 1.0f}, {1.0f, 0.2f, 0.3f, 1.0f}, {1.0f, 0.15f, 0.25f, 1.0f},
    {0.2f, 0.85f, 0.85f, 1.0f}, {0.6f, 0.0f, 0.1f, 1.0f}, {1.0f, 0.55f, 0.6f, 1.0f},
    {0.3f, 0.95f, 0.95f, 1.0f},
};

}  // namespace

const hud_palette& palette_for(colour_blind_mode mode) {
    switch (mode) {
        case colour_blind_mode::deuteranopia:
            return deuteranopia;
        case colour_blind_mode::protanopia:
            return protanopia;
        case colour_blind_mode::tritanopia:
            return tritanopia;
        case colour_blind_mode::none:
            break;
    }
    return designed;
}

engine::gradient health_gradient(const hud_palette& p, float alpha) {
    return engine::gradient({{p.health_low, 0.0f}, {p.health_mid, 0.45f}, {p.health_high, 1.0f}},
                            {{alpha, 0.0f}});
}

}  // namespace game
