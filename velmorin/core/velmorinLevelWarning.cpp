// The warnings of a signal whose level leaves part of it behind.
#include "velmorin/core/velmorinLevelWarning.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/qvBase.h"
#include "velmorin/core/velmorinSignalLevel.h"

namespace {

using velmorin::level::apartRatio;
using velmorin::level::BlockPeaks;
using velmorin::level::OutlierFreeSamples;

constexpr double partSeconds = 0.25;
constexpr double signalOverMedian = 1.5;

// How far above b a lies, in dB (both positive; their ratio may lie beyond
// a double).
double decibelsAbove(double a, double b)
{
    return 20.0 * (std::log10(a) - std::log10(b));
}

double secondsAt(long sample, double fs)
{
    return static_cast<double>(sample) / fs;
}

// A stretch of blocks, first .. last.
struct Stretch {
    long first = 0, last = -1;
    long blocks() const { return last - first + 1; }
};

// The level of the blocks of a stretch when they hold a signal of their
// own; 0 otherwise.
double ownLevel(const std::vector<double> &peaks, Stretch s)
{
    std::vector<double> run(peaks.begin() + s.first, peaks.begin() + s.last + 1);
    const double level = velmorin::level::levelOf(run);
    const auto middle = run.begin() + static_cast<long>(run.size() / 2);
    std::nth_element(run.begin(), middle, run.end());
    return level > 0.0 && level >= signalOverMedian * *middle ? level : 0.0;
}

void warnOutliers(const velmorin::level::Reading &r, double fs)
{
    const double above = decibelsAbove(r.loudest, r.level);
    if (r.outliers == 1) {
        qvWarning("velmorin: 1 sample lies %.0f dB above the signal's level, at %.3f s (sample %ld); it is taken as "
                  "silence\n",
                  above, secondsAt(r.first, fs), r.first);
        return;
    }
    qvWarning("velmorin: %ld samples lie up to %.0f dB above the signal's level, from %.3f s to %.3f s (samples %ld "
              "to %ld); they are taken as silence\n",
              r.outliers, above, secondsAt(r.first, fs), secondsAt(r.last, fs), r.first, r.last);
}

// The longest stretch of blocks below quiet that lasts partSeconds or more
// and holds a signal of its own, with that signal's level; none (level 0)
// when there is no such stretch.
Stretch farPart(const BlockPeaks &blocks, double quiet, double fs, double *level)
{
    const auto &peaks = blocks.peaks;
    const long count = static_cast<long>(peaks.size());
    const double shortest = partSeconds * fs;
    Stretch best;
    *level = 0.0;
    for (long i = 0; i < count;) {
        if (peaks[static_cast<size_t>(i)] >= quiet) {
            i++;
            continue;
        }
        Stretch s{i, i};
        while (s.last + 1 < count && peaks[static_cast<size_t>(s.last + 1)] < quiet) s.last++;
        i = s.last + 1;
        if (s.blocks() <= best.blocks() || static_cast<double>(s.blocks() * blocks.length) < shortest) continue;
        const double own = ownLevel(peaks, s);
        if (own > 0.0) {
            best = s;
            *level = own;
        }
    }
    return best;
}

} // namespace

void velmorin::level::warnApartLevels(qvDVector x, double fs)
{
    if (x == nullptr || x->length < 1 || !(fs > 0.0)) return;
    const Reading r = readingOf(x, fs);
    if (r.outliers > 0) warnOutliers(r, fs);

    // The blocks as the engines read them, outliers silenced.
    const OutlierFreeSamples heard(x, fs);
    if (heard.samples() == nullptr) return;
    const BlockPeaks blocks(heard.samples()->data, x->length, fs);
    const double level = velmorin::level::levelOf(blocks.peaks);
    if (!(level > 0.0)) return;
    const double quiet = level / apartRatio;
    double partLevel = 0.0;
    const Stretch part = farPart(blocks, quiet, fs, &partLevel);
    if (!(partLevel > 0.0)) return;

    // The stretch that sets the level: the blocks around the one at the
    // level, down to the quiet ones.
    const auto &peaks = blocks.peaks;
    const long count = static_cast<long>(peaks.size());
    Stretch loud;
    loud.first = loud.last = std::find(peaks.begin(), peaks.end(), level) - peaks.begin();
    while (loud.first > 0 && peaks[static_cast<size_t>(loud.first - 1)] >= quiet) loud.first--;
    while (loud.last + 1 < count && peaks[static_cast<size_t>(loud.last + 1)] >= quiet) loud.last++;

    const long n = x->length;
    const long partFirst = blocks.firstSample(part.first), partLast = blocks.lastSample(part.last, n);
    const long loudFirst = blocks.firstSample(loud.first), loudLast = blocks.lastSample(loud.last, n);
    qvWarning("velmorin: samples %ld to %ld (%.3f s to %.3f s) lie %.0f dB below the level set by samples %ld to %ld "
              "(%.3f s to %.3f s); the analysis may take them for silence\n",
              partFirst, partLast, secondsAt(partFirst, fs), secondsAt(partLast + 1, fs),
              decibelsAbove(level, partLevel), loudFirst, loudLast, secondsAt(loudFirst, fs),
              secondsAt(loudLast + 1, fs));
}
