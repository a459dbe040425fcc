// The F0 normalisation of the second-generation aperiodicity: the signal,
// upsampled four times, resampled on a time axis warped so that its F0
// becomes the target, and decimated back. The warped signal is several
// times longer than the input (six for speech), so neither it nor the
// upsampled one is ever held whole: both are made sample by sample as the
// decimation's zero-phase filter asks for them, a block at a time. The
// decimation's backward pass makes each block's forward output again; those
// blocks are made on the worker pool, a few ahead of the pass.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/qvWorkers.h"
#include "signal/filter.h"
#include "vector/vector.h"
#include "vector/window.h"
#include "velmorin/aperiodicity/velmorinInputChecks.h"
#include "velmorin/core/velmorinFramePool.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinSortedInterp.h"
#include "velmorin/velmorinAperiodicity.h"

using velmorin::OwnedVector;
using velmorin::OwnedVectors;
using velmorin::SortedInterpolator;

namespace {

constexpr long upsampling = 4;
// Warped samples filtered at once by the decimation: large enough that
// a block's fixed costs vanish, small beside any input worth counting.
constexpr long defaultBlockLength = 16384;
// Blocks made again per worker ahead of the backward pass: enough that the
// workers seldom wait for each other, few enough that what is held does not
// grow with the input.
constexpr long blocksAheadPerWorker = 8;

// x at `factor` times its rate (factor - 1 zeros after every sample)
// convolved with h, plus `head` added to its first samples: each sample sums,
// from the earliest sample on, only the taps that meet a sample of x, so the
// zeros are neither stored nor multiplied, and no sample is stored at all.
class UpsampledConvolution {
public:
    UpsampledConvolution(qvDVector x, long factor, qvDVector h, std::vector<double> head)
        : x_(x), factor_(factor), h_(h), head_(std::move(head))
    {
    }
    long length() const { return factor_ * x_->length + h_->length - 1; }
    double operator()(long i) const
    {
        const long first = std::max(0L, (i - h_->length + factor_) / factor_);
        const long last = std::min(i / factor_, x_->length - 1);
        double sum = 0.0;
        for (long m = first; m <= last; m++) sum += x_->data[m] * h_->data[i - factor_ * m];
        if (i < static_cast<long>(head_.size())) sum += head_[static_cast<size_t>(i)];
        return sum;
    }

private:
    qvDVector x_;
    long factor_;
    qvDVector h_;
    std::vector<double> head_;
};

// Linear interpolation, as SortedInterpolator, of a curve of n points whose
// abscissae and ordinates are produced one point at a time (abscissae
// ascending, each asked for once and in order), at ascending queries.
template <class Xs, class Ys>
class StreamedCurve {
public:
    StreamedCurve(Xs xs, Ys ys, long n) : xs_(std::move(xs)), ys_(std::move(ys)), n_(n)
    {
        x0_ = firstX_ = xs_(0);
        y0_ = firstY_ = ys_(0);
        if (n_ > 1) {
            x1_ = xs_(1);
            y1_ = ys_(1);
        } else {
            x1_ = x0_;
            y1_ = y0_;
        }
    }
    double operator()(double q)
    {
        if (q <= firstX_) return firstY_;
        while (k_ + 1 < n_ - 1 && x1_ <= q) advance();
        // Only the last point can lie at or below a query after the walk.
        if (q >= x1_) return y1_;
        const double span = x1_ - x0_;
        const double r = span > 0.0 ? (q - x0_) / span : 0.0;
        return y0_ + r * (y1_ - y0_);
    }

private:
    void advance()
    {
        k_++;
        x0_ = x1_;
        y0_ = y1_;
        x1_ = xs_(k_ + 1);
        y1_ = ys_(k_ + 1);
    }
    Xs xs_;
    Ys ys_;
    long n_;
    long k_ = 0;
    double firstX_, firstY_, x0_, y0_, x1_, y1_;
};

// The time warp that brings the F0 to the target: sample i of the signal
// upsampled to fs4 moves to the running sum of F0 / target / fs4 up to i.
class WarpedTime {
public:
    // A function giving the warped time of samples 0, 1, 2, ... called in
    // that order, each once.
    auto walk() const
    {
        return [this, f0At = SortedInterpolator(frameTimes_, f0_, frames_), sum = 0.0](long i) mutable {
            sum += f0At(static_cast<double>(i) / fs4_) / targetF0_ / fs4_;
            return sum;
        };
    }
    // One walk over the samples finds the last one's warped time and, on
    // the way, when frameMap is given, the warped time of each frame's time
    // (linear between samples) into it.
    WarpedTime(const double *frameTimes, const double *f0, long frames, double targetF0, double fs4, long samples,
               double *frameMap)
        : frameTimes_(frameTimes), f0_(f0), frames_(frames), targetF0_(targetF0), fs4_(fs4)
    {
        auto next = walk();
        long walked = 0;
        if (frameMap != nullptr) {
            StreamedCurve warpedAt([fs4](long i) { return static_cast<double>(i) / fs4; },
                                   [&](long i) {
                                       walked = i + 1;
                                       return end_ = next(i);
                                   },
                                   samples);
            for (long k = 0; k < frames; k++) frameMap[k] = warpedAt(frameTimes[k]);
        }
        for (long i = walked; i < samples; i++) end_ = next(i);
    }
    // The warped time of the last sample.
    double end() const { return end_; }

private:
    const double *frameTimes_;
    const double *f0_;
    long frames_;
    double targetF0_;
    double fs4_;
    double end_ = 0.0;
};

// Samples 0, 1, 2, ... of a curve at the uniform rate fs4, one per call. A
// copy goes on from where the original stood.
template <class Curve>
class UniformSamples {
public:
    UniformSamples(Curve curve, double fs4) : curve_(std::move(curve)), fs4_(fs4) {}
    double operator()() { return curve_(static_cast<double>(next_++) / fs4_); }

private:
    Curve curve_;
    double fs4_;
    long next_ = 0;
};

// The signal that a zero-phase filter of `order` state values runs over: u
// (`length` samples, produced in order by `Source`) between reflections of
// its first and last 3 order samples through its end values, reflected
// samples from beyond u counting as 0.
template <class Source>
class PaddedSignal {
public:
    PaddedSignal(Source source, long length, long order)
        : length_(length), pad_(3 * order), firstKept_(std::max(0L, length_ - pad_ - 1)),
          recent_(static_cast<size_t>(length_ - firstKept_))
    {
        const long count = std::min(pad_ + 1, length_);
        for (long i = 0; i < count; i++) head_.push_back(source());
    }
    long length() const { return length_ + 2 * pad_; }

