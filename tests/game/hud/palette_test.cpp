// The colour-blind HUD palettes, checked by computation: every HUD colour pair that carries
// meaning is passed through a simulation of the deficiency (Machado, Oliveira and Fernandes
// 2009, severity 1, on linear sRGB) and must stay at a CIEDE2000 distance of 20 or more.
#include "game/hud/hud_palette.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace {

using mat3 = std::array<std::array<double, 3>, 3>;
using triple = std::array<double, 3>;

// Stands for normal vision: colours pass through unchanged, so the same distance code serves both
// kinds of viewer.
constexpr mat3 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
// In these three matrices each row adds up to 1 within rounding, so greys and white come out
// unchanged and only coloured light is shifted. They apply to linear light, not to stored sRGB
// values.
constexpr mat3 deuteranopia{
    {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
constexpr mat3 protanopia{
    {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
constexpr mat3 tritanopia{
    {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}};

// Undoes the sRGB transfer curve for a channel from 0 to 1; 0.5 becomes about 0.214. The straight
// piece near black joins the power curve at 0.04045.
double linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// What a viewer with the deficiency sees, in linear sRGB.
triple simulate(const engine::color& c, const mat3& m) {
    // Alpha is left out: the distance is between the pure colours, not what they look like over a
    // background.
    const triple l{linear(c.r), linear(c.g), linear(c.b)};
    triple out{};
    // The matrices can leave the displayable range, so the result is clamped: pure green under
    // protanopia gives a red of 1.052583, which becomes 1, and under tritanopia -0.076749, which
    // becomes 0.
    for (int i = 0; i < 3; ++i)
        out[i] = std::clamp(m[i][0] * l[0] + m[i][1] * l[1] + m[i][2] * l[2], 0.0, 1.0);
    return out;
}

// Linear sRGB to CIELAB under D65.
triple to_lab(const triple& rgb) {
    const double x = 0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2];
    const double y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
    const double z = 0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2];
    // The cube root is too steep near zero, so dark values use a straight line. The two meet at
    // 216 / 24389, where both give 24 / 116.
    auto f = [](double t) {
        return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    };
    // Divides by the white point; y needs no division because its row adds up to 1. White
    // therefore gives 1 for all three, hence L = 100 and a = b = 0.
    const double fx = f(x / 0.95047), fy = f(y), fz = f(z / 1.08883);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double deg(double r) {
    return r * 180.0 / std::numbers::pi;
}
double rad(double d) {
    return d * std::numbers::pi / 180.0;
}

// Returns the CIEDE2000 difference with the three weighting factors at 1. Lightness, chroma and
// hue differences are each scaled to how sensitive the eye is around the mean colour, then
// combined. The order of the two colours does not change the result.
double ciede2000(const triple& lab1, const triple& lab2) {
    const auto [l1, a1, b1] = lab1;
    const auto [l2, a2, b2] = lab2;
    const double c_bar = (std::hypot(a1, b1) + std::hypot(a2, b2)) / 2.0;
    const double c7 = std::pow(c_bar, 7.0);
    // Stretches the a axis for colours near grey: g is 0.5 at zero chroma and falls towards 0 for
    // strong colours. The 25^7 term also keeps the division defined when both colours are grey.
    const double g = 0.5 * (1.0 - std::sqrt(c7 / (c7 + std::pow(25.0, 7.0))));
    const double a1p = (1.0 + g) * a1, a2p = (1.0 + g) * a2;
    const double c1p = std::hypot(a1p, b1), c2p = std::hypot(a2p, b2);
    auto hue = [](double b, double a) {
        // A grey has no hue; 0 is a neutral choice that lets the mean hue below reduce to the
        // other colour's hue.
        if (a == 0.0 && b == 0.0) return 0.0;
        const double h = deg(std::atan2(b, a));
        return h < 0.0 ? h + 360.0 : h;
    };
    const double h1p = hue(b1, a1p), h2p = hue(b2, a2p);
    const double dl = l2 - l1, dc = c2p - c1p;
    double dh = 0.0;
    // Takes the short way round the circle: hues 350 and 10 differ by -340, which becomes 20. If
    // either colour is grey the hue difference stays 0.
    if (c1p * c2p != 0.0) {
        dh = h2p - h1p;
        if (dh > 180.0) dh -= 360.0;
        if (dh < -180.0) dh += 360.0;
    }
    const double d_big_h = 2.0 * std::sqrt(c1p * c2p) * std::sin(rad(dh / 2.0));
    const double l_bar = (l1 + l2) / 2.0, cp_bar = (c1p + c2p) / 2.0;
    // With a grey on one side its hue is 0, so the plain sum is already the other colour's hue and
    // must not be halved.
    double h_bar = h1p + h2p;
    if (c1p * c2p != 0.0) {
        // Averages across the 0/360 seam when the hues are more than 180 apart: 300 and 20 give
        // (320 + 360) / 2 = 340, not 160.
        if (std::abs(h1p - h2p) <= 180.0)
            h_bar = (h1p + h2p) / 2.0;
        else
            h_bar = h1p + h2p < 360.0 ? (h1p + h2p + 360.0) / 2.0 : (h1p + h2p - 360.0) / 2.0;
    }
    const double t = 1.0 - 0.17 * std::cos(rad(h_bar - 30.0)) + 0.24 * std::cos(rad(2.0 * h_bar)) +
                     0.32 * std::cos(rad(3.0 * h_bar + 6.0)) - 0.20 * std::cos(rad(4.0 * h_bar - 63.0));
    // Peaks at hue 275, in the blues, and fades quickly on either side; through rt it couples the
    // chroma and hue terms there.
    const double d_theta = 30.0 * std::exp(-std::pow((h_bar - 275.0) / 25.0, 2.0));
    const double cp7 = std::pow(cp_bar, 7.0);
    const double rc = 2.0 * std::sqrt(cp7 / (cp7 + std::pow(25.0, 7.0)));
    // Is 1 at mid lightness and grows towards black and white, so the same lightness step counts
    // for less at the extremes.
    const double sl =
        1.0 + 0.015 * std::pow(l_bar - 50.0, 2.0) / std::sqrt(20.0 + std::pow(l_bar - 50.0, 2.0));
    const double sc = 1.0 + 0.045 * cp_bar;
    const double sh = 1.0 + 0.015 * cp_bar * t;
    const double rt = -std::sin(rad(2.0 * d_theta)) * rc;
    return std::sqrt(std::pow(dl / sl, 2.0) + std::pow(dc / sc, 2.0) + std::pow(d_big_h / sh, 2.0) +
                     rt * (dc / sc) * (d_big_h / sh));
}

double seen_distance(const engine::color& a, const engine::color& b, const mat3& m) {
    return ciede2000(to_lab(simulate(a, m)), to_lab(simulate(b, m)));
}

// Holds pointers to members, not colours, so one table of pairs can be applied to whichever
// palette is being checked.
struct meaning_pair {
    const char* name;
    engine::color game::hud_palette::*first;
    engine::color game::hud_palette::*second;
};
constexpr meaning_pair meaning_pairs[] = {
    {"friend/foe", &game::hud_palette::friendly, &game::hud_palette::hostile},
    {"locked/unlocked", &game::hud_palette::locked, &game::hud_palette::unlocked},
    {"health low/mid", &game::hud_palette::health_low, &game::hud_palette::health_mid},
    {"health mid/high", &game::hud_palette::health_mid, &game::hud_palette::health_high},
    {"health low/high", &game::hud_palette::health_low, &game::hud_palette::health_high},
};

// Ties a palette to the matrix of the viewer it is meant for; a mismatched row would test a
// palette against the wrong deficiency.
struct deficiency {
    const char* name;
    game::colour_blind_mode mode;
    const mat3* matrix;
};
constexpr deficiency deficiencies[] = {
    {"deuteranopia", game::colour_blind_mode::deuteranopia, &deuteranopia},
    {"protanopia", game::colour_blind_mode::protanopia, &protanopia},
    {"tritanopia", game::colour_blind_mode::tritanopia, &tritanopia},
};

constexpr double required_distance = 20.0;

// Published CIEDE2000 test pairs (Sharma, Wu and Dalal), so the distance is the real one.
TEST(HudPalette, ColourDistanceMatchesPublishedValues) {
    struct lab_case {
        triple a, b;
        double expected;
    };
    // The pairs reach different branches. The first lies in the blues, where the rotation term
    // matters, and the second has a pure grey. In the fourth, hues 0 and 270 wrap to a difference
    // of -90 and a mean of 315.
    const lab_case cases[] = {
        {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
        {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
        {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
        {{50.0, 2.5, 0.0}, {50.0, 0.0, -2.5}, 4.3065},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    };
    for (const auto& c : cases) EXPECT_NEAR(ciede2000(c.a, c.b), c.expected, 1e-4);
    // White to black in Lab is 100 units of lightness.
    EXPECT_NEAR(to_lab({1, 1, 1})[0], 100.0, 1e-3);
}

TEST(HudPalette, EachColourBlindPaletteKeepsEveryMeaningfulPairApartForItsViewer) {
    for (const auto& d : deficiencies) {
        // A palette is held to its own viewer and to normal vision, not to the other two
        // deficiencies.
        const game::hud_palette& p = game::palette_for(d.mode);
        for (const auto& pair : meaning_pairs) {
            const double seen = seen_distance(p.*pair.first, p.*pair.second, *d.matrix);
            EXPECT_GE(seen, required_distance) << d.name << " palette, " << pair.name;
            // The palettes are for everyone at the table: normal vision must tell them apart too.
            EXPECT_GE(seen_distance(p.*pair.first, p.*pair.second, identity), required_distance)
                << d.name << " palette with normal vision, " << pair.name;
        }
    }
}

// The check has teeth: the designed red/green crosshair and green/amber health are what
// these players cannot tell apart, which is why the palettes exist.
TEST(HudPalette, TheDesignedPaletteFailsForRedGreenDeficiencies) {
    const game::hud_palette& designed = game::palette_for(game::colour_blind_mode::none);
    EXPECT_LT(seen_distance(designed.locked, designed.unlocked, deuteranopia), required_distance);
    EXPECT_LT(seen_distance(designed.health_mid, designed.health_high, protanopia), required_distance);
    // The same red and green pass with the identity matrix, so the low distance above comes from
    // the simulated deficiency and not from the colours being close to begin with.
    EXPECT_GE(seen_distance(designed.locked, designed.unlocked, identity), required_distance);
}

TEST(HudPalette, TheDesignedPaletteIsTheHudAsItWas) {
    const game::hud_palette& p = game::palette_for(game::colour_blind_mode::none);
    EXPECT_EQ(p.locked, (engine::color{1, 0, 0, 1}));
    EXPECT_EQ(p.unlocked, (engine::color{0, 1, 0, 1}));
    // The second argument sets the gradient's alpha, so both ends carry 0.95.
    const engine::gradient g = game::health_gradient(p, 0.95f);
    EXPECT_EQ(g.evaluate(0.0f), (engine::color{0.9f, 0.12f, 0.08f, 0.95f}));
    EXPECT_EQ(g.evaluate(1.0f), (engine::color{0.2f, 0.9f, 0.45f, 0.95f}));
}

}  // namespace
