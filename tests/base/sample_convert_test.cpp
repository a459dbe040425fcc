/*
 * Converts arrays of doubles to raw samples and back at several bit depths and compares the
 * results with exact values. The depth alone tells the converters how memory is laid out: the
 * cases use int16_t up to 16 bits, int32_t for 24 and 32, float for 33, and double for 64 and 80.
 * Most writing cases go through toSamples, which sizes the output and picks the clipping or the
 * plain converter, while reading cases pass an untyped pointer straight to the library. In the
 * normalised forms the weight stands for full amplitude instead of being a plain factor. The tests
 * share no state and can run in any order.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvFile.h"

namespace {

// T has to be the type that the depth in bits calls for, because the output holds one T for each
// input value and the converter fills it by depth.
template <class T>
std::vector<T> toSamples(std::vector<double> values, int bits, double weight, bool clip)
{
    std::vector<T> out(values.size());
    const auto n = static_cast<long>(values.size());
    const long done = clip ? qvConvertDoubleToSampleClip(values.data(), n, out.data(), bits, weight)
                           : qvConvertDoubleToSample(values.data(), n, out.data(), bits, weight);
    // A wrong count is reported without stopping, so the caller still compares the values.
    EXPECT_EQ(done, n);
    return out;
}

} // namespace

TEST(SampleConvert, SixteenBitsRoundHalfUpAndClipOnlyWhenAsked)
{
    // Rounding is floor(x + 0.5): -2.5 gives -2 and 2.5 gives 3, so halves go up, not away from
    // zero. 32767.5 becomes 32768, one past the top of the range.
    const std::vector<double> values{40000.0, 32767.5, -32768.4, -2.5, 2.5, -40000.0};
    // Without clipping only the low 16 bits are kept, so 32768 wraps to -32768 and 40000 to
    // -25536.
    EXPECT_EQ(toSamples<int16_t>(values, 16, 1.0, false),
              (std::vector<int16_t>{40000 - 65536, -32768, -32768, -2, 3, -40000 + 65536}));
    EXPECT_EQ(toSamples<int16_t>(values, 16, 1.0, true),
              (std::vector<int16_t>{32767, 32767, -32768, -2, 3, -32768}));
    // 8-bit and 12-bit samples travel as 16-bit integers too.
    EXPECT_EQ(toSamples<int16_t>({1.5}, 8, 2.0, true), (std::vector<int16_t>{3}));
}

TEST(SampleConvert, WiderIntegersKeepTheirOwnScale)
{
    // 8388607.6 is below 2^23 but rounds up to it, so the limit has to hold after rounding as
    // well.
    EXPECT_EQ(toSamples<int32_t>({8388607.6, 9000000.0, -9000000.0}, 24, 1.0, true),
              (std::vector<int32_t>{8388607, 8388607, -8388608}));
    // The unclipped value may exceed 24 bits, since it still fits the 32-bit integer that carries
    // it.
    EXPECT_EQ(toSamples<int32_t>({9000000.0}, 24, 1.0, false), (std::vector<int32_t>{9000000}));
    EXPECT_EQ(toSamples<int32_t>({3e9, -3e9, 0.5}, 32, 1.0, true),
              (std::vector<int32_t>{2147483647, -2147483647 - 1, 1}));
}

TEST(SampleConvert, FloatsAndDoublesClipToUnitRange)
{
    EXPECT_EQ(toSamples<float>({1.5, -3.0, 0.25}, 33, 1.0, true), (std::vector<float>{1.0f, -1.0f, 0.25f}));
    EXPECT_EQ(toSamples<float>({1.5}, 33, 1.0, false), (std::vector<float>{1.5f}));
    // The identity copy is never clipped; any other weight is.
    EXPECT_EQ(toSamples<double>({3.0}, 64, 1.0, true), (std::vector<double>{3.0}));
    // The weight is applied before the limit: 3.0 * 0.5 = 1.5 is cut to 1.0, while -0.25 passes.
    EXPECT_EQ(toSamples<double>({3.0, -0.5}, 64, 0.5, true), (std::vector<double>{1.0, -0.25}));
    EXPECT_EQ(toSamples<double>({3.0}, 64, 0.5, false), (std::vector<double>{1.5}));
}

TEST(SampleConvert, OutOfRangeValuesAreDefined)
{
    // Nothing a caller passes makes the conversion undefined: NaN gives 0 and
    // values beyond any integer saturate.
    const std::vector<double> wild{NAN, 1e300, -1e300, INFINITY};
    EXPECT_EQ(toSamples<int16_t>(wild, 16, 1.0, true), (std::vector<int16_t>{0, 32767, -32768, 32767}));
    EXPECT_EQ(toSamples<int32_t>(wild, 32, 1.0, true)[0], 0);
    // Without clipping, 1e300 first saturates at 2^63 - 1, whose low 32 bits are all ones. A plain
    // cast of such a double to an integer is undefined in C++.
    const auto unclipped = toSamples<int32_t>(wild, 24, 1.0, false);
    EXPECT_EQ(unclipped[0], 0);
    EXPECT_EQ(unclipped[1], -1); // low 32 bits of the largest 64-bit integer
}

TEST(SampleConvert, RawToDoubles)
{
    const int16_t shorts[] = {16384, -32768};
    const int32_t longs[] = {-8388608, 8388607};
    const float floats[] = {0.5f, -2.0f};
    const double doubles[] = {0.125, 3.0};
    double out[2];
    struct Case {
        const void *src;
        int bits;
        double weight;
        double first;
        double second;
    };
    // Reading multiplies by the weight and neither masks nor limits: 16384 at 12 bits and weight 2
    // gives 32768, beyond what 12 bits could hold.
    for (const Case &c : {Case{shorts, 16, 1.0, 16384, -32768}, Case{shorts, 12, 2.0, 32768, -65536},
                          Case{longs, 24, 0.5, -4194304, 4194303.5}, Case{longs, 32, 1.0, -8388608, 8388607},
                          Case{floats, 33, 2.0, 1.0, -4.0}, Case{doubles, 64, 1.0, 0.125, 3.0},
                          Case{doubles, 80, -1.0, -0.125, -3.0}}) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(qvConvertSampleToDouble(c.src, 2, out, c.bits, c.weight), 2);
        EXPECT_EQ(out[0], c.first);
        EXPECT_EQ(out[1], c.second);
    }
}

TEST(SampleConvert, NormalisedFormsUseTheFullScaleOfTheDepth)
{
    const int16_t sample[] = {16384};
    double value = 0;
    // The full scale of 16 bits is 32768, so 16384 / 32768 * 1.0 gives 0.5. A weight of 32768
    // cancels the division and returns the raw number.
    EXPECT_EQ(qvConvertSampleToDoubleNormalized(sample, 1, &value, 16, 1.0), 1);
    EXPECT_EQ(value, 0.5);
    qvConvertSampleToDoubleNormalized(sample, 1, &value, 16, 32768.0);
    EXPECT_EQ(value, 16384.0);
    const int16_t small[] = {64};
    // 64 gives 0.5 here, so the full scale used at a depth of 12 is 128.
    qvConvertSampleToDoubleNormalized(small, 1, &value, 12, 1.0);
    EXPECT_EQ(value, 0.5);

    const double half[] = {0.5};
    int16_t written = 0;
    EXPECT_EQ(qvConvertDoubleToSampleNormalized(half, 1, &written, 16, 1.0), 1);
    EXPECT_EQ(written, 16384);
    const double over[] = {1.0};
    // 1.0 scales to 32768, which the clipping form holds at 32767.
    EXPECT_EQ(qvConvertDoubleToSampleClipNormalized(over, 1, &written, 16, 1.0), 1);
    EXPECT_EQ(written, 32767);

    // Reading and writing with the same weight are inverse.
    const int32_t samples[] = {-8388608, 12345, 8388607};
    double values[3];
    qvConvertSampleToDoubleNormalized(samples, 3, values, 24, 7.0);
    int32_t back[3];
    qvConvertDoubleToSampleClipNormalized(values, 3, back, 24, 7.0);
    EXPECT_EQ(std::vector<int32_t>(back, back + 3), std::vector<int32_t>(samples, samples + 3));

    // A full scale of 0 means nothing: refused, destination untouched.
    written = 9;
    EXPECT_EQ(qvConvertDoubleToSampleNormalized(half, 1, &written, 16, 0.0), 0);
    EXPECT_EQ(qvConvertDoubleToSampleClipNormalized(half, 1, &written, 16, 0.0), 0);
    EXPECT_EQ(written, 9);
}

TEST(SampleConvert, NothingToConvert)
{
    const double values[] = {1.0};
    // The 9s are markers: a zero or negative count, or a null pointer, must return 0 and leave
    // them as they are.
    int16_t out = 9;
    double back = 9;
    EXPECT_EQ(qvConvertDoubleToSample(values, 0, &out, 16, 1.0), 0);
    EXPECT_EQ(qvConvertDoubleToSampleClip(nullptr, 1, &out, 16, 1.0), 0);
    EXPECT_EQ(qvConvertDoubleToSample(values, 1, nullptr, 16, 1.0), 0);
    EXPECT_EQ(qvConvertSampleToDouble(&out, -1, &back, 16, 1.0), 0);
    EXPECT_EQ(qvConvertSampleToDoubleNormalized(nullptr, 1, &back, 16, 1.0), 0);
    EXPECT_EQ(out, 9);
    EXPECT_EQ(back, 9);
}