    // Samples from, from + 1, ... into out, the middle ones taken from
    // source, which stands at the first middle sample at or after from. The
    // first pass, in order from the start, keeps the last middle samples to
    // make the tail from.
    void fill(long from, long count, double *out, Source &source)
    {
        for (long i = 0; i < count; i++) {
            const long t = from + i;
            if (t < pad_) {
                out[i] = head(t);
            } else if (t < pad_ + length_) {
                const double v = source();
                if (t - pad_ >= firstKept_) recent_[static_cast<size_t>(t - pad_ - firstKept_)] = v;
                out[i] = v;
            } else {
                if (tail_.empty()) makeTail();
                out[i] = tail_[static_cast<size_t>(t - pad_ - length_)];
            }
        }
    }
    // The same for a later pass, after the first has made the tail: it only
    // reads, so several may run at once.
    void refill(long from, long count, double *out, Source &source) const
    {
        for (long i = 0; i < count; i++) {
            const long t = from + i;
            if (t < pad_) {
                out[i] = head(t);
            } else if (t < pad_ + length_) {
                out[i] = source();
            } else {
                out[i] = tail_[static_cast<size_t>(t - pad_ - length_)];
            }
        }
    }

private:
    // Padding sample t before u: u's reflection through its first sample.
    double head(long t) const
    {
        const double first = head_.empty() ? 0.0 : head_.front();
        const long j = pad_ - t;
        return first + first - (j < static_cast<long>(head_.size()) ? head_[static_cast<size_t>(j)] : 0.0);
    }

