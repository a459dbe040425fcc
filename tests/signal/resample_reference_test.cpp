// The converter measured against an independent, high-quality sampling-rate
// converter: a sine inside the pass band agrees with it (and with the ideal
// sine at the new rate) to within the sidelobe level asked for, both ways;
// sines in the stop band are attenuated by that level.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <samplerate.h>

#include "signal/filter.h"

namespace {

using Samples = std::vector<double>;

Samples sine(double frequency, double rate, long n)
{
    Samples x(static_cast<size_t>(n));
    for (long k = 0; k < n; k++) x[size_t(k)] = std::sin(2 * M_PI * frequency * double(k) / rate);
    return x;
}

// The reference converter's best setting on the whole signal at ratio
// out/in; its output is aligned with its input, as ours is.
Samples reference(const Samples &x, double ratio)
{
    std::vector<float> in(x.begin(), x.end());
    std::vector<float> out(size_t(double(x.size()) * ratio) + 64);
    SRC_DATA data{};
    data.data_in = in.data();
    data.input_frames = long(in.size());
    data.data_out = out.data();
    data.output_frames = long(out.size());
    data.src_ratio = ratio;
    data.end_of_input = 1;
    const int error = src_simple(&data, SRC_SINC_BEST_QUALITY, 1);
    EXPECT_EQ(error, 0) << src_strerror(error);
    return Samples(out.begin(), out.begin() + data.output_frames_gen);
}

Samples ours(const Samples &x, double iFs, double oFs, double *reached)
{
    qvDVector v = xdvalloc(long(x.size()));
    std::copy(x.begin(), x.end(), v->data);
    qvDVector y = xdvsfconv(v, iFs, oFs, reached);
    xdvfree(v);
    if (y == nullptr) return {};
    Samples out(y->data, y->data + y->length);
    xdvfree(y);
    return out;
}

// The largest difference over the middle of two signals, away from the
// edges where both converters see the signal start and stop.
double worstDifference(const Samples &a, const Samples &b, size_t edge)
{
    double worst = 0;
    for (size_t k = edge; k + edge < std::min(a.size(), b.size()); k++) worst = std::max(worst, std::fabs(a[k] - b[k]));
    return worst;
}

double rms(const Samples &x, size_t edge)
{
    double sum = 0;
    for (size_t k = edge; k + edge < x.size(); k++) sum += x[k] * x[k];
    return std::sqrt(sum / double(x.size() - 2 * edge));
}

class AgainstReference : public testing::TestWithParam<double> {
  protected:
    void SetUp() override
    {
        getsfcparam(&cutoff_, &sidelobe_, &transition_, &tolerance_, &fftl_);
        setsfcparam(cutoff_, GetParam(), transition_, tolerance_, fftl_);
    }
    void TearDown() override { setsfcparam(cutoff_, sidelobe_, transition_, tolerance_, fftl_); }
    // The error the sidelobe setting allows, with a little margin for the
    // window's own ripple.
    double allowed() const { return 2 * std::pow(10.0, -GetParam() / 20); }

  private:
    double cutoff_ = 0, sidelobe_ = 0, transition_ = 0, tolerance_ = 0;
    long fftl_ = 0;
};

TEST_P(AgainstReference, PassBandSineKeepsItsFrequencyBothWays)
{
    const long n = 8820;  // 0.2 s
    const Samples x = sine(1000, 44100, n);
    double reached = 0;
    const Samples y = ours(x, 44100, 16000, &reached);
    ASSERT_NEAR(reached, 44100.0 * 4 / 11, 1e-9);
    const Samples r = reference(x, 4.0 / 11);
    EXPECT_EQ(long(y.size()), n * 4 / 11);
    EXPECT_NEAR(double(r.size()), double(y.size()), 2);
    EXPECT_LT(worstDifference(y, r, 200), allowed());
    EXPECT_LT(worstDifference(y, sine(1000, reached, long(y.size())), 200), allowed());

    // Back to 44.1 kHz: the sine again, as the reference's round trip has it.
    double back = 0;
    const Samples z = ours(y, reached, 44100, &back);
    ASSERT_NEAR(back, 44100, 1e-6);
    const Samples rz = reference(r, 11.0 / 4);
    EXPECT_LT(worstDifference(z, x, 600), 2 * allowed());
    EXPECT_LT(worstDifference(z, rz, 600), 2 * allowed());
}

// The filter's stop band begins half a transition width above the cutoff
// (0.95 + 0.025 of the new Nyquist frequency, about 7.82 kHz): from there on
// every sine is attenuated by the sidelobe level asked for.
TEST_P(AgainstReference, StopBandSinesAreAttenuatedByTheSidelobeLevel)
{
    for (double frequency : {7900.0, 8018.0, 8300.0, 10000.0}) {
        const Samples x = sine(frequency, 44100, 8820);
        double reached = 0;
        const Samples y = ours(x, 44100, 16000, &reached);
        EXPECT_LT(20 * std::log10(rms(y, 200) / rms(x, 200)), -(GetParam() - 1)) << frequency << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Sidelobes, AgainstReference, testing::Values(60.0, 80.0, 100.0),
                         [](const testing::TestParamInfo<double> &info) {
                             return std::to_string(int(info.param)) + "dB";
                         });

} // namespace
