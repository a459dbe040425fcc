#ifndef QV_AUDIO_IO_H
#define QV_AUDIO_IO_H

#include <cstdint>

#include "base/qvAudioInfo.h"
#include "base/qvIoPluginRec.h"
#include "base/qvTypes.h"

// Audio files through audio I/O plug-ins: choosing a plug-in for a file,
// opening, file types, the accessors of single slots, and reading and
// writing samples.

// Result codes of an audio open.
#define QV_AUDIO_OPENED 1
#define QV_AUDIO_NOT_IO_PLUGIN (-1)
#define QV_AUDIO_PLUGIN_NOT_LOADABLE (-5)
#define QV_AUDIO_NO_SUITABLE_PLUGIN (-6)
#define QV_AUDIO_NOT_INSTANTIATABLE (-7)
#define QV_AUDIO_INSTANTIATION_FAILED (-8)
#define QV_AUDIO_FILE_TYPE_REFUSED (-11)
#define QV_AUDIO_SAMP_RATE_REFUSED (-12)
#define QV_AUDIO_SAMP_BIT_REFUSED (-13)
#define QV_AUDIO_NUM_CHANNEL_REFUSED (-14)

// Reasons of the open callback: 0 reports a failure (value: the result code;
// the handle is null when none exists yet; the answer is ignored); 1 offers
// the plug-in's options object (value: the qvOptions) before the file is
// opened, and an answer of 0 cancels the open.
#define QV_AUDIO_OPEN_FAILED 0
#define QV_AUDIO_OPEN_OPTIONS 1
typedef int (*qvAudioOpenCallbackFunc)(qvPlugin plugin, int reason, intptr_t value, void *data);

// Kinds. A null handle is none of them; an "rw 1.1" plug-in is never taken
// for an input plug-in.
qvBool qvIsIoPlugin(qvPlugin plugin);
qvBool qvIsInputPlugin(qvPlugin plugin);
qvBool qvIsOutputPlugin(qvPlugin plugin);
qvBool qvIsRwPlugin(qvPlugin plugin);
qvBool qvIsAudioDriverPlugin(qvPlugin plugin);
// QV_IO_DEVICE_FILE or QV_IO_DEVICE_AUDIO_DRIVER; -1 for another kind.
int qvGetPluginDeviceType(qvPlugin plugin);

// Opens a file (or device) through a plug-in: the named one, or, for a null
// or empty name, the first that claims the file by priority. mode "w...":
// writing, anything else reading; a null or empty mode gives null and leaves
// *error alone. wave_info (may be null) is the request (file type or
// description, "help" lists the plug-in's types on the standard output and
// ends the process with status 1; channels, bits, rate, buffer length; length
// when writing) and receives the answer; a refused request ends a write but
// not a read. song_info (may be null) is written with a write and filled by a
// read. option_argv sets the plug-in's options. *error receives the result
// code (QV_AUDIO_...; other values are the plug-in's own answer to open).
// The handle is freed with qvCloseFilePlugin.
qvPlugin openFilePlugin(const char *plugin_name, const char *filename, const char *mode, int device_type,
                        qvWaveInfo *wave_info, qvSongInfo *song_info, qvAudioOpenCallbackFunc callback,
                        void *callback_data, int option_argc, const char *const *option_argv, int *error);
// The same without options, or without a callback; error may be null.
qvPlugin qvOpenFilePlugin(const char *plugin_name, const char *filename, const char *mode, int device_type,
                          qvWaveInfo *wave_info, qvSongInfo *song_info, qvAudioOpenCallbackFunc callback,
                          void *callback_data, int *error);
qvPlugin qvOpenFilePluginArg(const char *plugin_name, const char *filename, const char *mode, int device_type,
                             qvWaveInfo *wave_info, qvSongInfo *song_info, int option_argc,
                             const char *const *option_argv, int *error);
// First the automatic choice; when it fails, the named plug-in, unless the
// automatic choice was that plug-in (which would only fail, and report,
// again).
qvPlugin qvOpenFilePluginArgAuto(const char *plugin_name, const char *filename, const char *mode, int device_type,
                                 qvWaveInfo *wave_info, qvSongInfo *song_info, int option_argc,
                                 const char *const *option_argv, int *error);
qvPlugin qvOpenFilePluginAuto(const char *plugin_name, const char *filename, const char *mode, int device_type,
                              qvWaveInfo *wave_info, qvSongInfo *song_info, qvAudioOpenCallbackFunc callback,
                              void *callback_data, int *error);
// Closes the file and frees the handle: 1 when the plug-in closed it.
qvBool qvCloseFilePlugin(qvPlugin plugin);
// Only closes; the close slot's answer, 0 when it cannot be called.
int qvClosePlugin(qvPlugin plugin);

