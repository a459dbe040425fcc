/*
 * Clears, copies, compares and prints song records, and fills wave records with defaults. A song
 * record's info_mask says which of its fields count, and both comparing and printing pass over
 * unmarked ones. Comparison walks tables of field offsets, the extended check running the basic
 * one first. Printing names its fields directly, in an order of its own.
 */
#include <cstring>
#include <initializer_list>

#include "base/qvAudioInfo.h"
#include "base/qvDebug.h"

namespace {

// A field of the record, located by offset so one table serves comparing and
// printing.
struct Field {
    int bit;
    size_t offset;
    size_t size; // 0 for an int field
};

// Offset and size come from the same member, so they cannot drift apart. The member must be a char
// array: sizeof a pointer would give the wrong bound.
#define QV_TEXT(bit, name) Field{bit, offsetof(qvSongInfo, name), sizeof(qvSongInfo::name)}
#define QV_INT(bit, name) Field{bit, offsetof(qvSongInfo, name), 0}

constexpr int baseMask = 0xfff;
// Bits 12 to 17, which qvEqSongInfoV2 wants alike in both records on top of baseMask.
constexpr int extendedAgreementMask = 0x3f000;

const Field baseFields[] = {
    QV_INT(QV_SONG_TRACK, track),         QV_TEXT(QV_SONG_TITLE, title),
    QV_TEXT(QV_SONG_ARTIST, artist),      QV_TEXT(QV_SONG_ALBUM, album),
    QV_TEXT(QV_SONG_GENRE, genre),        QV_TEXT(QV_SONG_RELEASE, release),
    QV_TEXT(QV_SONG_COPYRIGHT, copyright), QV_TEXT(QV_SONG_ENGINEER, engineer),
    QV_TEXT(QV_SONG_ISRC, isrc_v1),       QV_TEXT(QV_SONG_SOFTWARE, software),
    QV_TEXT(QV_SONG_SUBJECT, subject),    QV_TEXT(QV_SONG_COMMENT, comment),
};

// The ISRC bit stands in both tables, for isrc_v1 in the base one and isrc here, so the extended
// comparison checks both members.
const Field extendedFields[] = {
    QV_INT(QV_SONG_TRACK_TOTAL, track_total), QV_INT(QV_SONG_DISC, disc),
    QV_INT(QV_SONG_DISC_TOTAL, disc_total),   QV_INT(QV_SONG_BPM, bpm),
    QV_TEXT(QV_SONG_ALBUM_ARTIST, album_artist), QV_TEXT(QV_SONG_PRODUCER, producer),
    QV_TEXT(QV_SONG_COMPOSER, composer),      QV_TEXT(QV_SONG_LYRICIST, lyricist),
    QV_TEXT(QV_SONG_ISRC, isrc),
};

const char *bytesOf(const qvSongInfo *info, const Field &field)
{
    return reinterpret_cast<const char *>(info) + field.offset;
}

int intOf(const qvSongInfo *info, size_t offset)
{
    int value;
    // Copied out instead of read through a cast pointer, so the access makes no assumption about
    // alignment or aliasing.
    memcpy(&value, reinterpret_cast<const char *>(info) + offset, sizeof value);
    return value;
}

bool fieldsEqual(const qvSongInfo *a, const qvSongInfo *b, const Field &field)
{
    if (field.size == 0) return intOf(a, field.offset) == intOf(b, field.offset);
    // The comparison ends at a terminator, so leftover bytes after it do not matter, and at the
    // field's size when there is none.
    return strncmp(bytesOf(a, field), bytesOf(b, field), field.size) == 0;
}

// Reads only a's mask, so callers first check that the two masks agree. Fields that are not marked
// may differ.
template <size_t N>
bool markedFieldsEqual(const qvSongInfo *a, const qvSongInfo *b, const Field (&fields)[N])
{
    for (const Field &field : fields) {
        if ((a->info_mask & field.bit) != 0 && !fieldsEqual(a, b, field)) return false;
    }
    return true;
}

// A text field printed with its own bound: a plug-in may fill it to the end.
void printText(FILE *stream, const char *prefix, const char *label, const char *text, size_t size)
{
    // The precision argument of printf must be an int, hence the cast; it stops the read at the
    // field's end.
    fprintf(stream, "%s%s: %.*s\n", prefix, label, static_cast<int>(size), text);
}

} // namespace

qvBool qvInitSongInfo(qvSongInfo *info)
{
    if (info == nullptr) return QV_FALSE;
    // Clears info_mask too, so a new record has no field marked.
    memset(info, 0, sizeof *info);
    return QV_TRUE;
}

qvBool qvInitSongInfoV2(qvSongInfo *info)
{
    return qvInitSongInfo(info);
}

qvBool qvCopySongInfo(qvSongInfo *dst, const qvSongInfo *src)
{
    if (dst == nullptr || src == nullptr) return QV_FALSE;
    // Copies the whole record, mask and unmarked fields included.
    memcpy(dst, src, sizeof *dst);
    return QV_TRUE;
}

