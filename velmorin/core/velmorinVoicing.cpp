// The voicing of an F0 track.
#include "velmorin/core/velmorinVoicing.h"

qvDVector xvelmorinVoicingFromF0(qvDVector f0)
{
    if (f0 == nullptr) return nullptr;
    qvDVector vuv = xdvalloc(f0->length);
    for (long i = 0; i < f0->length; i++) vuv->data[i] = f0->data[i] > 0.0 ? 1.0 : 0.0;
    return vuv;
}
