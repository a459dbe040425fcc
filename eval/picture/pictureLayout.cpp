// Panel places and axis steps.
#include <algorithm>
#include <cmath>

#include "eval/picture/pictureLayout.h"

namespace velmorinpicture {

namespace {

// Margins for the title, the axis labels and the colour bars; the gap
// between the panels; the spectrogram's share of the panels' height.
constexpr int marginLeft = 60, marginRight = 84, marginTop = 30, marginBottom = 44;
constexpr int panelGap = 12;
constexpr double spectrogramShare = 0.7;

int heldCell(double coordinate, int first, int count)
{
    if (!(coordinate >= first)) return first; // also not a number
    return static_cast<int>(std::min(std::floor(coordinate), static_cast<double>(first + count - 1)));
}

} // namespace

Layout layoutFor(int width, int height)
{
    Layout l;
    l.width = width;
    l.height = height;
    const int panelWidth = width - marginLeft - marginRight;
    const int panelsHeight = height - marginTop - marginBottom - panelGap;
    const int upper = static_cast<int>(std::lround(spectrogramShare * panelsHeight));
    l.spectrogram = {marginLeft, marginTop, panelWidth, upper};
    l.aperiodicity = {marginLeft, marginTop + upper + panelGap, panelWidth, panelsHeight - upper};
    return l;
}

double heightAt(const Rect &panel, double f, double nyquist)
{
    return panel.bottom() - panel.height * f / nyquist;
}

int rowAt(const Rect &panel, double f, double nyquist)
{
    return heldCell(heightAt(panel, f, nyquist), panel.y, panel.height);
}

int columnAt(const Rect &panel, double t, double seconds)
{
    return heldCell(panel.x + panel.width * t / seconds, panel.x, panel.width);
}

std::vector<double> ticks(double extent, int maxCount)
{
    if (!(extent > 0.0) || !std::isfinite(extent)) return {0.0};
    const double rough = extent / std::max(maxCount, 1);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10.0 * power;
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * power >= rough) {
            step = m * power;
            break;
        }
    }
    std::vector<double> at;
    // The extent itself counts when a step meets it but for rounding.
    for (long k = 0; k * step <= extent * (1.0 + 1e-9); k++) at.push_back(static_cast<double>(k) * step);
    return at;
}

} // namespace velmorinpicture
