// The level of a signal, and its outliers.
#include "velmorin/core/velmorinSignalLevel.h"

#include <cmath>
#include <functional>

#include "vector/vlock.h"

namespace {

// A block spans 10 ms; a signal's level is its fifth loudest block's peak.
constexpr double blockSeconds = 0.01;
constexpr long levelBlocks = 5;

} // namespace

double velmorin::level::largestMagnitude(const double *values, long count, double largest)
{
    for (long i = 0; i < count; i++) {
        const double magnitude = std::abs(values[i]);
        if (std::isfinite(magnitude)) largest = std::max(largest, magnitude);
    }
    return largest;
}

velmorin::level::BlockPeaks::BlockPeaks(const double *samples, long count, double fs)
{
    if (count < 1) return;
    const double span = fs > 0.0 ? std::round(fs * blockSeconds) : static_cast<double>(count);
    length = static_cast<long>(std::clamp(span, 1.0, static_cast<double>(count)));
    peaks.reserve(static_cast<size_t>((count + length - 1) / length));
    for (long first = 0; first < count; first += length) {
        peaks.push_back(largestMagnitude(samples + first, std::min(length, count - first), 0.0));
    }
}

double velmorin::level::levelOf(std::vector<double> peaks)
{
    if (static_cast<long>(peaks.size()) < levelBlocks) return 0.0;
    const auto fifth = peaks.begin() + (levelBlocks - 1);
    std::nth_element(peaks.begin(), fifth, peaks.end(), std::greater<>());
    return *fifth;
}

velmorin::level::Reading velmorin::level::readingOf(qvDVector x, double fs)
{
    Reading r;
    if (x == nullptr || x->length < 1) return r;
    // The samples may still lie with a vector plug-in.
    qv::pullForHost(x);
    BlockPeaks blocks(x->data, x->length, fs);
    r.loudest = *std::max_element(blocks.peaks.begin(), blocks.peaks.end());
    r.peak = r.loudest;
    r.level = levelOf(std::move(blocks.peaks));
    const double bound = r.level * apartRatio;
    if (!(r.level > 0.0) || r.loudest <= bound) return r;
    r.peak = 0.0;
    for (long i = 0; i < x->length; i++) {
        const double magnitude = std::abs(x->data[i]);
        if (!std::isfinite(magnitude)) continue;
        if (magnitude <= bound) {
            r.peak = std::max(r.peak, magnitude);
            continue;
        }
        if (r.outliers++ == 0) r.first = i;
        r.last = i;
    }
    return r;
}

velmorin::level::OutlierFreeSamples::OutlierFreeSamples(qvDVector x, double fs) : x_(x), peak_(0.0)
{
    const Reading reading = readingOf(x, fs);
    peak_ = reading.peak;
    if (reading.outliers == 0) return;
    copy_.reset(xdvalloc(x->length));
    if (copy_ == nullptr) {
        failed_ = true;
        return;
    }
    for (long i = 0; i < x->length; i++) {
        const double v = x->data[i];
        copy_->data[i] = std::isfinite(v) && std::abs(v) > peak_ ? 0.0 : v;
    }
}

void velmorin::level::OutlierFreeSamples::scale(double gain)
{
    if (gain == 1.0 || failed_ || x_ == nullptr) return;
    if (copy_ == nullptr) {
        copy_.reset(xdvalloc(x_->length));
        if (copy_ == nullptr) {
            failed_ = true;
            return;
        }
        for (long i = 0; i < x_->length; i++) copy_->data[i] = x_->data[i] * gain;
        return;
    }
    for (long i = 0; i < copy_->length; i++) copy_->data[i] *= gain;
}
