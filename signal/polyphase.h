#ifndef QV_POLYPHASE_H
#define QV_POLYPHASE_H

#include <vector>

#include "vector/vector.h"

namespace qv {

// A FIR filter applied to a signal up-sampled by up (up - 1 zeros after
// every sample) at chosen places only: each place meets one phase of the
// filter, every up-th tap, so a conversion by up/down computes each output
// from filter length / up products and never forms the up-sampled signal.
class PolyphaseFilter {
public:
    PolyphaseFilter(const _qvDVector *filter, long up);

    // Adds to out[m], m < count, the up-sampled x (n samples) convolved in
    // full with the filter at place first + m·step (step >= 1); places count
    // from x's first up-sampled sample, and samples outside x are zeros.
    void addConvolved(const double *x, long n, long first, long step, long count, double *out) const;

private:
    long up_;
    long taps_;                   // per phase
    std::vector<double> phases_;  // up phases of taps_, each in the order of the samples it meets
};

} // namespace qv

#endif