qvBool qvCopySongInfoV2(qvSongInfo *dst, const qvSongInfo *src)
{
    return qvCopySongInfo(dst, src);
}

qvBool qvEqSongInfo(const qvSongInfo *a, const qvSongInfo *b)
{
    if (a == nullptr || b == nullptr) return QV_FALSE;
    // The exclusive or leaves the bits set in just one record: masks 3 and 1 leave 2, so the
    // records differ before any field is read.
    if (((a->info_mask ^ b->info_mask) & baseMask) != 0) return QV_FALSE;
    return markedFieldsEqual(a, b, baseFields) ? QV_TRUE : QV_FALSE;
}

qvBool qvEqSongInfoV2(const qvSongInfo *a, const qvSongInfo *b)
{
    // Also turns away null records, so the masks can be read below.
    if (!qvEqSongInfo(a, b)) return QV_FALSE;
    if (((a->info_mask ^ b->info_mask) & extendedAgreementMask) != 0) return QV_FALSE;
    return markedFieldsEqual(a, b, extendedFields) ? QV_TRUE : QV_FALSE;
}

qvBool qvShowSongInfoV2(const qvSongInfo *info, const char *prefix, FILE *stream)
{
    if (info == nullptr) return QV_FALSE;
    qvDebug(10, "qvShowSongInfoV2", "song_info->info_mask = %d\n", info->info_mask);
    if (stream == nullptr) stream = qvGetStderr();
    // With no stream to be had, nothing is printed and the call still counts as a success.
    if (stream == nullptr) return QV_TRUE;
    if (prefix == nullptr) prefix = "";
    const int mask = info->info_mask;
    auto text = [&](int bit, const char *label, const char *value, size_t size) {
        if ((mask & bit) != 0) printText(stream, prefix, label, value, size);
    };
    // A total is shown only beside its value: track 3 of 12 prints "Track: 3 / 12", without the
    // total's bit "Track: 3", and a total alone prints nothing.
    auto pair = [&](int bit, int totalBit, const char *label, int value, int total) {
        if ((mask & bit) == 0) return;
        if ((mask & totalBit) != 0) fprintf(stream, "%s%s: %d / %d\n", prefix, label, value, total);
        else fprintf(stream, "%s%s: %d\n", prefix, label, value);
    };
// Takes sizeof from the member itself, which must be an array, to bound the print.
#define QV_SHOW_TEXT(bit, label, name) text(bit, label, info->name, sizeof info->name)
    QV_SHOW_TEXT(QV_SONG_TITLE, "Title", title);
    QV_SHOW_TEXT(QV_SONG_ARTIST, "Artist", artist);
    QV_SHOW_TEXT(QV_SONG_ALBUM_ARTIST, "Album Artist", album_artist);
    QV_SHOW_TEXT(QV_SONG_ALBUM, "Album", album);
    QV_SHOW_TEXT(QV_SONG_GENRE, "Genre", genre);
    QV_SHOW_TEXT(QV_SONG_RELEASE, "Release", release);
    pair(QV_SONG_TRACK, QV_SONG_TRACK_TOTAL, "Track", info->track, info->track_total);
    pair(QV_SONG_DISC, QV_SONG_DISC_TOTAL, "Disc", info->disc, info->disc_total);
    if ((mask & QV_SONG_BPM) != 0) fprintf(stream, "%sTempo: %d\n", prefix, info->bpm);
    QV_SHOW_TEXT(QV_SONG_COMPOSER, "Composer", composer);
    QV_SHOW_TEXT(QV_SONG_LYRICIST, "Lyricist", lyricist);
    QV_SHOW_TEXT(QV_SONG_PRODUCER, "Producer", producer);
    QV_SHOW_TEXT(QV_SONG_COPYRIGHT, "Copyright", copyright);
    QV_SHOW_TEXT(QV_SONG_ENGINEER, "Engineer", engineer);
    QV_SHOW_TEXT(QV_SONG_ISRC, "ISRC", isrc);
    QV_SHOW_TEXT(QV_SONG_SOFTWARE, "Software", software);
    QV_SHOW_TEXT(QV_SONG_SUBJECT, "Subject", subject);
    QV_SHOW_TEXT(QV_SONG_COMMENT, "Comment", comment);
#undef QV_SHOW_TEXT
    return QV_TRUE;
}

qvBool qvShowSongInfo(const qvSongInfo *info, const char *prefix, FILE *stream)
{
    // Extended fields are printed here as well when their bits are set.
    return qvShowSongInfoV2(info, prefix, stream);
}

qvBool qvInitWaveInfo(qvWaveInfo *info)
{
    if (info == nullptr) return QV_FALSE;
    // Must come before the defaults, which it would otherwise wipe out.
    memset(info, 0, sizeof *info);
    info->samp_bit = 16;
    info->num_channel = 1;
    info->samp_rate = 8000.0;
    return QV_TRUE;
}

qvBool qvCopyWaveInfo(qvWaveInfo *dst, const qvWaveInfo *src)
{
    if (dst == nullptr || src == nullptr) return QV_FALSE;
    memcpy(dst, src, sizeof *dst);
    return QV_TRUE;
}
