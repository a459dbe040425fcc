#ifndef VELMORIN_EVAL_PICTURE_DRAW_H
#define VELMORIN_EVAL_PICTURE_DRAW_H

// The picture of an analysis: a title line (file name, sampling rate,
// length), the smoothed spectrogram, the F0 contour in a strip of its own
// with a logarithmic axis in Hz (unvoiced frames left as gaps), the
// aperiodicity, time and frequency axes, and a colour bar beside each
// panel.
#include <memory>
#include <string>

#include "eval/picture/pictureAnalysis.h"
#include "eval/picture/pictureLayout.h"
#include "platform/draw/qvDrawContext.h"

namespace velmorinpicture {

struct SurfaceFree {
    void operator()(qvDrawSurface *surface) const { qvFreeDrawSurface(surface); }
};
using Surface = std::unique_ptr<qvDrawSurface, SurfaceFree>;

// Null when the surface or its drawing context cannot be made, or a drawing
// on it failed (memory ran out).
Surface drawPicture(const Analysis &a, const Layout &layout);

// Sets a sample of the texts of a picture of the input named (its name
// without its folder) on a small surface of its own, in each way the
// picture sets its texts: measured, across and upwards, so that the font
// library has loaded every font they take. False when it could not be set.
bool drawTextSample(const std::string &name);

} // namespace velmorinpicture

#endif
