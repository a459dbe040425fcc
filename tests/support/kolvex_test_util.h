#ifndef VELMORIN_TESTS_KOLVEX_TEST_UTIL_H
#define VELMORIN_TESTS_KOLVEX_TEST_UTIL_H

// Shared helpers of the spectrum-analysis tests: owning handles for records
// and vectors, a synthetic voiced signal, what an F0 track holds, and
// captured diagnostics.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "base/qvBase.h"
#include "matrix/mowned.h"
#include "velmorin/velmorinBody.h"

namespace kolvextest {

struct BodyDeleter {
    void operator()(KolvexBodyRec *rec) const { xtbDestroyBodyRec(rec); }
};
using Body = std::unique_ptr<KolvexBodyRec, BodyDeleter>;

inline Body makeBody(long order, long batch, long versionId, bool normalized = true, bool threads = false,
                     double fs = 16000.0)
{
    return Body(
        xtbCreateBodyRec(nullptr, nullptr, order, batch, batch, normalized ? 1 : 0, 0, threads ? 1 : 0, fs, versionId));
}

using Vector = qv::OwnedDVector;

inline Vector vectorOf(const std::vector<double> &values)
{
    Vector v(xdvalloc(static_cast<long>(values.size())));
    std::copy(values.begin(), values.end(), v->data);
    return v;
}

inline Vector filled(long length, double value) { return vectorOf(std::vector<double>(length, value)); }

inline std::vector<double> valuesOf(qvDVector v, long offset, long count)
{
    return std::vector<double>(v->data + offset, v->data + offset + count);
}

inline std::vector<double> valuesOf(qvDVector v) { return valuesOf(v, 0, v->length); }

using Matrix = qv::OwnedDMatrix;

// Unit pulses every fs / f0 samples (nearest sample) through two-pole
// resonators of the given centre frequencies and bandwidths (Hz).
inline std::vector<double> voicedSignal(double f0, double fs, long length,
                                        const std::vector<std::pair<double, double>> &formants = {{500.0, 80.0},
                                                                                                  {1500.0, 120.0}})
{
    std::vector<double> x(length, 0.0);
    for (double position = 0.0; position < static_cast<double>(length); position += fs / f0) {
        x[static_cast<long>(std::floor(position + 0.5)) % length] = 1.0;
    }
    for (const auto &[centre, bandwidth] : formants) {
        const double r = std::exp(-std::numbers::pi * bandwidth / fs);
        const double a1 = 2.0 * r * std::cos(2.0 * std::numbers::pi * centre / fs);
        const double a2 = -r * r;
        double y1 = 0.0, y2 = 0.0;
        for (double &v : x) {
            const double y = v + a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
    return x;
}

// The frames of an F0 track that are voiced (F0 above 0).
inline long voicedFrames(const std::vector<double> &f0)
{
    return static_cast<long>(std::count_if(f0.begin(), f0.end(), [](double v) { return v > 0.0; }));
}

// The median of the values (the upper of the middle two of an even count);
// 0 when there are none.
inline double median(std::vector<double> values)
{
    if (values.empty()) return 0.0;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The median F0 of the voiced frames; 0 when none is voiced.
inline double medianVoicedF0(const std::vector<double> &f0)
{
    std::vector<double> voiced;
    for (double v : f0) {
        if (v > 0.0) voiced.push_back(v);
    }
    return median(std::move(voiced));
}

// Collects what the library prints while it lives, at the given debug level.
class Diagnostics {
public:
    explicit Diagnostics(int level)
    {
        text().clear();
        qvSetPrintFunc([](const char *line) { text() += line; });
        qvSetDebugLevel(level);
    }
    ~Diagnostics()
    {
        qvSetDebugLevel(-1);
        qvSetPrintFunc(nullptr);
    }
    Diagnostics(const Diagnostics &) = delete;
    Diagnostics &operator=(const Diagnostics &) = delete;

    static std::string &text()
    {
        static std::string collected;
        return collected;
    }

    long count(const std::string &needle) const
    {
        long n = 0;
        for (size_t at = text().find(needle); at != std::string::npos; at = text().find(needle, at + 1)) n++;
        return n;
    }
};

// What an engine callback was told: its type and the percentages, in
// order; it answers false (cancel) at stopAt.
struct CallbackLog {
    explicit CallbackLog(int type) : expectedType(type) {}
    int expectedType;
    std::vector<long> reported;
    long stopAt = -1;
};

inline qvBool logCallback(int type, void *arg, void *userData)
{
    auto *log = static_cast<CallbackLog *>(userData);
    if (type != log->expectedType) log->reported.push_back(-1000 - type);
    log->reported.push_back(reinterpret_cast<long>(arg));
    return log->reported.back() == log->stopAt ? 0 : 1;
}

inline double decibel(double power) { return 10.0 * std::log10(power); }

// The mean power of samples, dB of full scale.
inline double levelDB(const std::vector<double> &x)
{
    double sum = 0.0;
    for (double v : x) sum += v * v;
    return decibel(sum / static_cast<double>(x.size()));
}

} // namespace kolvextest

#endif
