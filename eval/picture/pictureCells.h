#ifndef VELMORIN_EVAL_PICTURE_CELLS_H
#define VELMORIN_EVAL_PICTURE_CELLS_H

// An analysis brought onto a panel's pixels: each pixel (a cell) takes the
// frames whose times fall in its column and the bins whose frequencies fall
// in its row, and where frames or bins are sparser than pixels the one
// nearest the pixel's middle.
#include <vector>

#include "eval/picture/pictureAnalysis.h"

namespace velmorinpicture {

// The fixed ranges shown: the spectrogram down to 70 dB below its loudest
// pixel, the aperiodicity from -40 dB (periodic) to 0 dB (aperiodic).
constexpr double spectrogramRangeDb = 70.0;
constexpr double aperiodicityFloorDb = -40.0;

// Samples [first, last) of an axis.
struct Span {
    long first = 0, last = 0;
    bool empty() const { return first >= last; }
    bool operator==(const Span &) const = default;
};

// Of count samples every step from 0, those in cell `index` of `cells`
// equal cells over 0 .. extent (the last cell includes extent's end); when
// none falls there, the sample nearest the cell's middle, if the middle lies
// before count x step, where the last sample's time ends.
Span cellSpan(long count, double step, double extent, int index, int cells);

// Levels of a panel's cells, 0 at the floor of its range and 1 at its top
// (what lies beyond takes the colour of the end), not a number where there
// is nothing to show; top row first.
struct Cells {
    int columns = 0, rows = 0;
    std::vector<double> levels;
    double at(int column, int row) const { return levels[static_cast<size_t>(row) * columns + column]; }
};

// The spectrogram's mean power of each cell in dB, its loudest cell at 1.
Cells spectrogramCells(const Analysis &a, int columns, int rows);
// The aperiodicity of the frame in the middle of each column (sigmoid
// parameters made into a spectrum by the engine's conversion).
Cells aperiodicityCells(const Analysis &a, int columns, int rows);
// The F0 strip's range, Hz: the analysis's F0 range, widened to take in
// every voiced F0 of the track (rounded out to 1, 2 or 5 times a power of
// ten), within 1 Hz .. fs / 2.
struct F0Range {
    double low = 0.0, high = 0.0;
};
F0Range f0Range(const Analysis &a);

// The mean F0 of each column's frames in Hz where at least half of them are
// voiced, else not a number.
std::vector<double> contour(const Analysis &a, int columns);

} // namespace velmorinpicture

#endif
