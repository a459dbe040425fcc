/*
 * Converts arrays of samples between double and the stored form of a given bit depth, scaling each
 * by a weight. The depth decides two things apart: rawOf picks the storage type and clipRange the
 * limits used when clipping. Plain and clipped writing share toSample, while the normalized calls
 * only work out a new weight and pass it to the unnormalized ones. qvCountClippedSamples writes
 * nothing; it rounds or narrows as the clipped writing does and counts the results outside the
 * limits. The conversions answer the number of samples handled, 0 for null pointers or an empty
 * count.
 */
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/binaryElement.h"
#include "base/qvNumber.h"
#include "base/qvSampleConvert.h"

using qv::binary::roundToLowBits;

namespace {

enum class Raw { int16, int32, single, dual };

// Storage can be wider than the depth: 8 bits are kept in int16_t and 24 bits in int32_t, while 33
// to 63 go to float and 64 up to double.
Raw rawOf(int bits)
{
    if (bits < 24) return Raw::int16;
    if (bits <= 32) return Raw::int32;
    if (bits < 64) return Raw::single;
    return Raw::dual;
}

struct Range {
    double low;
    double high;
};

// Finer steps than rawOf: 8 and 16 bits share int16_t storage but not limits, and 24 to 31 bits
// keep the 24-bit limits inside an int32_t. Depths above 32 are floating point and limited to -1
// to 1.
Range clipRange(int bits)
{
    if (bits < 16) return {-128.0, 127.0};
    if (bits < 24) return {-32768.0, 32767.0};
    if (bits < 32) return {-8388608.0, 8388607.0};
    if (bits == 32) return {-2147483648.0, 2147483647.0};
    return {-1.0, 1.0};
}

// A NaN fails both comparisons and comes back unchanged, so roundLimited replaces it before
// calling.
template <class T>
double limited(T x, Range range)
{
    return x < range.low ? range.low : x > range.high ? range.high : x;
}

// floor(x + 0.5) of the value limited to the range (NaN counts as 0). Once
// limited, the value fits the integer, so truncation plus a correction for
// negative fractions gives the floor without a library call per sample.
template <class Int>
Int roundLimited(double x, Range range)
{
    // For -2.7, half is -2.2, which truncates to -2; that is above half, so 1 is taken off and the
    // result is -3. Limiting before adding 0.5 keeps the 32-bit top at 2147483647.5, which still
    // truncates into int32_t.
    const double half = limited(x == x ? x : 0.0, range) + 0.5;
    const auto truncated = static_cast<int32_t>(half);
    return static_cast<Int>(truncated - (static_cast<double>(truncated) > half ? 1 : 0));
}

template <class T, class Convert>
void eachToRaw(const double *src, long count, void *dst, Convert convert)
{
    T *out = static_cast<T *>(dst);
    for (long i = 0; i < count; i++) out[i] = convert(src[i]);
}

// Each sample is widened before the multiplication, so a fractional weight loses nothing to
// integer arithmetic.
template <class T>
void eachToDouble(const void *src, long count, double *dst, double weight)
{
    const T *in = static_cast<const T *>(src);
    for (long i = 0; i < count; i++) dst[i] = static_cast<double>(in[i]) * weight;
}

long toSample(const double *src, long count, void *dst, int bits, double weight, bool clip)
{
    if (src == nullptr || dst == nullptr || count <= 0) return 0;
    const Raw raw = rawOf(bits);
    // This copy comes before the clip flag is looked at, so at 64 bits and weight 1 values beyond
    // 1 are kept. qvCountClippedSamples answers 0 for the same case.
    if (raw == Raw::dual && weight == 1.0) {
        memcpy(dst, src, static_cast<size_t>(count) * sizeof(double));
        return count;
    }
    const Range range = clipRange(bits);
    switch (raw) {
    case Raw::int16:
        // The choice of clipping is made outside the loop, so no sample pays for the test.
        if (clip) eachToRaw<int16_t>(src, count, dst, [=](double v) { return roundLimited<int16_t>(v * weight, range); });
        else eachToRaw<int16_t>(src, count, dst, [=](double v) { return roundToLowBits<int16_t>(v * weight); });
        break;
    case Raw::int32:
        if (clip) eachToRaw<int32_t>(src, count, dst, [=](double v) { return roundLimited<int32_t>(v * weight, range); });
        else eachToRaw<int32_t>(src, count, dst, [=](double v) { return roundToLowBits<int32_t>(v * weight); });
        break;
    case Raw::single:
        // Limited after the narrowing, so a float never lands above 1.
        if (clip) eachToRaw<float>(src, count, dst, [=](double v) { return static_cast<float>(limited(static_cast<float>(v * weight), range)); });
        else eachToRaw<float>(src, count, dst, [=](double v) { return static_cast<float>(v * weight); });
        break;
    case Raw::dual:
        if (clip) eachToRaw<double>(src, count, dst, [=](double v) { return limited(v * weight, range); });
        else eachToRaw<double>(src, count, dst, [=](double v) { return v * weight; });
        break;
    }
    return count;
}

// convert must give the value as it stands just before limiting, still in a type that can hold
// results out of range. A NaN is not counted.
template <class T>
long countBeyond(const double *src, long count, Range range, T convert)
{
    long beyond = 0;
    for (long i = 0; i < count; i++) {
        const double x = convert(src[i]);
        beyond += x < range.low || x > range.high ? 1 : 0;
    }
    return beyond;
}

} // namespace

