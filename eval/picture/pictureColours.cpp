// The colour map: a ramp of CIELAB lightness with a turning hue, made once
// into a table of sRGB pixels.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "eval/picture/pictureColours.h"

namespace velmorinpicture {

namespace {

constexpr int steps = 256;

// One sRGB channel (0 .. 255) of a linear value, held to the gamut.
unsigned long encode(double linear)
{
    const double c = std::clamp(linear, 0.0, 1.0);
    const double v = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    return static_cast<unsigned long>(std::lround(255.0 * v));
}

// The pixel of a CIELAB colour (D65 white).
unsigned long fromLab(double l, double a, double b)
{
    auto inverse = [](double t) {
        constexpr double delta = 6.0 / 29.0;
        return t > delta ? t * t * t : 3.0 * delta * delta * (t - 4.0 / 29.0);
    };
    const double fy = (l + 16.0) / 116.0;
    const double x = 0.95047 * inverse(fy + a / 500.0), y = inverse(fy), z = 1.08883 * inverse(fy - b / 200.0);
    const unsigned long red = encode(3.2404542 * x - 1.5371385 * y - 0.4985314 * z);
    const unsigned long green = encode(-0.9692660 * x + 1.8760108 * y + 0.0415560 * z);
    const unsigned long blue = encode(0.0556434 * x - 0.2040259 * y + 1.0572252 * z);
    return red | green << 8 | blue << 16;
}

const std::array<unsigned long, steps> &table()
{
    static const std::array<unsigned long, steps> colours = [] {
        std::array<unsigned long, steps> t{};
        for (int i = 0; i < steps; i++) {
            const double level = static_cast<double>(i) / (steps - 1);
            // Lightness 4 .. 96; the hue from 290 degrees (violet) round to
            // 100 (yellow); the colour fullest half-way, grey at the ends.
            const double lightness = 4.0 + 92.0 * level;
            const double hue = (290.0 + 170.0 * level) * std::numbers::pi / 180.0;
            const double chroma = 70.0 * std::sin(std::numbers::pi * level);
            t[static_cast<size_t>(i)] = fromLab(lightness, chroma * std::cos(hue), chroma * std::sin(hue));
        }
        return t;
    }();
    return colours;
}

} // namespace

unsigned long levelColour(double level)
{
    const double held = std::isnan(level) ? 0.0 : std::clamp(level, 0.0, 1.0);
    return table()[static_cast<size_t>(std::lround(held * (steps - 1)))];
}

} // namespace velmorinpicture
