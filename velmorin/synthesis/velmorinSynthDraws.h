#ifndef VELMORIN_SYNTH_DRAWS_H
#define VELMORIN_SYNTH_DRAWS_H

// Where the synthesis takes the normal random numbers of a pulse's group
// delay and noise excitation from: the process-wide sequence as drawn at
// the moment (through the vectors' generator, one caller at a time), or a
// stretch of it reserved for the pulse in advance, which any thread can
// work through and which gives the numbers the pulse would have drawn.
#include "vector/scalarmath.h"
#include "vector/vector.h"
#include "vector/vmath.h"

namespace velmorin::synthesis {

class Draws {
public:
    // The process sequence, drawn when the numbers are needed.
    Draws() = default;
    // The stretch reserved for one pulse.
    explicit Draws(qvRandStream stretch) : stretch_(stretch), reserved_(true) {}

    // Fills v with standard normal numbers.
    void fill(qvDVector v)
    {
        if (!reserved_) {
            dvrandn(v);
            return;
        }
        for (long i = 0; i < v->length; i++) v->data[i] = qvGaussFrom(&stretch_, 0.0, 1.0);
    }

private:
    qvRandStream stretch_{};
    bool reserved_ = false;
};

} // namespace velmorin::synthesis

#endif
