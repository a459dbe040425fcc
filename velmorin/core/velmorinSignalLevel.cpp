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

// Samples above the bound no further apart than excursionGapSeconds are one
// excursion (a pulse and its ringing). At least trainPulses excursions, each
// period (from peak to peak) that of a voice, between trainShortestSeconds
// and trainLongestSeconds, any trainSteadyPeriods in a row within
// trainJitter either way of one period, are a pulse train whatever their
// signs and heights, when they lie over a floor that holds nothing else.
// The floor is judged over floorSeconds at least: within the train in
// pieces of whole periods (a block long at least), beside it in blocks; it
// holds nothing else when, digital silence left out and a tenth at either
// end, its pieces' bodies lie within steadyFloorRatio of each other. Speech
// varies far more than that over a few syllables, so clicks in speech stay
// outliers even at a steady period, while a train in dither, in faint noise
// or in its own ripple keeps its pulses.
constexpr double excursionGapSeconds = 0.0005;
constexpr long trainPulses = 5;
constexpr double trainShortestSeconds = 0.001, trainLongestSeconds = 0.1;
constexpr double trainJitter = 0.4;
constexpr long trainSteadyPeriods = 4;
constexpr double floorSeconds = 0.3;
constexpr double floorTrim = 0.1;
constexpr double steadyFloorRatio = 2.0;

// A stretch of samples, first to last.
struct Span {
    long first, last;
};

// Whether ascending places lie in ascending, disjoint spans.
class SpanCursor {
public:
    explicit SpanCursor(const std::vector<Span> &spans) : spans_(spans) {}
    bool contains(long i)
    {
        while (next_ < spans_.size() && spans_[next_].last < i) next_++;
        return next_ < spans_.size() && spans_[next_].first <= i;
    }

private:
    const std::vector<Span> &spans_;
    size_t next_ = 0;
};

// Finds the pulse trains among the samples above the bound, given one by
// one in order.
class TrainFinder {
public:
    TrainFinder(const double *samples, long count, double fs, const BlockPeaks &blocks)
        : samples_(samples), count_(count), blocks_(blocks), gap_(samplesAt(fs, excursionGapSeconds, 1)),
          shortest_(samplesAt(fs, trainShortestSeconds, 2)), longest_(samplesAt(fs, trainLongestSeconds, 2)),
          floorSpan_(samplesAt(fs, floorSeconds, 1))
    {
    }

    void take(long i)
    {
        if (open_ && i - current_.last <= gap_) {
            current_.last = i;
            if (magnitudeOf(samples_[i]) > magnitudeOf(samples_[current_.peak])) current_.peak = i;
            return;
        }
        if (open_) follow(current_);
        current_ = {i, i, i};
        open_ = true;
    }

    // The trains' spans, in order.
    std::vector<Span> finish()
    {
        if (open_) follow(current_);
        open_ = false;
        endChain();
        return std::move(trains_);
    }

private:
    struct Excursion {
        long first, last, peak;
    };

    // Whether a period and the chain's last ones before it lie within the
    // jitter of one period, a sample of rounding allowed.
    bool steadyWith(long period) const
    {
        constexpr double widest = (1.0 + trainJitter) / (1.0 - trainJitter);
        long shortest = period, longest = period;
        for (long k = 0; k < std::min(pulses_ - 1, trainSteadyPeriods - 1); k++) {
            shortest = std::min(shortest, recent_[static_cast<size_t>(k)]);
            longest = std::max(longest, recent_[static_cast<size_t>(k)]);
        }
        return static_cast<double>(longest) <= widest * static_cast<double>(shortest) + 1.0;
    }

    // Extends the chain of excursions with e, or ends it and starts another.
    void follow(const Excursion &e)
    {
        const long period = e.peak - last_.peak;
        if (pulses_ == 0 || period < shortest_ || period > longest_ || !steadyWith(period)) {
            endChain();
            first_ = e;
            pieceStart_ = e.peak;
            pieces_.clear();
        } else {
            if (e.peak - pieceStart_ >= blocks_.length) {
                pieces_.push_back(bodyOf(samples_ + pieceStart_, e.peak - pieceStart_, scratch_));
                pieceStart_ = e.peak;
            }
            std::rotate(recent_.rbegin(), recent_.rbegin() + 1, recent_.rend());
            recent_[0] = period;
        }
        last_ = e;
        pulses_++;
    }

