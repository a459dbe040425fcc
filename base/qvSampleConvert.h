#ifndef QV_SAMPLE_CONVERT_H
#define QV_SAMPLE_CONVERT_H

// Raw sample arrays to and from doubles. The bit depth chooses the raw
// element: below 24 bits 16-bit integers, 24 to 32 bits 32-bit integers (a
// 24-bit sample keeps its own scale, full scale 2^23), 33 to 63 bits 32-bit
// floats (33 is the code for floating-point samples), 64 and above doubles.
//
// Each takes (source, count, destination, bits, weight), converts count
// elements and answers count, or 0 with nothing written when an array is null
// or count is 0 or less.
//
// To raw, values times the weight are rounded (floor(x + 0.5)) for the
// integer elements. Without clipping a 16-bit element keeps the low 16 bits
// of the rounded value; with clipping the value is first limited to the
// format's range (+-128 below 16 bits, +-32768, +-2^23 or +-2^31 for
// integers, [-1, 1] for floats and doubles). Doubles to doubles with a
// weight of exactly 1 are copied unchanged and never clipped.
//
// In the normalised forms the weight is the value that stands for full scale
// (the factor of qvGetDoubleNormalizeFactor): a sample s reads as
// s * weight / factor and a value v writes as v * factor / weight. A weight
// of 0 stands for no full scale: the writers then answer 0.

long qvConvertSampleToDouble(const void *src, long count, double *dst, int bits, double weight);
long qvConvertDoubleToSample(const double *src, long count, void *dst, int bits, double weight);
long qvConvertDoubleToSampleClip(const double *src, long count, void *dst, int bits, double weight);
long qvConvertSampleToDoubleNormalized(const void *src, long count, double *dst, int bits, double weight);
long qvConvertDoubleToSampleNormalized(const double *src, long count, void *dst, int bits, double weight);
long qvConvertDoubleToSampleClipNormalized(const double *src, long count, void *dst, int bits, double weight);

// How many of count values qvConvertDoubleToSampleClip limits at this depth
// and weight: those beyond the range once rounded (integers) or narrowed to
// a float; none for doubles at a weight of exactly 1. 0 for a null array or
// a count of 0 or less.
long qvCountClippedSamples(const double *src, long count, int bits, double weight);

#endif
