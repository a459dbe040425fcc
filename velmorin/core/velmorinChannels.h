#ifndef VELMORIN_CHANNELS_H
#define VELMORIN_CHANNELS_H

// The engines analyse one channel of a wave: the first. Every program that
// hands a wave of more channels to them says so in the same words.

// Warns "program: file has N channels; only the first (left) channel is
// analysed" when channels is more than 1; nothing otherwise.
void velmorinWarnFirstChannelOnly(const char *program, const char *file, long channels);

#endif
