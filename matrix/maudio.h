#ifndef QV_MAUDIO_H
#define QV_MAUDIO_H

#include <cstdint>

#include "vector/vector.h"

// Whole signals between double vectors and audio files, through the audio
// I/O plug-ins. A vector holds every channel's samples interleaved (frame
// after frame, channel 0 first). Reading maps a sample s to s / F × weight
// and writing maps a value v to v × weight × F, F being the full scale of
// the file's bit depth (1 for floating-point formats); written integer
// samples are rounded and clipped. Audio moves in chunks of at most 8192
// samples.
//
// A progress callback gets the vector, a type, the samples moved so far and
// the caller's data: reading 1 (start, 0), 2 (after each chunk) and 4 (end,
// total); writing 8, 16 and 32 likewise. A false answer at a start or chunk
// cancels: the reader then answers the vector with the samples read so far
// (without the end call and without the file's parameters), the writer the
// count written.
typedef qvBool (*qvAudioFileCallbackFunc)(qvDVector vector, unsigned long type, intptr_t count, void *data);

// The file's samples: the input plug-in is chosen by the file, else the
// named one is tried. The parameters given (any pointer may be null) are
// handed to the plug-in as hints and receive the file's. Null when no
// plug-in opens the file, it holds no samples, or memory runs short.
qvDVector xdvreadaudio(const char *path, const char *plugin_name, double *samp_rate, long *samp_bit,
                       long *num_channel, double weight);
qvDVector xdvreadaudiocb(const char *path, const char *plugin_name, double *samp_rate, long *samp_bit,
                         long *num_channel, double weight, qvAudioFileCallbackFunc callback, void *data);

// Writes the whole frames of x (the length rounded down to a multiple of the
// channel count) through the named output plug-in, or the one chosen by the
// file name. Answers the samples written; -1 when no plug-in opens the file
// or the plug-in cannot complete it (a write or its close failed).
long dvwriteaudio(qvDVector x, const char *path, const char *plugin_name, double samp_rate, long samp_bit,
                  long num_channel, double weight);
long dvwriteaudiocb(qvDVector x, const char *path, const char *plugin_name, double samp_rate, long samp_bit,
                    long num_channel, double weight, qvAudioFileCallbackFunc callback, void *data);

// True when a plug-in can open the file for reading.
qvBool qvIsSupportedAudioFile(const char *path, const char *plugin_name);

namespace qv {

// One channel of interleaved samples; a channel outside 0 … num_channel − 1
// is taken as 0. Null for a null x or num_channel below 1.
template <class T>
qvVectorRecord<T> *extractChannel(qvVectorRecord<T> *x, long channel, long num_channel);

} // namespace qv

inline qvDVector xdvextractchannel(qvDVector x, long channel, long num_channel)
{
    return qv::extractChannel(x, channel, num_channel);
}

inline qvFVector xfvextractchannel(qvFVector x, long channel, long num_channel)
{
    return qv::extractChannel(x, channel, num_channel);
}

#endif
