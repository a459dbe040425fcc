#ifndef VELMORIN_EVAL_PICTURE_DRAW_H
#define VELMORIN_EVAL_PICTURE_DRAW_H

// The picture of an analysis: a title line (file name, sampling rate,
// length), the smoothed spectrogram, the F0 contour in a strip of its own
// with a logarithmic axis in Hz (unvoiced frames left as gaps), the
// aperiodicity, time and frequency axes, and a colour bar beside each
// panel.
#include <memory>

#include "eval/picture/pictureAnalysis.h"
#include "eval/picture/pictureLayout.h"
#include "platform/draw/qvDrawContext.h"

namespace velmorinpicture {

struct SurfaceFree {
    void operator()(qvDrawSurface *surface) const { qvFreeDrawSurface(surface); }
};
using Surface = std::unique_ptr<qvDrawSurface, SurfaceFree>;

// Null when the surface or its drawing context cannot be made.
Surface drawPicture(const Analysis &a, const Layout &layout);

} // namespace velmorinpicture

#endif
