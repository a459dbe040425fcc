#ifndef QV_BINARY_IO_H
#define QV_BINARY_IO_H

#include <cstdint>
#include <cstdio>

// Typed arrays to and from binary streams.
//
// Byte order: with a swap flag of 0 file elements are in the host order
// (little-endian); with a non-zero flag their bytes are reversed, so a file is
// big-endian exactly when it was written with the flag set. Functions without
// a flag use the host order. File widths are explicit: short 16 bits, long24 a
// 24-bit integer packed in 3 bytes, long32 32 bits, float and double IEEE 754.
// A long32 read into a 64-bit long is sign- (or zero-) extended, and its low
// 32 bits are written.
//
// Readers take (array, length, [weight,] [swap,] stream) and return the
// number of elements read; the elements after the last one read are set to 0.
// When nothing at all can be read the array is left as it was, except for the
// readers marked "zero-filled", which then set the whole array to 0. A weight
// multiplies each value after the swap.
//
// Writers take (array, length, [weight,] [swap,] stream), stop at the first
// failed write and return the number of elements written. Doubles become
// integers by rounding (floor(x + 0.5)) multiplied by the weight first, and
// the low 16, 24 or 32 bits of the result are written: there is no clipping,
// callers keep values within the range of the format.
//
// A null array or a length of 0 or less gives 0 with nothing done.

long qvFReadShort(short *array, long length, int swap, FILE *stream);
long qvFReadInt(int *array, long length, int swap, FILE *stream);
long qvFReadLong(long *array, long length, int swap, FILE *stream);
long qvFReadULong(unsigned long *array, long length, int swap, FILE *stream);
long qvFReadLong64(int64_t *array, long length, int swap, FILE *stream);
long qvFReadULong64(uint64_t *array, long length, int swap, FILE *stream);
long qvFReadFloat(float *array, long length, int swap, FILE *stream);
long qvFReadFloatWeighted(float *array, long length, float weight, int swap, FILE *stream);
long qvFReadDouble(double *array, long length, int swap, FILE *stream);
long qvFReadDoubleWeighted(double *array, long length, double weight, int swap, FILE *stream);
// long32 into longs, zero-filled.
long qvFReadLong32(long *array, long length, int swap, FILE *stream);
long qvFReadULong32(unsigned long *array, long length, int swap, FILE *stream);
// long24 into 32-bit integers, zero-filled: signed extends bit 23.
long qvFReadLong24(int32_t *array, long length, int swap, FILE *stream);
long qvFReadULong24(uint32_t *array, long length, int swap, FILE *stream);

// Items in the host order, without conversion. The byte readers do not fill
// the rest of the array.
long qvFReadInt16Raw(int16_t *array, long length, FILE *stream);
long qvFReadUInt16Raw(uint16_t *array, long length, FILE *stream);
long qvFReadInt32Raw(int32_t *array, long length, FILE *stream);
long qvFReadUInt32Raw(uint32_t *array, long length, FILE *stream);
long qvFReadBytes(void *array, long length, FILE *stream);
long qvFReadInt8Raw(int8_t *array, long length, FILE *stream);

// Into doubles (times the weight).
long qvFReadShortToDouble(double *array, long length, int swap, FILE *stream);
long qvFReadShortToDoubleWeighted(double *array, long length, double weight, int swap, FILE *stream);
long qvFReadLong24ToDouble(double *array, long length, int swap, FILE *stream);
long qvFReadLong24ToDoubleWeighted(double *array, long length, double weight, int swap, FILE *stream);
long qvFReadLong32ToDouble(double *array, long length, int swap, FILE *stream);
long qvFReadLong32ToDoubleWeighted(double *array, long length, double weight, int swap, FILE *stream);
long qvFReadLongToDouble(double *array, long length, int swap, FILE *stream);
long qvFReadLongToDoubleWeighted(double *array, long length, double weight, int swap, FILE *stream);
long qvFReadFloatToDouble(double *array, long length, int swap, FILE *stream);
long qvFReadFloatToDoubleWeighted(double *array, long length, double weight, int swap, FILE *stream);

// 8-bit samples into 16-bit ones: unsigned (b - 128) * 256, signed b * 256,
// and the G.711 codes.
long qvFReadUInt8ToShort(short *array, long length, FILE *stream);
long qvFReadInt8ToShort(short *array, long length, FILE *stream);
long qvFReadALawToShort(short *array, long length, FILE *stream);
long qvFReadULawToShort(short *array, long length, FILE *stream);

