#ifndef VELMORIN_EVAL_PICTURE_LAYOUT_H
#define VELMORIN_EVAL_PICTURE_LAYOUT_H

// Where the parts of a picture lie, and its axes: the spectrogram panel, the
// F0 strip and the aperiodicity panel from the top down, all spanning the
// same time; the panels' frequency linear from 0 (the bottom row) to fs / 2
// (the top row), the strip's F0 logarithmic over its range.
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
    Rect f0;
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

// Where F0 f lies on the strip's vertical axis, logarithmic from low (its
// bottom edge) to high (its top edge); and the strip's row that holds it,
// held to the strip.
double f0HeightAt(const Rect &strip, double f, double low, double high);
int f0RowAt(const Rect &strip, double f, double low, double high);

// The ticks of a logarithmic axis from low to high over `rows` pixels: the
// densest of the series 1-1.5-2-3-4-5-6-8, 1-2-3-5, 1-2-5 and 1 (times
// powers of ten) whose neighbours lie at least minGap rows apart, those
// within low .. high.
std::vector<double> logTicks(double low, double high, int rows, int minGap);

// Round steps (1, 2 or 5 times a power of ten) from 0 to extent, at most
// about maxCount of them (at least the 0).
std::vector<double> ticks(double extent, int maxCount);

} // namespace velmorinpicture

#endif
