#ifndef QV_IO_PLUGIN_REC_H
#define QV_IO_PLUGIN_REC_H

/*
 * The record of an audio I/O plug-in, shared with plug-in libraries. Plain C:
 * a plug-in includes this header (with base/qvPluginRec.h and
 * base/qvSongInfo.h) and nothing else of the library.
 *
 * Three kinds share the record: "input 1.3" reads files or devices,
 * "output 1.3" writes them, "rw 1.1" does both. After the common head come
 * the slots below, then the slots of the kind. Every function slot may be
 * null. The host passes the plug-in's instance first; is_supported is called
 * without one.
 *
 * Samples travel in the caller's buffer as the plug-in's current bits per
 * sample (get_samp_bit) say: reading, up to 16 bits as 16-bit integers, 17 to
 * 32 bits as 32-bit integers, above 32 bits as doubles; writing, below 24
 * bits as 16-bit integers, 24 to 32 bits as 32-bit integers, 33 bits as
 * 32-bit floats for a plug-in with QV_IO_PLUGIN_FLOAT_SAMPLES (else doubles),
 * 34 bits and more as doubles. Counts are samples over all channels, which
 * the plug-in interleaves as its format does.
 */

#include <stddef.h>
#include <stdint.h>

#include "base/qvPluginRec.h"
#include "base/qvSongInfo.h"

#define QV_INPUT_PLUGIN_TYPE "input 1.3"
#define QV_OUTPUT_PLUGIN_TYPE "output 1.3"
#define QV_RW_PLUGIN_TYPE "rw 1.1"

/* device_type */
#define QV_IO_DEVICE_FILE 0
#define QV_IO_DEVICE_AUDIO_DRIVER 1

/* Capability bit: the plug-in takes 32-bit floats for 33-bit samples. */
#define QV_IO_PLUGIN_FLOAT_SAMPLES 0x2000

typedef struct _qvInputPluginSlots {
    int (*read)(void *instance, void *buffer, int count); /* samples read, 0 or less at the end */
    intptr_t (*aux_input_long)(void *instance, int64_t value);
    int64_t (*get_length)(void *instance); /* samples per channel of the file */
} qvInputPluginSlots;

typedef struct _qvOutputPluginSlots {
    int (*write)(void *instance, const void *buffer, int count); /* samples written */
    intptr_t (*aux_output_call)(void *instance);
    int (*set_length)(void *instance, int64_t length); /* samples per channel to come */
} qvOutputPluginSlots;

typedef struct _qvIoPluginRec {
    qvPluginRec head;
    int device_type;
    const char *const *file_type_list;   /* names, null-terminated */
    const char *const *file_desc_list;   /* one per type, or null */
    const char *const *file_filter_list; /* one per type, or null */
    int (*is_supported)(const char *filename);
    int (*set_file_type)(void *instance, int index);
    int (*get_file_type)(void *instance);
    int song_info_mask; /* the song-information bits the plug-in handles */
    int (*set_song_info)(void *instance, const qvSongInfo *info);
    int (*get_song_info)(void *instance, qvSongInfo *info);
    intptr_t (*aux_query_1)(void *instance);
    int (*get_num_device)(void *instance, void *pointer);
    intptr_t (*aux_uint_1)(void *instance, unsigned int value);
    intptr_t (*aux_uint_2)(void *instance, unsigned int value);
    int (*set_buffer_length)(void *instance, int samples);
    int (*get_buffer_length)(void *instance, int *samples);
    int (*aux_pair_set)(void *instance, int selector, int value);
    int (*aux_pair_get)(void *instance, int selector, int *value);
    int (*set_samp_bit)(void *instance, int samp_bit);
    int (*get_samp_bit)(void *instance, int *samp_bit);
    int (*set_num_channel)(void *instance, int num_channel);
    int (*get_num_channel)(void *instance, int *num_channel);
    int (*set_samp_rate)(void *instance, double samp_rate);
    int (*get_samp_rate)(void *instance, double *samp_rate);
    int (*set_other_info)(void *instance, const char *key, void *value);
    int (*get_other_info)(void *instance, const char *key, void *value);
    int (*open)(void *instance, const char *filename, const char *mode); /* 1 = opened */
    int (*close)(void *instance);                                        /* non-zero = closed */
    intptr_t (*aux_query_2)(void *instance);
    intptr_t (*aux_query_3)(void *instance);
    intptr_t (*aux_call_1)(void *instance);
    intptr_t (*aux_call_2)(void *instance);
    intptr_t (*aux_call_3)(void *instance);
    union {
        qvInputPluginSlots input;   /* "input 1.3" */
        qvOutputPluginSlots output; /* "output 1.3" */
        struct {
            qvOutputPluginSlots output;
            qvInputPluginSlots input;
        } rw; /* "rw 1.1" */
    } kind;
} qvIoPluginRec;

#if UINTPTR_MAX == 0xffffffffffffffffu
static_assert(offsetof(qvIoPluginRec, device_type) == 112, "qvIoPluginRec layout");
static_assert(offsetof(qvIoPluginRec, file_type_list) == 120, "qvIoPluginRec layout");
static_assert(offsetof(qvIoPluginRec, song_info_mask) == 168, "qvIoPluginRec layout");
static_assert(offsetof(qvIoPluginRec, set_song_info) == 176, "qvIoPluginRec layout");
static_assert(offsetof(qvIoPluginRec, open) == 320, "qvIoPluginRec layout");
static_assert(offsetof(qvIoPluginRec, aux_call_3) == 368, "qvIoPluginRec layout");
static_assert(offsetof(qvIoPluginRec, kind) == 376, "qvIoPluginRec layout");
static_assert(offsetof(qvIoPluginRec, kind.rw.input.read) == 400, "qvIoPluginRec layout");
static_assert(sizeof(qvIoPluginRec) == 424, "qvIoPluginRec layout");
#endif

#endif
