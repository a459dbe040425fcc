#ifndef VELMORIN_INPUT_WAVE_H
#define VELMORIN_INPUT_WAVE_H

// The wave an analysis is given, judged by one rule for every caller (the
// tool, the engine API and the programs on it): an audio file that holds no
// samples is told from one that cannot be read, and an input shorter than
// velmorin::limits::shortestInputMs is refused, with its length and the
// minimum, before any analysis.
#include <string>

#include "matrix/maudio.h"

namespace velmorin {

// Why `samples` samples of one channel at `rate` Hz cannot be analysed, or
// an empty text when they can (the samples of limits::shortestInputMs at
// the rate, one at least, are enough), with `subject` as the sentence's
// subject:
//   "SUBJECT holds no samples"
//   "SUBJECT holds 10 samples (0.625 ms at 16000 Hz), fewer than the 960 (60 ms) the engines analyse"
// ("1 sample" for one).
std::string unanalysableLength(const char *subject, long samples, double rate);

// The samples of an audio file at full scale 1, read as xdvreadaudiocb
// reads them (the callback and data are handed on) through the input
// plug-in that claims the file, else the named one, else (no name) the WAV
// reader "input_wav": a new vector that the caller frees (xdvfree), which
// holds no samples when the file opens but holds none; null when no input
// plug-in opens the file (the last one tried says why) or memory runs short.
qvDVector xreadInputAudio(const char *path, const char *pluginName, double *rate, long *bits, long *channels,
                          qvAudioFileCallbackFunc callback, void *data);

} // namespace velmorin

#endif
