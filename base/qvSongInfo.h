#ifndef QV_SONG_INFO_H
#define QV_SONG_INFO_H

/*
 * The records that travel with an audio file through an audio I/O plug-in.
 * Plain C: plug-ins built apart from the library include it through the audio
 * plug-in record.
 */

#include <stddef.h>
#include <stdint.h>

/*
 * Song information: a record of exactly 1416 bytes handed to plug-ins as a
 * whole, so its layout is fixed. A field is valid when its bit is set in
 * info_mask. Texts are NUL-terminated within their fields.
 */
#define QV_SONG_TRACK 0x1
#define QV_SONG_TITLE 0x2
#define QV_SONG_ARTIST 0x4
#define QV_SONG_ALBUM 0x8
#define QV_SONG_GENRE 0x10
#define QV_SONG_RELEASE 0x20
#define QV_SONG_COPYRIGHT 0x40
#define QV_SONG_ENGINEER 0x80
#define QV_SONG_SOFTWARE 0x200
#define QV_SONG_SUBJECT 0x400
#define QV_SONG_COMMENT 0x800
#define QV_SONG_ALBUM_ARTIST 0x1000
#define QV_SONG_COMPOSER 0x2000
#define QV_SONG_LYRICIST 0x4000
#define QV_SONG_PRODUCER 0x8000
#define QV_SONG_ISRC 0x10000
#define QV_SONG_TRACK_TOTAL 0x20000
#define QV_SONG_DISC 0x40000
#define QV_SONG_DISC_TOTAL 0x80000
#define QV_SONG_BPM 0x100000

typedef struct _qvSongInfo {
    int info_mask;
    int track;
    char title[128];
    char artist[128];
    char album[128];
    char genre[32];
    char album_artist[96];
    char release[48];
    char producer[64];
    int track_total;
    int disc;
    int disc_total;
    int bpm;
    char copyright[128];
    char engineer[128];
    char isrc_v1[48]; /* the older ISRC field, compared with the base set */
    char composer[80];
    char software[48];
    char lyricist[80];
    char subject[104];
    char isrc[24];
    char comment[128];
} qvSongInfo;

/*
 * Wave information, host side: sent as the request before an audio file is
 * opened and filled with the answer after it. samp_bit 33 stands for 32-bit
 * floating point, 64 for double; length counts samples per channel.
 */
typedef struct _qvWaveInfo {
    char file_type[32];
    char file_desc[128];
    char file_filter[32];
    int buffer_length;
    int samp_bit;
    int num_channel;
    double samp_rate;
    int64_t length;
} qvWaveInfo;

static_assert(sizeof(int) == 4, "song information integers are 32 bits");
static_assert(offsetof(qvSongInfo, track) == 4, "qvSongInfo layout");
static_assert(offsetof(qvSongInfo, title) == 8, "qvSongInfo layout");
static_assert(offsetof(qvSongInfo, genre) == 392, "qvSongInfo layout");
static_assert(offsetof(qvSongInfo, album_artist) == 424, "qvSongInfo layout");
static_assert(offsetof(qvSongInfo, release) == 520, "qvSongInfo layout");
static_assert(offsetof(qvSongInfo, producer) == 568, "qvSongInfo layout");
static_assert(offsetof(qvSongInfo, track_total) == 632, "qvSongInfo layout");
static_assert(offsetof(qvSongInfo, bpm) == 644, "qvSongInfo layout");
static_assert(offsetof(qvSongInfo, copyright) == 648, "qvSongInfo layout");
static_assert(offsetof(qvSongInfo, isrc_v1) == 904, "qvSongInfo layout");
static_assert(offsetof(qvSongInfo, composer) == 952, "qvSongInfo layout");
static_assert(offsetof(qvSongInfo, software) == 1032, "qvSongInfo layout");
static_assert(offsetof(qvSongInfo, lyricist) == 1080, "qvSongInfo layout");
static_assert(offsetof(qvSongInfo, subject) == 1160, "qvSongInfo layout");
static_assert(offsetof(qvSongInfo, isrc) == 1264, "qvSongInfo layout");
static_assert(offsetof(qvSongInfo, comment) == 1288, "qvSongInfo layout");
static_assert(sizeof(qvSongInfo) == 1416, "qvSongInfo layout");

#endif
