#ifndef VELMORIN_TESTS_F0_TEST_UTIL_H
#define VELMORIN_TESTS_F0_TEST_UTIL_H

// Shared helpers of the F0 tests: owning handles, test signals of known F0
// (band-limited pulse trains, glottal-like pulses, tones and silence), the
// default parameters of a version, and captured warnings.
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvBase.h"
#include "vector/vmath.h"
#include "vector/vowned.h"
#include "velmorin/velmorinBody.h"
#include "velmorin/velmorinHalvo.h"

namespace f0test {

struct RecDeleter {
    void operator()(KolvexF0Rec *rec) const { xtfDestroyF0Rec(rec); }
};
using Rec = std::unique_ptr<KolvexF0Rec, RecDeleter>;

using Vector = qv::OwnedDVector;
using LVector = qv::OwnedLVector;
using Set = qv::OwnedDVectors;

// A candidate sequence of `count` frames.
class Sequence {
public:
    Sequence() = default;
    Sequence(qvDVectors *sets, long count) : sets_(sets), count_(count) {}
    ~Sequence() { tfFreeF0CandidatesSeq(sets_, count_); }
    Sequence(const Sequence &) = delete;
    Sequence &operator=(const Sequence &) = delete;

    qvDVectors *get() const { return sets_; }
    qvDVectors operator[](long i) const { return sets_[i]; }
    // Takes over the sequence a driver hands out.
    qvDVectors **receive(long count)
    {
        count_ = count;
        return &sets_;
    }

private:
    qvDVectors *sets_ = nullptr;
    long count_ = 0;
};

inline Vector vectorOf(const std::vector<double> &values)
{
    Vector v(xdvalloc(static_cast<long>(values.size())));
    std::copy(values.begin(), values.end(), v->data);
    return v;
}

inline std::vector<double> valuesOf(qvDVector v) { return std::vector<double>(v->data, v->data + v->length); }

// A signal of n samples at fs whose F0 at time t is f0(t), built by
// accumulating the phase: every harmonic below fs / 2 of the highest F0
// with equal amplitude (a band-limited pulse train).
inline std::vector<double> pulseTrain(const std::function<double(double)> &f0, double fs, long n, double highestF0)
{
    const int harmonics = static_cast<int>(std::floor(0.5 * fs / highestF0 - 1e-9));
    std::vector<double> x(n);
    double phase = 0.0;
    for (long i = 0; i < n; i++) {
        double v = 0.0;
        for (int k = 1; k <= harmonics; k++) v += std::cos(k * phase);
        x[i] = v / harmonics;
        phase =
            std::fmod(phase + 2.0 * std::numbers::pi * f0(static_cast<double>(i) / fs) / fs, 2.0 * std::numbers::pi);
    }
    return x;
}

inline std::vector<double> pulseTrain(double f0, double fs, long n)
{
    return pulseTrain([f0](double) { return f0; }, fs, n, f0);
}

// The derivative of a train of Rosenberg glottal pulses (40 % opening, 16 %
// closing of each period), the usual idealised voice source.
inline std::vector<double> glottalSource(double f0, double fs, long n)
{
    const double period = 1.0 / f0, opening = 0.4 * period, closing = 0.16 * period;
    std::vector<double> flow(n);
    for (long i = 0; i < n; i++) {
        const double t = std::fmod(static_cast<double>(i) / fs, period);
        if (t < opening) {
            flow[i] = 0.5 * (1.0 - std::cos(std::numbers::pi * t / opening));
        } else if (t < opening + closing) {
            flow[i] = std::cos(0.5 * std::numbers::pi * (t - opening) / closing);
        }
    }
    std::vector<double> x(n, 0.0);
    for (long i = 1; i < n; i++) x[i] = flow[i] - flow[i - 1];
    return x;
}

// The analysis parameters of a version, as its defaults give them.
struct Defaults {
    double f0floor, f0ceil, nominal;
    long channelsPerOctave, harmonicsForExtraction, harmonicsForRefinement, candidates;
    double vuvThreshold, tuning, shaping, compensation, exponent, cfb, bias;
    qvBool calibration;
    long versionId;

