#ifndef QV_TESTS_SIGNAL_FILTER_TEST_UTIL_H
#define QV_TESTS_SIGNAL_FILTER_TEST_UTIL_H

// Helpers of the filter tests: owned vectors made from lists, their elements
// as std::vector, responses of filters at any frequency, and the amplitude
// of a tone in a signal.

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvBase.h"
#include "signal/filter.h"
#include "vector/vector.h"
#include "vector/vowned.h"

namespace filterTest {

using Vec = std::vector<double>;
using Cplx = std::complex<double>;
constexpr double pi = std::numbers::pi;

using Owned = qv::OwnedDVector;
using OwnedSet = qv::OwnedDVectors;

inline Owned vec(const Vec &re)
{
    return Owned(xdvsetcopy(re.data(), long(re.size())));
}

inline Owned cvec(const Vec &re, const Vec &im)
{
    Owned v(xdvrialloc(long(re.size())));
    std::copy(re.begin(), re.end(), v->data);
    std::copy(im.begin(), im.end(), v->imag);
    return v;
}

inline Vec re(const _qvDVector *v)
{
    return Vec(v->data, v->data + v->length);
}

inline Vec im(const _qvDVector *v)
{
    return v->imag != nullptr ? Vec(v->imag, v->imag + v->length) : Vec();
}

inline void expectNear(const Vec &got, const Vec &want, double tol, const std::string &what = "")
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], want[i], tol) << what << " index " << i;
}

// sum of c[k] z^-k at z = e^(i pi f), f relative to the Nyquist frequency.
inline Cplx polynomialAt(const Vec &c, double f)
{
    Cplx sum = 0;
    for (size_t k = 0; k < c.size(); k++) sum += c[k] * std::polar(1.0, -pi * f * double(k));
    return sum;
}

inline double gainAt(const Vec &b, const Vec &a, double f)
{
    return std::abs(polynomialAt(b, f) / polynomialAt(a, f));
}

inline double gainAt(const Vec &taps, double f)
{
    return std::abs(polynomialAt(taps, f));
}

inline double dB(double gain)
{
    return 20 * std::log10(gain);
}

// A sinusoid of amplitude 1 at f cycles per sample.
inline Vec tone(size_t n, double f, double phase = 0)
{
    Vec x(n);
    for (size_t i = 0; i < n; i++) x[i] = std::sin(2 * pi * f * double(i) + phase);
    return x;
}

// The amplitude of the tone of f cycles per sample in x[from .. to), by
// projection on a sine and a cosine (exact when the range holds whole
// periods, close when it holds many).
inline double amplitudeAt(const Vec &x, double f, size_t from, size_t to)
{
    double s = 0, c = 0;
    for (size_t i = from; i < to; i++) {
        s += x[i] * std::sin(2 * pi * f * double(i));
        c += x[i] * std::cos(2 * pi * f * double(i));
    }
    return 2 * std::hypot(s, c) / double(to - from);
}

// Collects the warnings (and every other library print) of its lifetime.
class Printed {
public:
    Printed()
    {
        text().clear();
        qvSetPrintFunc([](const char *line) { text() += line; });
    }
    ~Printed() { qvSetPrintFunc(nullptr); }
    Printed(const Printed &) = delete;
    Printed &operator=(const Printed &) = delete;
    const std::string &str() const { return text(); }

private:
    static std::string &text()
    {
        static std::string printed;
        return printed;
    }
};

} // namespace filterTest

#endif
