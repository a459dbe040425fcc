#ifndef VELMORIN_OUTPUT_WAVE_H
#define VELMORIN_OUTPUT_WAVE_H

// The output plug-in that writes a synthesised wave, chosen by one rule for
// every writer (the tool, the engine API): the WAV writer "output_wav"
// writes every name that says no other audio format, so that a device, a
// descriptor ("/dev/stdout", "/dev/fd/4"), "-", a FIFO or a name without a
// suffix is written as WAV; a name that says another audio format is
// written only by a plug-in that claims it.
#include <string>

namespace velmorin {

// The WAV writer, linked into every program.
inline constexpr const char *wavWriter = "output_wav";

// Whether the name ends in the suffix of an audio format other than WAV
// (".mp3", ".flac", ".ogg" and the like), whatever its case.
bool otherAudioSuffix(const char *path);

// The output plug-in for path: `named` when it is given (not null or
// empty) and is an output plug-in; without a name, the one that claims the
// file by its type, else the WAV writer unless the name says another audio
// format. An empty text, with the reason in `why`, when there is none:
//   "no output plug-in named NAME"
//   "NAME is not an output plug-in"
//   "no output plug-in writes .mp3 files; name one, e.g. output_wav"
std::string outputPluginFor(const char *path, const char *named, std::string *why);

} // namespace velmorin

#endif