long qvFWriteShort(const short *array, long length, int swap, FILE *stream);
long qvFWriteInt(const int *array, long length, int swap, FILE *stream);
long qvFWriteLong(const long *array, long length, int swap, FILE *stream);
long qvFWriteULong(const unsigned long *array, long length, int swap, FILE *stream);
long qvFWriteLong32(const long *array, long length, int swap, FILE *stream);
long qvFWriteULong32(const unsigned long *array, long length, int swap, FILE *stream);
long qvFWriteLong64(const int64_t *array, long length, int swap, FILE *stream);
long qvFWriteULong64(const uint64_t *array, long length, int swap, FILE *stream);
long qvFWriteLong24(const int32_t *array, long length, int swap, FILE *stream);
long qvFWriteULong24(const uint32_t *array, long length, int swap, FILE *stream);
long qvFWriteFloat(const float *array, long length, int swap, FILE *stream);
long qvFWriteFloatWeighted(const float *array, long length, float weight, int swap, FILE *stream);
long qvFWriteDouble(const double *array, long length, int swap, FILE *stream);
long qvFWriteDoubleWeighted(const double *array, long length, double weight, int swap, FILE *stream);

long qvFWriteInt16Raw(const int16_t *array, long length, FILE *stream);
long qvFWriteUInt16Raw(const uint16_t *array, long length, FILE *stream);
long qvFWriteInt32Raw(const int32_t *array, long length, FILE *stream);
long qvFWriteUInt32Raw(const uint32_t *array, long length, FILE *stream);
long qvFWriteBytes(const void *array, long length, FILE *stream);
long qvFWriteInt8Raw(const int8_t *array, long length, FILE *stream);

long qvFWriteDoubleToFloat(const double *array, long length, int swap, FILE *stream);
long qvFWriteDoubleToFloatWeighted(const double *array, long length, double weight, int swap, FILE *stream);
long qvFWriteDoubleToShort(const double *array, long length, int swap, FILE *stream);
long qvFWriteDoubleToShortWeighted(const double *array, long length, double weight, int swap, FILE *stream);
long qvFWriteDoubleToLong24(const double *array, long length, int swap, FILE *stream);
long qvFWriteDoubleToLong24Weighted(const double *array, long length, double weight, int swap, FILE *stream);
long qvFWriteDoubleToLong32(const double *array, long length, int swap, FILE *stream);
long qvFWriteDoubleToLong32Weighted(const double *array, long length, double weight, int swap, FILE *stream);
long qvFWriteDoubleToLong(const double *array, long length, int swap, FILE *stream);
long qvFWriteDoubleToLongWeighted(const double *array, long length, double weight, int swap, FILE *stream);

// 24- or 32-bit samples to 16-bit ones, rounded: round(v / 256) and
// round(v / 65536). Here the swap flag applies to the input values (their
// bytes are reversed first); the output is in the host order.
long qvFWriteLong24ToShort(const int32_t *array, long length, int swap, FILE *stream);
long qvFWriteLong32ToShort(const int32_t *array, long length, int swap, FILE *stream);

// 16-bit samples to 8-bit ones: unsigned trunc(s / 256) + 128, signed
// trunc(s / 256) (both modulo 256), and the G.711 codes.
long qvFWriteShortToUInt8(const short *array, long length, FILE *stream);
long qvFWriteShortToInt8(const short *array, long length, FILE *stream);
long qvFWriteShortToALaw(const short *array, long length, FILE *stream);
long qvFWriteShortToULaw(const short *array, long length, FILE *stream);

// Doubles as samples of a bit depth: 16 to 23 short, 24 to 31 long24, 32
// long32, 33 to 63 float, 64 and above double. Below 16 the result is -1 and
// nothing is read or written.
//
// The weighted pair multiplies by the weight. The normalised pair makes the
// weight the value of full scale: reading maps a sample s to s * weight /
// factor (factor 2^15, 2^23 or 2^31, 1 for floats and doubles), writing maps
// v to v * factor / weight, so writing back what was read with the same
// weight gives back the samples. A weight of 0 cannot stand for full scale:
// the normalised writer then writes floats and doubles unscaled and refuses
// the integer depths with -1.
long qvFReadBitToDoubleWeighted(double *array, long length, double weight, int samp_bit, int swap, FILE *stream);
long qvFReadBitToDoubleNormalized(double *array, long length, double weight, int samp_bit, int swap, FILE *stream);
long qvFWriteDoubleToBitWeighted(const double *array, long length, double weight, int samp_bit, int swap,
                                 FILE *stream);
long qvFWriteDoubleToBitNormalized(const double *array, long length, double weight, int samp_bit, int swap,
                                   FILE *stream);

// Reads one frame of length doubles as the normalised reader does. A
// negative shift sets the first -shift elements (at most length) to 0 and
// reads the rest behind them; any other shift reads a whole new frame.
// Returns the zeroed head plus the number read, or the read's negative result.
long qvFReadBitToDoubleNormalizedShift(double *array, long length, long shift, double weight, int samp_bit, int swap,
                                       FILE *stream);

#endif