    // Once the last sample of u has passed: its reflection, from the last
    // pad + 1 samples kept.
    void makeTail()
    {
        auto u = [this](long i) { return i >= 0 ? recent_[static_cast<size_t>(i - firstKept_)] : 0.0; };
        const double last = u(length_ - 1);
        for (long k = 0; k < pad_; k++) tail_.push_back(last + last - u(length_ - 2 - k));
    }

    long length_, pad_;
    long firstKept_; // u's samples from this one on are kept
    std::vector<double> head_, recent_, tail_;
};

// Every `factor`-th sample, ending with the last, of u (`length` samples
// made in order by `source`) low-passed by the zero-phase Chebyshev filter
// of xdvdecimate, with the same result. The backward pass needs the forward
// pass's output from the end on: rather than keeping it, the forward pass
// keeps its state and the source's at the start of each block, and the
// backward pass makes each block's forward output again from them.
template <class Source>
qvDVector decimatedInBlocks(Source source, long length, long factor, long blockLength)
{
    const OwnedVectors design(xdvscheby1(8, 0.05, 0.8 / static_cast<double>(factor), 0));
    if (design == nullptr) return nullptr;
    qvDVector b = design->vector[0], a = design->vector[1];
    const OwnedVector steady(xdvfiltfiltzi(b, a));
    if (steady == nullptr) return nullptr;
    const long order = steady->length;
    auto scaledState = [&](double scale) {
        qvDVector z = xdvalloc(order);
        for (long i = 0; i < order; i++) z->data[i] = steady->data[i] * scale;
        return OwnedVector(z);
    };

    PaddedSignal<Source> padded(source, length, order);
    const long total = padded.length(), blocks = (total + blockLength - 1) / blockLength;
    auto blockSize = [&](long k) { return std::min(blockLength, total - k * blockLength); };
    std::vector<Source> sources;
    std::vector<double> states;
    sources.reserve(static_cast<size_t>(blocks));
    states.reserve(static_cast<size_t>(blocks * order));

    double start = 0.0;
    {
        Source probe = source;
        padded.refill(0, 1, &start, probe);
    }
    // The forward pass, keeping the source and the filter state at the start
    // of each block.
    OwnedVector z = scaledState(start), last;
    for (long k = 0; k < blocks; k++) {
        sources.push_back(source);
        states.insert(states.end(), z->data, z->data + order);
        const OwnedVector in(xdvalloc(blockSize(k)));
        padded.fill(k * blockLength, in->length, in->data, source);
        last.reset(xdvfilterex(b, a, z.get(), in.get()));
        if (last == nullptr) return nullptr;
    }
    // Block k's forward output again, from the source and filter state saved
    // at its start.
    auto again = [&](long k) {
        Source from = sources[static_cast<size_t>(k)];
        const OwnedVector in(xdvalloc(blockSize(k)));
        padded.refill(k * blockLength, in->length, in->data, from);
        OwnedVector state(xdvalloc(order));
        std::copy_n(states.begin() + k * order, order, state->data);
        return OwnedVector(xdvfilterex(b, a, state.get(), in.get()));
    };

    const long outputs = (length + factor - 1) / factor;
    // Output i is the filtered sample pad + phase + factor i; the last
    // output is the last sample of u.
    const long phase = length - 1 - (outputs - 1) * factor, pad = (total - length) / 2;
    OwnedVector y(xdvalloc(outputs));
    OwnedVector backward = scaledState(last->data[last->length - 1]);
    // The backward pass over block k, whose forward output is f; blocks come
    // from the last to the first.
    auto backwardPass = [&](long k, qvDVector f) {
        if (f == nullptr) return false;
        std::reverse(f->data, f->data + f->length);
        const OwnedVector g(xdvfilterex(b, a, backward.get(), f));
        if (g == nullptr) return false;
        // Sample t of the block's span sits at g[end - 1 - t].
        const long from = k * blockLength, end = from + f->length;
        const long firstOutput = std::max(0L, (from - pad - phase + factor - 1) / factor);
        for (long i = firstOutput; i < outputs && pad + phase + factor * i < end; i++) {
            y->data[i] = g->data[end - 1 - (pad + phase + factor * i)];
        }
        return true;
    };
    if (!backwardPass(blocks - 1, last.get())) return nullptr;
    last.reset();

    // The earlier blocks, a window at a time from the end: the pool makes
    // the window's forward outputs again, and the pass takes each as soon
    // as it and the later ones are made.
    const long window = blocksAheadPerWorker * qvGetWorkerCount();
    std::vector<OwnedVector> made(static_cast<size_t>(std::min(window, blocks - 1)));
    for (long top = blocks - 2; top >= 0; top -= window) {
        auto body = [&](long begin, long end, long) {
            for (long j = begin; j < end; j++) made[static_cast<size_t>(j)] = again(top - j);
        };
        auto finished = [&](long done) {
            const OwnedVector f = std::move(made[static_cast<size_t>(done - 1)]);
            return backwardPass(top - (done - 1), f.get());
        };
        if (!velmorin::runOnPool(std::min(window, top + 1), 1, qvGetWorkerCount(), body, finished)) return nullptr;
    }
    return y.release();
}

} // namespace

