// The level of a signal, and its outliers.
#include "velmorin/core/velmorinSignalLevel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "vector/vlock.h"

namespace {

using velmorin::level::companyRatio;
using velmorin::level::outlierRatio;

// A block spans 10 ms; its body is what a quarter of its samples reach; a
// signal's level is its fifth largest block body.
constexpr double blockSeconds = 0.01;
constexpr long bodyShare = 4;
constexpr long levelBlocks = 5;
// A sample far above the level has company when 1 ms worth of samples
// within 5 ms of it (itself included) lie within companyRatio of it.
constexpr double neighbourhoodSeconds = 0.005;
constexpr double companySeconds = 0.001;
constexpr long leastCompany = 2;
// No level serves a signal when more than half of its blocks hold more than
// 1 in denseShare of their samples far above it.
constexpr long denseShare = 32;

double finiteOr0(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

double magnitudeOf(double v)
{
    const double magnitude = std::abs(v);
    return std::isfinite(magnitude) ? magnitude : 0.0;
}

long samplesAt(double fs, double seconds, long least)
{
    return std::max(least, static_cast<long>(std::lround(fs * seconds)));
}

// The peaks of a signal's blocks (10 ms at fs, one sample at least; the
// last block may be shorter). A rate that is not positive gives one block.
struct BlockPeaks {
    long length = 1;
    std::vector<double> peaks;

    BlockPeaks(const double *samples, long count, double fs)
    {
        const double span = fs > 0.0 ? std::round(fs * blockSeconds) : static_cast<double>(count);
        length = static_cast<long>(std::clamp(span, 1.0, static_cast<double>(count)));
        peaks.reserve(static_cast<size_t>((count + length - 1) / length));
        for (long first = 0; first < count; first += length) {
            peaks.push_back(velmorin::level::largestMagnitude(samples + first, std::min(length, count - first), 0.0));
        }
    }
    long blocks() const { return static_cast<long>(peaks.size()); }
    long firstOf(long block) const { return block * length; }
    long samplesIn(long block, long count) const { return std::min(length, count - block * length); }
};

// The body of count samples: the magnitude that a quarter of them reach.
double bodyOf(const double *samples, long count, std::vector<double> &scratch)
{
    scratch.resize(static_cast<size_t>(count));
    std::transform(samples, samples + count, scratch.begin(), magnitudeOf);
    const auto at = scratch.begin() + (count - 1) / bodyShare;
    std::nth_element(scratch.begin(), at, scratch.end(), std::greater<>());
    return *at;
}

// The signal's level, the fifth largest body of its blocks (0 for fewer
// than five blocks). A body is never above its block's peak, so the blocks
// are read in the order of their peaks, and no further than needed: until
// no block left can change the level, or, with enough, until five bodies
// reach enough, when the smallest of them (a bound below the level) is
// answered.
double levelOf(const BlockPeaks &blocks, const double *samples, long count, double enough)
{
    const long n = blocks.blocks();
    if (n < levelBlocks) return 0.0;
    std::vector<long> order(static_cast<size_t>(n));
    for (long b = 0; b < n; b++) order[static_cast<size_t>(b)] = b;
    const auto quieter = [&](long a, long b) {
        return blocks.peaks[static_cast<size_t>(a)] < blocks.peaks[static_cast<size_t>(b)];
    };
    std::make_heap(order.begin(), order.end(), quieter);
    // The largest bodies so far, the smallest first.
    std::array<double, levelBlocks> largest{};
    long found = 0;
    std::vector<double> scratch;
    for (auto end = order.end(); end != order.begin(); --end) {
        const long block = order.front();
        if (found == levelBlocks && (blocks.peaks[static_cast<size_t>(block)] <= largest[0] || largest[0] >= enough)) {
            break;
        }
        std::pop_heap(order.begin(), end, quieter);
        const double body = bodyOf(samples + blocks.firstOf(block), blocks.samplesIn(block, count), scratch);
        if (found < levelBlocks) {
            largest[static_cast<size_t>(found++)] = body;
            if (found == levelBlocks) std::sort(largest.begin(), largest.end());
        } else if (body > largest[0]) {
            largest[0] = body;
            std::sort(largest.begin(), largest.end());
        }
    }
    return largest[0];
}

// A train of pulses is signal, not outliers: at least trainPulses
// excursions of one sign, each period between those of trainHighestF0 and
// trainLowestF0 and within trainSteadiness of the one before, over a floor
// whose typical block body lies within steadyFloorRatio of the level (a
// pulse train in dither or faint noise; speech with clicks varies far more
// from block to block).
constexpr long trainPulses = 5;
constexpr double trainLowestF0 = 10.0, trainHighestF0 = 1000.0;
constexpr double trainSteadiness = 0.1;
constexpr double steadyFloorRatio = 2.0;

// Whether the blocks' typical (median) body lies within steadyFloorRatio of
// the level.
bool steadyFloor(const BlockPeaks &blocks, const double *samples, long count, double level)
{
    std::vector<double> bodies, scratch;
    bodies.reserve(static_cast<size_t>(blocks.blocks()));
    for (long b = 0; b < blocks.blocks(); b++) {
        bodies.push_back(bodyOf(samples + blocks.firstOf(b), blocks.samplesIn(b, count), scratch));
    }
    const auto middle = bodies.begin() + static_cast<long>(bodies.size() / 2);
    std::nth_element(bodies.begin(), middle, bodies.end());
    return *middle * steadyFloorRatio >= level;
}

// Takes the outliers that make pulse trains out of the list, raising peak
// to theirs.
void keepPulseTrains(const double *samples, double fs, const std::vector<long> &outliers,
                     std::vector<long> &kept, double &peak)
{
    // Each excursion (a run of adjacent outliers): its first place, its
    // extent in the list, and the sign of its first sample.
    struct Excursion {
        long at;
        size_t first, end;
        bool positive;
    };
    std::vector<Excursion> excursions;
    for (size_t k = 0; k < outliers.size();) {
        const size_t first = k;
        while (++k < outliers.size() && outliers[k] == outliers[k - 1] + 1) {
        }
        excursions.push_back({outliers[first], first, k, samples[outliers[first]] > 0.0});
    }
    const double shortest = fs / trainHighestF0, longest = fs / trainLowestF0;
    const auto continues = [&](size_t e) {
        const Excursion &a = excursions[e - 1], &b = excursions[e];
        const auto period = static_cast<double>(b.at - a.at);
        if (a.positive != b.positive || period < shortest || period > longest) return false;
        if (e < 2) return true;
        const auto before = static_cast<double>(a.at - excursions[e - 2].at);
        return std::abs(period - before) <= trainSteadiness * before;
    };
    std::vector<bool> inTrain(outliers.size(), false);
    for (size_t start = 0; start < excursions.size();) {
        size_t end = start + 1;
        while (end < excursions.size() && continues(end)) end++;
        if (static_cast<long>(end - start) >= trainPulses) {
            for (size_t e = start; e < end; e++) {
                for (size_t k = excursions[e].first; k < excursions[e].end; k++) {
                    inTrain[k] = true;
                    peak = std::max(peak, magnitudeOf(samples[outliers[k]]));
                }
            }
        }
        start = end;
    }
    kept.clear();
    for (size_t k = 0; k < outliers.size(); k++) {
        if (!inTrain[k]) kept.push_back(outliers[k]);
    }
}

// Whether the sample at i has company: samples enough within reach of it
// (itself included) that lie within companyRatio of it.
bool hasCompany(const double *samples, long count, long i, long reach, long enough)
{
    const double floor = magnitudeOf(samples[i]) / companyRatio;
    const long last = std::min(count - 1, i + reach);
    long company = 0;
    for (long j = std::max(0L, i - reach); j <= last; j++) {
        if (magnitudeOf(samples[j]) >= floor && ++company >= enough) return true;
    }
    return false;
}

// Each run of adjacent outliers becomes the line between the samples on
// either side of it (the one there is, at an end; silence when there is
// none): where a sample of 0 would leave a click of the speech's height in
// its place, the line leaves almost nothing of it.
void bridgeOutliers(double *samples, long count, const std::vector<long> &outliers)
{
    for (size_t k = 0; k < outliers.size();) {
        const long first = outliers[k];
        long last = first;
        while (++k < outliers.size() && outliers[k] == last + 1) last++;
        const bool before = first > 0, after = last + 1 < count;
        const double left = before ? finiteOr0(samples[first - 1]) : after ? finiteOr0(samples[last + 1]) : 0.0;
        const double right = after ? finiteOr0(samples[last + 1]) : left;
        const double steps = static_cast<double>(last - first + 2);
        for (long i = first; i <= last; i++) {
            samples[i] = left + (right - left) * static_cast<double>(i - first + 1) / steps;
        }
    }
}

} // namespace

double velmorin::level::largestMagnitude(const double *values, long count, double largest)
{
    for (long i = 0; i < count; i++) {
        const double magnitude = std::abs(values[i]);
        if (std::isfinite(magnitude)) largest = std::max(largest, magnitude);
    }
    return largest;
}

velmorin::level::Reading velmorin::level::readingOf(qvDVector x, double fs)
{
    Reading r;
    if (x == nullptr || x->length < 1) return r;
    // The samples may still lie with a vector plug-in.
    qv::pullForHost(x);
    const double *samples = x->data;
    const long count = x->length;
    const BlockPeaks blocks(samples, count, fs);
    r.loudest = *std::max_element(blocks.peaks.begin(), blocks.peaks.end());
    r.peak = r.loudest;
    // Most signals lie within outlierRatio of their level: a few bodies show
    // it.
    if (!(levelOf(blocks, samples, count, r.loudest / outlierRatio) * outlierRatio < r.loudest)) return r;
    r.level = levelOf(blocks, samples, count, std::numeric_limits<double>::infinity());
    if (!(r.level > 0.0)) {
        r.level = 0.0;
        return r;
    }
    const double bound = r.level * outlierRatio;
    long denseBlocks = 0;
    for (long b = 0; b < blocks.blocks(); b++) {
        if (!(blocks.peaks[static_cast<size_t>(b)] > bound)) continue;
        const double *first = samples + blocks.firstOf(b);
        const long length = blocks.samplesIn(b, count);
        const long apart = std::count_if(first, first + length, [&](double v) { return magnitudeOf(v) > bound; });
        r.apart += apart;
        if (apart * denseShare > length) denseBlocks++;
    }
    if (denseBlocks * 2 > blocks.blocks()) {
        r.levelless = true;
        return r;
    }
    const long reach = samplesAt(fs, neighbourhoodSeconds, 1), company = samplesAt(fs, companySeconds, leastCompany);
    r.peak = 0.0;
    for (long i = 0; i < count; i++) {
        const double magnitude = magnitudeOf(samples[i]);
        if (magnitude > bound && !hasCompany(samples, count, i, reach, company)) {
            r.outliers.push_back(i);
        } else {
            r.peak = std::max(r.peak, magnitude);
        }
    }
    if (r.outliers.size() >= static_cast<size_t>(trainPulses) && steadyFloor(blocks, samples, count, r.level)) {
        std::vector<long> kept;
        keepPulseTrains(samples, fs, r.outliers, kept, r.peak);
        r.outliers = std::move(kept);
    }
    return r;
}

velmorin::level::OutlierFreeSamples::OutlierFreeSamples(qvDVector x, double fs) : x_(x), peak_(0.0)
{
    const Reading reading = readingOf(x, fs);
    peak_ = reading.peak;
    if (reading.outliers.empty()) return;
    copy_.reset(xdvalloc(x->length));
    if (copy_ == nullptr) {
        failed_ = true;
        return;
    }
    std::copy_n(x->data, x->length, copy_->data);
    bridgeOutliers(copy_->data, copy_->length, reading.outliers);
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