    explicit Defaults(long version) : versionId(version)
    {
        tfGetKolvexDefaultParamsGen9(&f0floor, &f0ceil, &nominal, &channelsPerOctave, &harmonicsForExtraction,
                                     &harmonicsForRefinement, &candidates, &vuvThreshold, &tuning, &shaping,
                                     &compensation, &exponent, &cfb, &bias, &calibration, version);
    }
    qvBool windowNormalization() const { return versionId >= 9 ? 1 : 0; }
};

enum class Driver { serial, batched, threaded };

// F0 information of x at fs with a version's defaults (shift 5 ms), from
// the chosen driver; the candidates go to `sequence` when given.
inline Set extract(const Defaults &d, qvDVector x, double fs, Driver driver, Sequence *sequence = nullptr,
                   double shiftm = 5.0, qvVelmorinCallbackFunc callback = nullptr, void *userData = nullptr,
                   long *outChannels = nullptr)
{
    qvDVectors *sets = nullptr;
    qvDVectors info = nullptr;
    if (driver == Driver::serial) {
        info = xvelmorinKolvexF0Gen9(nullptr, nullptr, x, d.f0floor, d.f0ceil, shiftm, fs, d.nominal, 1024,
                                     d.channelsPerOctave, d.harmonicsForExtraction, d.harmonicsForRefinement,
                                     d.candidates, d.vuvThreshold, d.tuning, d.shaping, d.compensation, d.exponent,
                                     d.cfb, d.bias, 1, d.windowNormalization(), 0, d.calibration, d.versionId, callback,
                                     userData, outChannels, sequence != nullptr ? &sets : nullptr);
    } else {
        info = xvelmorinKolvexF0BatchedGen9(nullptr, nullptr, x, d.f0floor, d.f0ceil, shiftm, fs, d.nominal, 1024,
                                            d.channelsPerOctave, d.harmonicsForExtraction, d.harmonicsForRefinement,
                                            d.candidates, d.vuvThreshold, d.tuning, d.shaping, d.compensation,
                                            d.exponent, d.cfb, d.bias, 1, d.windowNormalization(), 0, d.calibration,
                                            driver == Driver::threaded ? 1 : 0, d.versionId, callback, userData,
                                            outChannels, sequence != nullptr ? &sets : nullptr);
    }
    if (sequence != nullptr && sets != nullptr)
        *sequence->receive(info != nullptr ? info->vector[0]->length : 0) = sets;
    return Set(info);
}

// Records of one analysis rate for every candidate driver of a version's
// defaults: one of batch 1 (channel by channel), one of all channels
// (batched) and one with a worker per channel (threaded), and the channels'
// reference frequencies.
struct ChannelRecords {
    Defaults d;
    double fs;
    long channels;
    Rec serial, batched, threaded;
    Vector list;

    ChannelRecords(long version, double rate) : d(version), fs(rate)
    {
        channels = tfGetKolvexF0MaxChannel(d.f0floor, d.f0ceil, d.channelsPerOctave, nullptr) + 1;
        const long order = tbGetKolvexFFTPow2Gen9(d.f0floor, d.cfb, fs, 0, version);
        serial.reset(xtfCreateF0Rec(nullptr, nullptr, order, 1, channels, 0, 0, fs, version));
        batched.reset(xtfCreateF0Rec(nullptr, nullptr, order, channels, channels, 0, 0, fs, version));
        threaded.reset(xtfCreateF0Rec(nullptr, nullptr, order, channels, channels, 0, 1, fs, version));
        list.reset(xtfGetKolvexF0FreqList(batched.get(), d.f0floor, d.f0ceil, d.channelsPerOctave, channels));
    }

    // Five candidates of the frame at tc by the driver of the record.
    Set run(Driver driver, qvDVector x, double tc) const
    {
        Set set(xdvsalloc(d.versionId >= 9 ? 3 : 2));
        if (driver == Driver::serial) {
            tfKolvexF0GB(serial.get(), x, tc, d.f0floor, d.f0ceil, fs, d.channelsPerOctave, d.harmonicsForExtraction, 5,
                         d.tuning, d.shaping, d.compensation, d.exponent, d.cfb, d.bias, 1.0, 0, 1,
                         d.windowNormalization(), 0, set.get());
        } else {
            const auto candidates = driver == Driver::threaded ? tfKolvexF0GBThreaded : tfKolvexF0GBBatched;
            candidates(driver == Driver::threaded ? threaded.get() : batched.get(), x, tc, list.get(), d.f0floor,
                       d.f0ceil, fs, d.channelsPerOctave, d.harmonicsForExtraction, 5, d.tuning, d.shaping,
                       d.compensation, d.exponent, d.cfb, d.bias, 1.0, 1, d.windowNormalization(), 0, set.get());
        }
        return set;
    }
};

// Two vector sets agree to a relative 1e-6: the drivers differ only in how
// their sums are rounded.
inline void expectSameSets(qvDVectors a, qvDVectors b)
{
    ASSERT_EQ(a->num_vector, b->num_vector);
    for (long m = 0; m < a->num_vector; m++) {
        ASSERT_EQ(a->vector[m]->length, b->vector[m]->length) << m;
        for (long i = 0; i < a->vector[m]->length; i++) {
            EXPECT_NEAR(a->vector[m]->data[i], b->vector[m]->data[i], 1e-6 * (1.0 + std::abs(a->vector[m]->data[i])))
                << "member " << m << " entry " << i;
        }
    }
}

// Collects the library's printed lines (warnings and debug output at the
// given level) while it lives.
class Printed {
public:
    explicit Printed(int debugLevel = -1)
    {
        text().clear();
        qvSetPrintFunc([](const char *line) { text() += line; });
        qvSetDebugLevel(debugLevel);
    }
    ~Printed()
    {
        qvSetDebugLevel(-1);
        qvSetPrintFunc(nullptr);
    }
    Printed(const Printed &) = delete;
    Printed &operator=(const Printed &) = delete;

    static std::string &text()
    {
        static std::string collected;
        return collected;
    }
    bool contains(const std::string &needle) const { return text().find(needle) != std::string::npos; }
};

} // namespace f0test

#endif
