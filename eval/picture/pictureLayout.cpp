// Panel places and axis steps.
#include <algorithm>
#include <cmath>
#include <utility>

#include "eval/picture/pictureLayout.h"

namespace velmorinpicture {

namespace {

// Margins for the title, the axis labels and the colour bars; the gap
// between the panels; the shares of the panels' height: the spectrogram
// half, the F0 strip and the aperiodicity a quarter each.
constexpr int marginLeft = 60, marginRight = 84, marginTop = 30, marginBottom = 44;
constexpr int panelGap = 12;
constexpr double spectrogramShare = 0.5, f0Share = 0.25;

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
    const int panelsHeight = height - marginTop - marginBottom - 2 * panelGap;
    const int upper = static_cast<int>(std::lround(spectrogramShare * panelsHeight));
    const int middle = static_cast<int>(std::lround(f0Share * panelsHeight));
    l.spectrogram = {marginLeft, marginTop, panelWidth, upper};
    l.f0 = {marginLeft, l.spectrogram.bottom() + panelGap, panelWidth, middle};
    l.aperiodicity = {marginLeft, l.f0.bottom() + panelGap, panelWidth, panelsHeight - upper - middle};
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

double f0HeightAt(const Rect &strip, double f, double low, double high)
{
    return strip.bottom() - strip.height * std::log(f / low) / std::log(high / low);
}

int f0RowAt(const Rect &strip, double f, double low, double high)
{
    return heldCell(f0HeightAt(strip, f, low, high), strip.y, strip.height);
}

std::vector<double> logTicks(double low, double high, int rows, int minGap)
{
    if (!(low > 0.0) || !(high > low) || !std::isfinite(high) || rows < 1) return {};
    // Each series with the smallest ratio of neighbours (the last to ten
    // times the first included).
    static const std::vector<std::pair<std::vector<double>, double>> series = {
        {{1.0, 1.5, 2.0, 3.0, 4.0, 5.0, 6.0, 8.0}, 1.2},
        {{1.0, 2.0, 3.0, 5.0}, 1.5},
        {{1.0, 2.0, 5.0}, 2.0},
        {{1.0}, 10.0},
    };
    const double rowsPerUnit = rows / std::log(high / low);
    const auto chosen = std::find_if(series.begin(), series.end(),
                                     [&](const auto &s) { return rowsPerUnit * std::log(s.second) >= minGap; });
    const std::vector<double> &steps = chosen != series.end() ? chosen->first : series.back().first;
    std::vector<double> at;
    for (double decade = std::pow(10.0, std::floor(std::log10(low))); decade <= high; decade *= 10.0) {
        for (double m : steps) {
            const double f = m * decade;
            // The ends count when a tick meets them but for rounding.
            if (f >= low * (1.0 - 1e-9) && f <= high * (1.0 + 1e-9)) at.push_back(f);
        }
    }
    return at;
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