// Choosing. The file name of the first plug-in, by priority 0 to 4 and then
// search order, of the device type and direction that claims the file, or
// null. The linked-in plug-ins are asked first, at every priority; the
// plug-in files are opened (and the search directories walked) only when
// none of them claims the file. *priority (may be null) gives the lowest
// priority to consider and receives the found one + 1 (5 when none was
// found).
char *xqvFindSuitablePlugin(int device_type, const char *filename, const char *mode, int *priority);
char *xqvFindSuitablePluginFile(int device_type, const char *filename, const char *mode);
// The plug-in of the same name and device type for the other direction,
// looked for among the linked-in plug-ins first, as above.
char *xqvFindRelatedPluginFile(const char *plugin_name);
int qvIsSupportedByPlugin(qvPlugin plugin, const char *filename);
int qvIsSuffixSupportedByPlugin(qvPlugin plugin, const char *filename);

// File types. Names match types or descriptions ignoring case; index 0 for
// a null or empty name, -1 when none matches.
int qvSetPluginFileType(qvPlugin plugin, const char *name);
int qvFindPluginRecFileTypeIndex(qvPluginRec *rec, const char *name);
int qvFindPluginFileTypeIndex(qvPlugin plugin, const char *name);
int qvSetPluginFileTypeIndex(qvPlugin plugin, int index);
int qvGetPluginFileTypeIndex(qvPlugin plugin);
// Entries of the plug-in's lists (its own texts); n < 0: the current type.
const char *qvGetPluginNthFileType(qvPlugin plugin, int n);
const char *qvGetPluginNthFileDescription(qvPlugin plugin, int n);
const char *qvGetPluginNthFileFilter(qvPlugin plugin, int n);
// New texts for the current type: its name (its description with
// description_flag 1), its description (with " (filter)" with with_filter 1),
// its filter ("*" when it has none).
char *xqvGetPluginFileType(qvPlugin plugin, int description_flag);
char *xqvGetPluginFileDescription(qvPlugin plugin, int with_filter);
char *xqvGetPluginFileFilter(qvPlugin plugin);

// The index-th entry, counting from 0, of the list of every file type of
// every plug-in (each plug-in also contributes one entry without a type),
// built once from the plug-ins of the first host data asked. An entry
// matches the type text (a bare name matches every version) and the device
// type; with only_with_file_type, only entries with a file type count. The
// outputs (may be null) take 256, 32, 128 and 32 bytes.
qvBool qvSearchPluginFileType(qvPluginHostData *host_data, unsigned int index, const char *type, int device_type,
                              char *name_out, char *type_out, char *desc_out, char *filter_out,
                              int only_with_file_type);
qvBool qvSearchIoPlugin(unsigned int index, const char *type, int device_type, char *name_out);
qvBool qvSearchIoPluginFileType(unsigned int index, const char *type, int device_type, char *name_out,
                                char *type_out, char *desc_out, char *filter_out);
qvBool qvSearchIoPluginInHost(qvPluginHostData *host_data, unsigned int index, const char *type, int device_type,
                              char *name_out);
qvBool qvSearchIoPluginFileTypeInHost(qvPluginHostData *host_data, unsigned int index, const char *type,
                                      int device_type, char *name_out, char *type_out, char *desc_out,
                                      char *filter_out);
// The exit callback that frees that list.
void freePluginFileTypeList(void *data);

// Accessors of single slots: they make the instance when needed and answer
// the slot's result, or 0 when it cannot be called (qvOpenPlugin: -1, or 0
// without an instance; the aux queries 2 and 3: -1).
qvBool qvSetPluginSongInfo(qvPlugin plugin, const qvSongInfo *info);
qvBool qvGetPluginSongInfo(qvPlugin plugin, qvSongInfo *info);
// The song-information bits the plug-in handles: its "song_info_mask" other
// information, else its record's mask. 1, or 0 when it cannot tell.
qvBool qvGetPluginSongInfoMask(qvPlugin plugin, int *mask);
intptr_t qvPluginAuxQuery1(qvPlugin plugin);
intptr_t qvPluginAuxQuery2(qvPlugin plugin);
intptr_t qvPluginAuxQuery3(qvPlugin plugin);
int qvGetPluginNumDevice(qvPlugin plugin, void *pointer);
intptr_t qvPluginAuxUint1(qvPlugin plugin, unsigned int value);
intptr_t qvPluginAuxUint2(qvPlugin plugin, unsigned int value);
int qvSetPluginBufferLength(qvPlugin plugin, int samples);
int qvGetPluginBufferLength(qvPlugin plugin, int *samples);
int qvPluginAuxPairSet(qvPlugin plugin, int selector, int value);
int qvPluginAuxPairGet(qvPlugin plugin, int selector, int *value);
// Both selectors: 1 when every call made answered non-zero.
qvBool qvPluginAuxSetPair(qvPlugin plugin, int value0, int value1);
qvBool qvPluginAuxGetPair(qvPlugin plugin, int *value0, int *value1);
int qvSetPluginSampBit(qvPlugin plugin, int samp_bit);
int qvGetPluginSampBit(qvPlugin plugin, int *samp_bit);
int qvSetPluginNumChannel(qvPlugin plugin, int num_channel);
int qvGetPluginNumChannel(qvPlugin plugin, int *num_channel);
int qvSetPluginSampRate(qvPlugin plugin, double samp_rate);
int qvGetPluginSampRate(qvPlugin plugin, double *samp_rate);
int qvSetPluginOtherInfo(qvPlugin plugin, const char *key, void *value);
int qvGetPluginOtherInfo(qvPlugin plugin, const char *key, void *value);
int qvOpenPlugin(qvPlugin plugin, const char *filename, const char *mode);
intptr_t qvPluginAuxCall1(qvPlugin plugin);
intptr_t qvPluginAuxCall2(qvPlugin plugin);
intptr_t qvPluginAuxCall3(qvPlugin plugin);
// Output and rw kinds only.
int qvSetPluginLength(qvPlugin plugin, int64_t length);
intptr_t qvPluginAuxOutputCall(qvPlugin plugin);

