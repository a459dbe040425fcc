#ifndef VELMORIN_EVAL_EVALMEASURE_H
#define VELMORIN_EVAL_EVALMEASURE_H

// Measures of a synthesised signal against its input: level, spectral
// distances on a mel scale, and F0 tracks compared frame by frame.
#include <vector>

namespace velmorineval {

// 10 log10 of the mean square.
double levelDB(const std::vector<double> &x);

struct SpectralDistance {
    double logMelMedian = 0.0;  // dB, median over the frames
    double melCepstralMean = 0.0; // dB, mean over the frames
    long frames = 0;
};

// Both signals in frames of 25 ms every 5 ms (Hann window), 40 mel bands up
// to fs / 2. The log-mel distance of a frame is the RMS difference of the
// band levels in dB; the mel-cepstral distance is 10 / ln 10 times
// sqrt(2 sum (c_d - c'_d)^2) over the cepstral coefficients 1 .. 24 of the
// log band amplitudes. Frames more than 50 dB below the input's loudest are
// left out (pauses).
SpectralDistance spectralDistance(const std::vector<double> &input, const std::vector<double> &output, double fs);

struct F0Comparison {
    long bothVoiced = 0;
    double voicingError = 0.0;   // fraction of frames whose voicing differs
    // The two ways it differs, as fractions of all frames (they add up to it).
    double unvoicedToVoiced = 0.0; // unvoiced in the input, voiced in the output
    double voicedToUnvoiced = 0.0; // voiced in the input, unvoiced in the output
    double grossError = 0.0;     // fraction of the voiced pairs more than 20 % apart
    double centsMeanAbs = 0.0;   // mean |1200 log2(out / (factor x in))| of the others
    double medianRatio = 0.0;    // median of out / in over the voiced pairs
};

// Frame by frame over the shorter track; a value above 0 is voiced.
F0Comparison compareF0(const std::vector<double> &input, const std::vector<double> &output, double factor);

} // namespace velmorineval

#endif
