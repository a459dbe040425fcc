#ifndef QV_AUDIO_INFO_H
#define QV_AUDIO_INFO_H

#include <cstdio>

#include "base/qvSongInfo.h"
#include "base/qvTypes.h"

// Song and wave information records, and playback of sound files.
//
// Record operations answer 0 and touch nothing for null records.

// All 1416 bytes set to zero, or copied.
qvBool qvInitSongInfo(qvSongInfo *info);
qvBool qvInitSongInfoV2(qvSongInfo *info);
qvBool qvCopySongInfo(qvSongInfo *dst, const qvSongInfo *src);
qvBool qvCopySongInfoV2(qvSongInfo *dst, const qvSongInfo *src);

// Equal in the base set (bits 0x1 to 0x800, with the older ISRC field): the
// masks agree in those bits and every field that a's mask marks is equal.
// The V2 form also compares the extended set (0x1000 on); there the disc and
// tempo bits take no part in the mask agreement, so a field only b marks is
// not compared.
qvBool qvEqSongInfo(const qvSongInfo *a, const qvSongInfo *b);
qvBool qvEqSongInfoV2(const qvSongInfo *a, const qvSongInfo *b);

// Prints one line per field marked in the mask ("Title: ...", "Track: 3 / 12"
// and so on), each after the prefix when one is given, to the stream or the
// library's error stream.
qvBool qvShowSongInfoV2(const qvSongInfo *info, const char *prefix, FILE *stream);
qvBool qvShowSongInfo(const qvSongInfo *info, const char *prefix, FILE *stream);

// Empty texts and zeros, then 16 bits, 1 channel, 8000 Hz.
qvBool qvInitWaveInfo(qvWaveInfo *info);
qvBool qvCopyWaveInfo(qvWaveInfo *dst, const qvWaveInfo *src);

// Playback. Three players exist: a command template stored with
// qvSetPlayCommand, the default external command
// "ozplay -f native -o stereo|mono -s <rate> <file>", and the system's sound
// player (aplay). Until a template is stored, the first play installs the
// default external command when qvUseDefaultPlayCommand(1) came first, else
// the system's player.
//
// Template placeholders: %F, %W and %s the file name, %C the channel count,
// %H the rate in Hz ("%.0f"), %K the rate in kHz ("%.2f"); "%%" is one '%',
// and a backslash takes the next character as it is. The template is split
// into words at blanks and tabs outside quotes before the placeholders are
// filled in, and the words are run as the program's arguments without a
// shell, so no file name can change what runs. A template without %C plays
// only files of fewer than 2 channels; the default command plays 1 or 2.
//
// 1 after storing; 0 for a null or empty template or one longer than 1023
// characters.
qvBool qvSetPlayCommand(const char *command);
void qvUseDefaultPlayCommand(int flag);
// 1 when the file was played (mode 0: the player ran to the end and reported
// success) or its player was started (mode 1); 0 for a missing file name, a
// refused channel count, a command longer than 1023 characters, or a player
// that failed or could not be started.
qvBool qvPlayFile(const char *filename, int num_channel, double samp_rate);
qvBool qvPlayFileAsync(const char *filename, int num_channel, double samp_rate);
qvBool qvPlayFileWithMode(const char *filename, int num_channel, double samp_rate, int mode);

#endif
