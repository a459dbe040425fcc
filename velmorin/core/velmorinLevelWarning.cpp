// The warning of what a signal's level sets apart.
#include "velmorin/core/velmorinLevelWarning.h"

#include <algorithm>
#include <cmath>

#include "base/qvBase.h"
#include "velmorin/core/velmorinSignalLevel.h"

namespace {

// How far above b a lies, in dB (both positive; their ratio may lie beyond
// a double).
double decibelsAbove(double a, double b)
{
    // Subtracting the logarithms avoids forming the ratio, which could overflow. With a = 1 and b
    // = 0.01 the result is 40 dB.
    return 20.0 * (std::log10(a) - std::log10(b));
}

double secondsAt(long sample, double fs)
{
    return static_cast<double>(sample) / fs;
}

} // namespace

// Only reports: the reading is made here from the signal, which stays unchanged. At most one
// warning comes out, either for a signal no level serves or for its outliers.
void velmorin::level::warnOutliers(qvDVector x, double fs)
{
    // Written as a negation so that a NaN rate is turned away too; the rate divides in secondsAt.
    if (x == nullptr || x->length < 1 || !(fs > 0.0)) return;
    const Reading r = readingOf(x, fs);
    // Judged first and left with a return, so such a signal gets no message that samples were set
    // aside.
    if (r.levelless) {
        qvWarning("velmorin: %ld samples (%.1f %%) lie up to %.0f dB above the signal's level, too densely for any "
                  "level to serve it; it is analysed as it is\n",
                  r.apart, 100.0 * static_cast<double>(r.apart) / static_cast<double>(x->length),
                  decibelsAbove(r.loudest, r.level));
        return;
    }
    const long count = static_cast<long>(r.outliers.size());
    if (count == 0) return;
    double highest = 0.0;
    // Taken by magnitude, so a negative peak counts like a positive one and the logarithm gets no
    // negative value.
    for (const long i : r.outliers) highest = std::max(highest, std::abs(x->data[i]));
    const double above = decibelsAbove(highest, r.level);
    // Taking the ends as first and last relies on the outliers being listed in sample order.
    const long first = r.outliers.front(), last = r.outliers.back();
    if (count == 1) {
        qvWarning("velmorin: 1 sample lies %.0f dB above the signal's level, at %.3f s (sample %ld); it is set aside, "
                  "bridged from its neighbours\n",
                  above, secondsAt(first, fs), first);
        return;
    }
    qvWarning("velmorin: %ld samples lie up to %.0f dB above the signal's level, from %.3f s to %.3f s (samples %ld "
              "to %ld); they are set aside, bridged from their neighbours\n",
              count, above, secondsAt(first, fs), secondsAt(last, fs), first, last);
}
