#ifndef VELMORIN_EVAL_PICTURE_COLOURS_H
#define VELMORIN_EVAL_PICTURE_COLOURS_H

// The colours of a picture, as pixels 0x00BBGGRR.
namespace velmorinpicture {

// The colour map of the spectrogram and the aperiodicity: level 0 (at or
// below the floor) is near black, 1 (the top) near white; lightness rises
// evenly with the level while the hue turns from violet through red and
// orange to yellow, so that equal steps of level look like equal steps.
// A level that is not a number takes the colour of 0.
unsigned long levelColour(double level);

// The F0 contour on the white of its strip, over light grid lines at the
// strip's ticks.
constexpr unsigned long contourColour = 0xC05000; // a strong blue
constexpr unsigned long gridColour = 0xDDDDDD;
constexpr unsigned long backgroundColour = 0xFFFFFF;
constexpr unsigned long inkColour = 0x000000;

} // namespace velmorinpicture

#endif
