/*
 * Reads and writes arrays of doubles in a stored form chosen at run time from a bit depth. The
 * weighted functions map the depth to a form and call the matching typed function; the normalized
 * ones first combine the weight with a full-scale factor and then go through them. Negative
 * results report a depth or weight that cannot be used, while 0 and short counts come from empty
 * requests or the stream.
 */
#include <algorithm>

#include "base/qvBinaryIo.h"
#include "base/qvNumber.h"

namespace {

enum class Format { unsupported, shortInt, long24, long32, single, dual };

// Depths between the standard ones fall to the next lower form: 20 is handled as 16-bit, 31 as
// 24-bit and 48 as float. The tests must run from high to low for this to work. Anything below 16,
// negative depths included, is unsupported.
Format formatOf(int samp_bit)
{
    if (samp_bit >= 64) return Format::dual;
    if (samp_bit >= 33) return Format::single;
    if (samp_bit == 32) return Format::long32;
    if (samp_bit >= 24) return Format::long24;
    if (samp_bit >= 16) return Format::shortInt;
    return Format::unsupported;
}

} // namespace

long qvFReadBitToDoubleWeighted(double *array, long length, double weight, int samp_bit, int swap, FILE *stream)
{
    // This precedes the depth check, so an empty request returns 0 even for an unsupported depth.
    if (array == nullptr || length <= 0) return 0;
    switch (formatOf(samp_bit)) {
    case Format::dual: return qvFReadDoubleWeighted(array, length, weight, swap, stream);
    case Format::single: return qvFReadFloatToDoubleWeighted(array, length, weight, swap, stream);
    case Format::long32: return qvFReadLong32ToDoubleWeighted(array, length, weight, swap, stream);
    case Format::long24: return qvFReadLong24ToDoubleWeighted(array, length, weight, swap, stream);
    case Format::shortInt: return qvFReadShortToDoubleWeighted(array, length, weight, swap, stream);
    case Format::unsupported: break;
    }
    return -1;
}

long qvFReadBitToDoubleNormalized(double *array, long length, double weight, int samp_bit, int swap, FILE *stream)
{
    // With a factor of 32768 and a weight of 1, a sample of 16384 would come out as 0.5.
    return qvFReadBitToDoubleWeighted(array, length, weight / qvGetDoubleNormalizeFactor(samp_bit), samp_bit, swap,
                                      stream);
}

long qvFWriteDoubleToBitWeighted(const double *array, long length, double weight, int samp_bit, int swap,
                                 FILE *stream)
{
    if (array == nullptr || length <= 0) return 0;
    switch (formatOf(samp_bit)) {
    case Format::dual: return qvFWriteDoubleWeighted(array, length, weight, swap, stream);
    case Format::single: return qvFWriteDoubleToFloatWeighted(array, length, weight, swap, stream);
    case Format::long32: return qvFWriteDoubleToLong32Weighted(array, length, weight, swap, stream);
    case Format::long24: return qvFWriteDoubleToLong24Weighted(array, length, weight, swap, stream);
    case Format::shortInt: return qvFWriteDoubleToShortWeighted(array, length, weight, swap, stream);
    case Format::unsupported: break;
    }
    return -1;
}

long qvFWriteDoubleToBitNormalized(const double *array, long length, double weight, int samp_bit, int swap,
                                   FILE *stream)
{
    if (array == nullptr || length <= 0) return 0;
    const Format format = formatOf(samp_bit);
    if (format == Format::single || format == Format::dual) {
        // Floating forms need no full-scale factor here, and a weight of 0 counts as 1.
        return qvFWriteDoubleToBitWeighted(array, length, weight == 0.0 ? 1.0 : 1.0 / weight, samp_bit, swap, stream);
    }
    // Dividing full scale by a weight of 0 would write nothing but overflow.
    if (format == Format::unsupported || weight == 0.0) return -1;
    // For integer forms this is the reciprocal of the scale used when reading, so the same weight
    // undoes it, apart from rounding.
    return qvFWriteDoubleToBitWeighted(array, length, qvGetDoubleNormalizeFactor(samp_bit) / weight, samp_bit, swap,
                                       stream);
}

long qvFReadBitToDoubleNormalizedShift(double *array, long length, long shift, double weight, int samp_bit, int swap,
                                       FILE *stream)
{
    if (array == nullptr) return 0;
    long head = 0;
    if (shift < 0) {
        // The frame starts before the data; a head longer than the frame is
        // all the frame there is.
        head = std::min(-shift, std::max(length, 0L));
        std::fill(array, array + head, 0.0);
    }
    // With shift -20 and length 10, the frame is all zeros and the stream is not touched.
    if (length - head <= 0) return head;
    const long n = qvFReadBitToDoubleNormalized(array + head, length - head, weight, samp_bit, swap, stream);
    // The zeros count as delivered: with shift -3, length 10 and 5 samples read, the result is 8.
    // An error replaces the count, although the zeros are already in place.
    return n < 0 ? n : head + n;
}
