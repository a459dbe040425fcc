// Normalisation of a wave by its active level: the mean power of the blocks
// that carry sound, so that pauses do not lower the measure.
#include <cmath>
#include <vector>

#include "base/qvBase.h"
#include "velmorin/velmorinSynth.h"

qvBool velmorinNormalizeActiveLevel(qvDVector wave, double block, double level, double fs)
{
    const double blockLength = qvRound(block / 1000.0 * fs);
    if (wave == nullptr || wave->length < 1 || !(level > 0.0) || !std::isfinite(level) || !(blockLength >= 1.0) ||
        !std::isfinite(blockLength)) {
        return QV_FALSE;
    }
    // Every block, the last and partial one too, is divided by the full
    // block length; an exact zero counts as a faint sample, so that digital
    // silence has a level.
    std::vector<double> powers;
    double sum = 0.0, filled = 0.0;
    for (long i = 0; i < wave->length; i++) {
        const double square = wave->data[i] * wave->data[i];
        sum += square == 0.0 ? 1e-6 : square;
        if (++filled == blockLength || i == wave->length - 1) {
            powers.push_back(sum / blockLength);
            sum = 0.0;
            filled = 0.0;
        }
    }
    double mean = 0.0;
    for (double p : powers) mean += p;
    mean /= static_cast<double>(powers.size());
    const double threshold = mean / 30.0;
    double active = 0.0;
    long count = 0;
    for (double p : powers) {
        if (p > threshold) {
            active += p;
            count++;
        }
    }
    active /= static_cast<double>(count);
    const double gain = std::pow(10.0, (20.0 * std::log10(level) - 22.0 - 10.0 * std::log10(active)) / 20.0);
    for (long i = 0; i < wave->length; i++) wave->data[i] *= gain;
    return QV_TRUE;
}
