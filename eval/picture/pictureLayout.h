#ifndef VELMORIN_EVAL_PICTURE_LAYOUT_H
#define VELMORIN_EVAL_PICTURE_LAYOUT_H

// Where the parts of a picture lie, and its axes: the spectrogram panel
// above the aperiodicity panel, both spanning the same time, frequency
// linear from 0 (the bottom row) to fs / 2 (the top row).
#include <vector>

namespace velmorinpicture {

// The sizes a picture may have, in pixels.
constexpr int minWidth = 320, maxWidth = 8192;
constexpr int minHeight = 240, maxHeight = 8192;
constexpr int defaultWidth = 900, defaultHeight = 600;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
};

struct Layout {
    int width = 0, height = 0;
    Rect spectrogram;
    Rect aperiodicity;
};

// The layout of a picture of a size within the limits above.
Layout layoutFor(int width, int height);

// Where frequency f of 0 .. nyquist lies on the surface's vertical axis,
// row r spanning r .. r + 1: the panel's bottom edge at 0, its top edge at
// nyquist.
double heightAt(const Rect &panel, double f, double nyquist);
// The panel's row that holds frequency f, and its column that holds time t
// of 0 .. seconds; held to the panel.
int rowAt(const Rect &panel, double f, double nyquist);
int columnAt(const Rect &panel, double t, double seconds);

// Round steps (1, 2 or 5 times a power of ten) from 0 to extent, at most
// about maxCount of them (at least the 0).
std::vector<double> ticks(double extent, int maxCount);

} // namespace velmorinpicture

#endif
