#ifndef QV_MRESAMPLE_H
#define QV_MRESAMPLE_H

#include "base/qvBase.h"
#include "vector/vector.h"

// Sampling-rate conversion of raw sample files (doubles, or 16-bit samples
// with doubles 0; swap flags reverse the bytes of every element), frame by
// frame so that a file of any length converts in bounded memory, or whole.
// The output starts at the first input sample: the filter's delay is
// skipped. Every form answers 0 (or null) when a file cannot be opened, the
// ratio or filter cannot be made, or the output could not be written whole.

// Converts by up/down through filter, which is consumed (freed) whatever
// the outcome: ceil(samples · up / down) values, the last ones taking the
// filter's response past the input's end.
qvBool resamplefile(const char *ipath, int swap_in, const char *opath, int swap_out, qvDVector filter, long up,
                    long down, qvBool doubles);
qvBool resampledoublefile(const char *ipath, int swap_in, const char *opath, int swap_out, qvDVector filter,
                          long up, long down);
qvBool resampleshortfile(const char *ipath, int swap_in, const char *opath, int swap_out, qvDVector filter,
                         long up, long down);

// resamplefile with the ratio and the filter made from the two frequencies
// and the process-wide conversion parameters.
qvBool sfconvlongfile_main(const char *ipath, int swap_in, double i_samp_freq, const char *opath, int swap_out,
                           double o_samp_freq, qvBool doubles);
qvBool sfconvlongdoublefile(const char *ipath, int swap_in, double i_samp_freq, const char *opath, int swap_out,
                            double o_samp_freq);
qvBool sfconvlongshortfile(const char *ipath, int swap_in, double i_samp_freq, const char *opath, int swap_out,
                           double o_samp_freq);

// The whole file in memory through xdvsfconv.
qvBool sfconvdoublefile(const char *ipath, int swap_in, double i_samp_freq, const char *opath, int swap_out,
                        double o_samp_freq);
qvBool sfconvshortfile(const char *ipath, int swap_in, double i_samp_freq, const char *opath, int swap_out,
                       double o_samp_freq);

// The converted file as a new vector of (samples · up / down) values,
// filtered in frames of the process-wide frame length; equal to xdvsfconv
// of the whole file.
qvDVector xdvsfconvfile(const char *ipath, int swap_in, double i_samp_freq, double o_samp_freq, qvBool doubles);
qvDVector xdvsfconvdoublefile(const char *ipath, int swap_in, double i_samp_freq, double o_samp_freq);
qvDVector xdvsfconvshortfile(const char *ipath, int swap_in, double i_samp_freq, double o_samp_freq);
// xdvsfconvfile of 16-bit samples, written as 16-bit samples.
qvBool sfconvframefile(const char *ipath, int swap_in, double i_samp_freq, const char *opath, int swap_out,
                       double o_samp_freq);

#endif