    void endChain()
    {
        if (pulses_ >= trainPulses && floorHoldsNothingElse()) trains_.push_back({first_.first, last_.last});
        pulses_ = 0;
    }

    // Whether the floor in and beside the chain holds nothing else.
    bool floorHoldsNothingElse()
    {
        if (bodies_.empty()) {
            bodies_.reserve(static_cast<size_t>(blocks_.blocks()));
            for (long b = 0; b < blocks_.blocks(); b++) {
                bodies_.push_back(bodyOf(samples_ + blocks_.firstOf(b), blocks_.samplesIn(b, count_), scratch_));
            }
        }
        std::vector<double> floor = pieces_;
        const long beside = std::max(0L, (floorSpan_ - (last_.peak - first_.peak) + 1) / 2);
        const auto addBlocks = [&](long from, long to) {
            for (long b = std::max(0L, from); b <= std::min(to, blocks_.blocks() - 1); b++) {
                if (blocks_.samplesIn(b, count_) == blocks_.length) floor.push_back(bodies_[static_cast<size_t>(b)]);
            }
        };
        addBlocks((first_.peak - beside) / blocks_.length, first_.peak / blocks_.length - 1);
        addBlocks(last_.peak / blocks_.length + 1, std::min(count_ - 1, last_.peak + beside) / blocks_.length);
        std::erase(floor, 0.0);
        if (floor.empty()) return true;
        std::sort(floor.begin(), floor.end());
        const double last = static_cast<double>(floor.size() - 1);
        const double low = floor[static_cast<size_t>(std::floor(floorTrim * last))];
        const double high = floor[static_cast<size_t>(std::ceil((1.0 - floorTrim) * last))];
        return high <= steadyFloorRatio * low;
    }

    const double *samples_;
    long count_;
    const BlockPeaks &blocks_;
    long gap_, shortest_, longest_, floorSpan_;
    bool open_ = false;
    Excursion current_{};
    // The chain: its first and last excursions, how many, its last periods
    // (the latest first), and the bodies of its pieces so far, the last
    // starting at pieceStart_.
    Excursion first_{}, last_{};
    long pulses_ = 0, pieceStart_ = 0;
    std::array<long, trainSteadyPeriods - 1> recent_{};
    std::vector<double> pieces_;
    std::vector<double> bodies_, scratch_;
    std::vector<Span> trains_;
};

// Calls take(block, i) for each sample i above bound, in order.
template <class Take>
void forEachAbove(const BlockPeaks &blocks, const double *samples, long count, double bound, Take take)
{
    for (long b = 0; b < blocks.blocks(); b++) {
        if (!(blocks.peaks[static_cast<size_t>(b)] > bound)) continue;
        const long first = blocks.firstOf(b), end = first + blocks.samplesIn(b, count);
        for (long i = first; i < end; i++) {
            if (magnitudeOf(samples[i]) > bound) take(b, i);
        }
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
    TrainFinder finder(samples, count, fs, blocks);
    forEachAbove(blocks, samples, count, bound, [&](long, long i) { finder.take(i); });
    const std::vector<Span> trains = finder.finish();
    // Blocks far above the level outside the trains.
    std::vector<long> apartIn(static_cast<size_t>(blocks.blocks()), 0);
    SpanCursor inTrain(trains);
    forEachAbove(blocks, samples, count, bound, [&](long b, long i) {
        if (!inTrain.contains(i)) apartIn[static_cast<size_t>(b)]++;
    });
    long denseBlocks = 0;
    for (long b = 0; b < blocks.blocks(); b++) {
        const long apart = apartIn[static_cast<size_t>(b)];
        r.apart += apart;
        if (apart * denseShare > blocks.samplesIn(b, count)) denseBlocks++;
    }
    if (denseBlocks * 2 > blocks.blocks()) {
        r.levelless = true;
        return r;
    }
    const long reach = samplesAt(fs, neighbourhoodSeconds, 1), company = samplesAt(fs, companySeconds, leastCompany);
    SpanCursor kept(trains);
    r.peak = 0.0;
    for (long i = 0; i < count; i++) {
        const double magnitude = magnitudeOf(samples[i]);
        if (magnitude > bound && !kept.contains(i) && !hasCompany(samples, count, i, reach, company)) {
            r.outliers.push_back(i);
        } else {
            r.peak = std::max(r.peak, magnitude);
        }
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
