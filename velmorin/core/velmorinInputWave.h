#ifndef VELMORIN_INPUT_WAVE_H
#define VELMORIN_INPUT_WAVE_H

// The wave an analysis is given, judged by one rule for every caller (the
// tool, the engine API and the programs on it): an audio file that holds no
// samples is told from one that cannot be read and refused, as no engine
// makes a frame of it; every input of one sample or more is analysed. One
// too short for the F0 analysis to find a voice in gets frames all
// unvoiced, and one line says that it is too short.
#include <string>

#include "matrix/maudio.h"

namespace velmorin {

// Why `samples` samples of one channel cannot be analysed, with `subject`
// as the sentence's subject ("SUBJECT holds no samples"), or an empty text
// when they can (one or more).
std::string unanalysableLength(const char *subject, long samples);

// Whether `samples` at `fs` Hz are shorter than limits::shortestPitchMs,
// too short for the F0 analysis to find a voice's pitch in.
bool tooShortForPitch(long samples, double fs);

// After an F0 analysis of `samples` at `fs` Hz (the track f0, null taken as
// none): when no frame is voiced and the input is too short for a pitch,
// one warning ("velmorin F0: the input (20 ms) is too short to find a
// pitch, which takes some 45 ms of voice; its frames are unvoiced") and
// true; otherwise nothing is said, and false comes back.
bool warnTooShortForPitch(qvDVector f0, long samples, double fs);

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