// Samples. Reads use the slots of an "rw 1.1" plug-in, else of an
// "input 1.3" one; writes need an output or rw plug-in.
//
// Raw transfers in the plug-in's sample format: the slot's answer, or -1
// when it cannot be called (a write of 0 or fewer samples answers 0). The
// byte forms count bytes (samples times the sample size).
int _qvReadPlugin(qvPlugin plugin, void *buffer, int count);
int qvReadPlugin(qvPlugin plugin, void *buffer, int count);
int _qvReadPluginInByte(qvPlugin plugin, void *buffer, int bytes);
int qvReadPluginInByte(qvPlugin plugin, void *buffer, int bytes);
int _qvWritePlugin(qvPlugin plugin, const void *buffer, int count);
int qvWritePlugin(qvPlugin plugin, const void *buffer, int count);
int _qvWritePluginInByte(qvPlugin plugin, const void *buffer, int bytes);
int qvWritePluginInByte(qvPlugin plugin, const void *buffer, int bytes);

// Reads a frame of length elements that overlaps the previous one. With
// prev_length > 0, the prev_length - shift_length elements from element
// shift_length on move to the front and the rest is read behind them; with
// prev_length < 0 (a frame that starts before the data) the first
// -prev_length elements (at most length) become 0 and the rest is read.
// With double_flag the buffer holds doubles, the samples widened in place
// (times weight / full scale when normalize is 1, for files of up to 32
// bits); otherwise raw samples. Answers the elements made valid, or -1.
int readPluginShift(qvPlugin plugin, int prev_length, int shift_length, void *buffer, int length, int double_flag,
                    double weight, int normalize);
int _qvReadPluginShift(qvPlugin plugin, int prev_length, int shift_length, void *buffer, int length);
int qvReadPluginShift(qvPlugin plugin, int prev_length, int shift_length, void *buffer, int length);
int qvReadPluginShiftDouble(qvPlugin plugin, int prev_length, int shift_length, double *buffer, int length);
int qvReadPluginShiftDoubleWeighted(qvPlugin plugin, int prev_length, int shift_length, double *buffer, int length,
                                    double weight);
// Up to length samples as doubles in [-weight, weight) (files of up to 32
// bits; doubles of wider files as delivered).
int qvReadPluginDouble(qvPlugin plugin, double *buffer, int length);
int qvReadPluginDoubleWeighted(qvPlugin plugin, double *buffer, int length, double weight);

// Writes doubles as the plug-in's samples (times weight, and the full scale
// of the format when normalize is 1), clipped to the format's range, in
// pieces of the plug-in's work buffer, until all are written or the plug-in
// fails. Answers the samples written, 0 for a length of 0 or less, -1 when
// nothing could be written.
int writePluginDoubleWeighted(qvPlugin plugin, const double *values, int length, double weight, int normalize);
int qvWritePluginDouble(qvPlugin plugin, const double *values, int length);
int qvWritePluginDoubleWeighted(qvPlugin plugin, const double *values, int length, double weight);

// Samples per channel of the open file, -1 when it cannot be asked.
int64_t qvGetPluginLength(qvPlugin plugin);
intptr_t qvPluginAuxInputLong(qvPlugin plugin, int64_t value);
// The size of one sample in the caller's buffer when reading: 2, 4 or 8
// bytes; the bit form gives 8 times that (16 when it cannot be had).
qvBool qvGetPluginDataSampleByte(qvPlugin plugin, int *bytes);
qvBool qvGetPluginDataSampleBit(qvPlugin plugin, int *bits);

#endif