long qvCountClippedSamples(const double *src, long count, int bits, double weight)
{
    if (src == nullptr || count <= 0) return 0;
    const Range range = clipRange(bits);
    switch (rawOf(bits)) {
    case Raw::int16:
    // The floor stays a double, so a result too large for the integer can still be compared. At 16
    // bits 32767.4 gives 32767 and is not counted, while 32767.5 gives 32768 and is.
    case Raw::int32: return countBeyond(src, count, range, [=](double v) { return std::floor(v * weight + 0.5); });
    // Narrowed first, as in toSample: 1.00000001 becomes exactly 1 as a float and is not counted.
    case Raw::single: return countBeyond(src, count, range, [=](double v) { return static_cast<float>(v * weight); });
    case Raw::dual: return weight == 1.0 ? 0 : countBeyond(src, count, range, [=](double v) { return v * weight; });
    }
    return 0;
}

long qvConvertSampleToDouble(const void *src, long count, double *dst, int bits, double weight)
{
    if (src == nullptr || dst == nullptr || count <= 0) return 0;
    switch (rawOf(bits)) {
    case Raw::int16: eachToDouble<int16_t>(src, count, dst, weight); break;
    case Raw::int32: eachToDouble<int32_t>(src, count, dst, weight); break;
    case Raw::single: eachToDouble<float>(src, count, dst, weight); break;
    case Raw::dual:
        if (weight == 1.0) memcpy(dst, src, static_cast<size_t>(count) * sizeof(double));
        else eachToDouble<double>(src, count, dst, weight);
        break;
    }
    return count;
}

long qvConvertDoubleToSample(const double *src, long count, void *dst, int bits, double weight)
{
    return toSample(src, count, dst, bits, weight, false);
}

long qvConvertDoubleToSampleClip(const double *src, long count, void *dst, int bits, double weight)
{
    return toSample(src, count, dst, bits, weight, true);
}

long qvConvertSampleToDoubleNormalized(const void *src, long count, double *dst, int bits, double weight)
{
    // Dividing by the factor here and multiplying by it when writing makes the two directions undo
    // each other's scaling for the same bits and weight.
    return qvConvertSampleToDouble(src, count, dst, bits, weight / qvGetDoubleNormalizeFactor(bits));
}

long qvConvertDoubleToSampleNormalized(const double *src, long count, void *dst, int bits, double weight)
{
    // The weight is a divisor below; with zero nothing is written and the answer is 0.
    if (weight == 0.0) return 0;
    return qvConvertDoubleToSample(src, count, dst, bits, qvGetDoubleNormalizeFactor(bits) / weight);
}

long qvConvertDoubleToSampleClipNormalized(const double *src, long count, void *dst, int bits, double weight)
{
    if (weight == 0.0) return 0;
    return qvConvertDoubleToSampleClip(src, count, dst, bits, qvGetDoubleNormalizeFactor(bits) / weight);
}