qvDVector xtaNormalizeSignalInBlocks(qvDVector x, qvDVector f0, double shiftm, double fs, double targetF0, qvDVector h,
                                     qvDVector carry, qvDVector *map, long blockLength)
{
    using velmorin::aperiodicity::nonEmpty, velmorin::aperiodicity::positiveFinite;
    if (map != nullptr) *map = nullptr;
    if (blockLength < 1 || !nonEmpty(x) || !nonEmpty(f0) || !nonEmpty(h) || !positiveFinite(shiftm) ||
        !positiveFinite(fs) || !positiveFinite(targetF0)) {
        return nullptr;
    }
    const long frames = f0->length;
    std::vector<double> frameTimes(frames), clamped(frames);
    for (long k = 0; k < frames; k++) {
        frameTimes[k] = static_cast<double>(k) * shiftm / 1000.0;
        clamped[k] = std::clamp(f0->data[k], targetF0, 800.0);
    }
    // The carry adds the previous block's tail to the head and takes this
    // one's (the convolution has taps - 1 samples more than 4 x).
    const long kept = carry != nullptr ? std::min(carry->length, h->length - 1) : 0;
    std::vector<double> head;
    if (kept > 0) head.assign(carry->data, carry->data + kept);
    const UpsampledConvolution signal(x, upsampling, h, head);
    const long n = signal.length();
    if (kept > 0) {
        std::fill_n(carry->data, carry->length, 0.0);
        for (long i = 0; i < kept; i++) carry->data[i] = signal(n - kept + i);
    }

    // The warped time of every upsampled sample is made afresh by each walk
    // rather than kept: it would be as long as the upsampled signal.
    const double fs4 = static_cast<double>(upsampling) * fs;
    OwnedVector frameMap(map != nullptr ? xdvalloc(frames) : nullptr);
    const WarpedTime warped(frameTimes.data(), clamped.data(), frames, targetF0, fs4, n,
                            frameMap != nullptr ? frameMap->data : nullptr);
    const long uniformLength = static_cast<long>(std::floor(warped.end() * fs4)) + 1;
    auto signalAt = [&signal](long i) { return signal(i); };
    const UniformSamples uniform(StreamedCurve(warped.walk(), signalAt, n), fs4);
    OwnedVector y(decimatedInBlocks(uniform, uniformLength, upsampling, blockLength));
    if (y != nullptr && map != nullptr) *map = frameMap.release();
    return y.release();
}

qvDVector xtaNormalizeSignal(qvDVector x, qvDVector f0, double shiftm, double fs, double targetF0, qvDVector h,
                             qvDVector carry, qvDVector *map)
{
    return xtaNormalizeSignalInBlocks(x, f0, shiftm, fs, targetF0, h, carry, map, defaultBlockLength);
}

qvDVector xtaNormalizeSignalSimple(qvDVector x, qvDVector f0, double shiftm, double fs, double targetF0, qvDVector *map)
{
    OwnedVector h(xdvhanning(7));
    return xtaNormalizeSignal(x, f0, shiftm, fs, targetF0, h.get(), nullptr, map);
}
