#ifndef VELMORIN_VOICING_H
#define VELMORIN_VOICING_H

// The voicing of an F0 track that has no decision of its own: voiced where
// the track holds an F0.
#include "vector/vector.h"

// A new vector of 1.0 where f0 > 0 and 0.0 elsewhere; null for a null f0.
qvDVector xvelmorinVoicingFromF0(qvDVector f0);

#endif
